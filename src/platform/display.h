// The display attached to a PC, in the words of every layer: the video
// adapter, and the kind of monitor it drives. (A Monitor, devices.h, is what
// shows the emulated screen; its kind is what the adapter reports.)
#pragma once

namespace zuvuza {

enum class Adapter { Vga, Ega, Cga, Mda, Hercules, Mcga };

enum class MonitorKind {
  AnalogColour,  // VGA or MCGA colour
  AnalogMono,    // VGA or MCGA monochrome
  Colour350,     // EGA enhanced colour display
  Colour200,     // EGA or CGA with a 200-line colour display
  Monochrome,    // MDA, Hercules, EGA monochrome display: mode 7 only
};

}  // namespace zuvuza
