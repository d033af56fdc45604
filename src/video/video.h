// Direct video output: display detection, text at the cursor, screen blocks.
// Text-mode video memory is read and written in place, through the platform,
// never through the display's character output.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace zuvuza {

// The display that detection found, by the code it records.
enum class DisplayKind : std::uint16_t {
  Undetected = 0,        // detection has not run
  Mda = 1,               // monochrome controller, no other kind found
  Hercules = 2,          // monochrome controller whose status bit 7 moves
  Cga = 3,               // colour controller, no BIOS answer: accesses wait for the retrace
  EgaMono = 4,           // EGA information: monochrome mode, switch bits 1 and 2 not both set
  EgaColour = 5,         // EGA information: colour mode, switch bits 1 and 2 not both set
  VgaMonoMode = 6,       // VGA display code 7 or 8, monochrome controller
  VgaAnalogColour = 7,   // VGA display code 8, colour controller
  McgaAnalogMono = 8,    // second display combination answer: code 0Bh
  McgaAnalogColour = 9,  // second display combination answer: any other code
  EgaColour200 = 10,     // EGA information: colour mode, switch bits 1 and 2 both set
  VgaAnalogMono = 11,    // VGA display code 7, colour controller
};

// Where video memory lies and whether each cell access waits for the retrace.
// All zero until the first call of an output routine detects the display.
struct VideoState {
  std::uint16_t VideoSegment = 0;  // B800h or B000h once detected
  std::uint16_t RetracePort = 0;   // 3DAh when every cell access is timed, else 0
  zuvuza::DisplayKind DisplayKind = zuvuza::DisplayKind::Undetected;
  bool operator==(const VideoState&) const = default;
};

// An attribute argument whose low byte is FFh writes characters only and keeps
// the attributes on screen.
inline constexpr std::int16_t KeepAttr = -1;

class Video {
 public:
  // The video BIOS answers the queries (video state, cursor, display
  // combination, EGA information); the rest is the hardware itself.
  Video(VideoBios& bios, DisplayHardware& hardware);

  // Fills the state once; once a kind is known it asks and reads nothing.
  void DetectDisplay();

  // Stores the text at the cell under the cursor of the active page, on page
  // 0, with the low byte of `attribute` or, for KeepAttr, characters only.
  // The cursor does not move; a text longer than its row goes on into the
  // next row. Cells beyond the modelled video memory are dropped.
  void PutText(std::span<const std::uint8_t> text, const std::int16_t& attribute);

  // Copies the cells of the rectangle (1-based, inclusive) row by row into
  // the buffer, character in the low byte, attribute in the high byte.
  // Height and width are 8-bit counts (a bottom above the top wraps to a
  // long count); the copy stops at the buffer's end and skips cells beyond
  // the modelled video memory, so nothing outside either is touched.
  void SaveBlock(const std::int16_t& top, const std::int16_t& left, const std::int16_t& bottom,
                 const std::int16_t& right, std::span<std::uint16_t> buffer);
  // Copies the buffer back into the rectangle, laid out as SaveBlock does.
  void RestoreBlock(const std::int16_t& top, const std::int16_t& left, const std::int16_t& bottom,
                    const std::int16_t& right, std::span<const std::uint16_t> buffer);

  const VideoState& state() const { return state_; }

 private:
  // Calls copy(memory, offset, k) for buffer cell k of the rectangle, for
  // every k below bufferCells whose screen cell lies in the modelled memory.
  template <typename Copy>
  void forEachBlockCell(std::int16_t top, std::int16_t left, std::int16_t bottom,
                        std::int16_t right, std::size_t bufferCells, Copy copy);
  // Runs one cell access, timed to the retrace when the state asks for it.
  template <typename Access>
  void timedAccess(Access access);
  std::span<std::uint8_t> memory();

  VideoBios& bios_;
  DisplayHardware& hardware_;
  VideoState state_;
};

}  // namespace zuvuza
