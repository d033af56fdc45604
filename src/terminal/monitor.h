// The emulated screen on the terminal: the session's screen face. Before
// the first mode set the terminal's own screen is the display found at
// start, and console output goes to it at its cursor; from the mode set on,
// the full screen mirrors the shown page cell for cell, presented when the
// PC would wait. Restoring the start-up mode gives the terminal its own
// screen back. Nothing of a view is kept past the call that hands it over.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/devices.h"
#include "terminal/device.h"
#include "terminal/full_screen.h"
#include "terminal/screen/glyphs.h"

namespace zuvuza {

class TerminalMonitor : public Monitor {
 public:
  // The screen found at start: `columns` x `rows` in `mode`. Text before
  // the first mode set goes to `device` in `glyphs`.
  TerminalMonitor(FullScreen& screen, const TerminalDevice& device, const ScreenGlyphs& glyphs,
                  int columns, int rows, std::uint8_t mode);
  ~TerminalMonitor() override;
  TerminalMonitor(const TerminalMonitor&) = delete;
  TerminalMonitor& operator=(const TerminalMonitor&) = delete;

  void displayChanged(const ScreenView& screen) override;
  void startScreenText(std::span<const std::uint8_t> text) override;
  void present(const ScreenView& screen) override;

 private:
  void flushStartText();

  FullScreen& screen_;
  const TerminalDevice& device_;
  const ScreenGlyphs& glyphs_;
  int startColumns_;
  int startRows_;
  std::uint8_t startMode_;
  std::string startText_;  // start-screen output not yet written
};

}  // namespace zuvuza
