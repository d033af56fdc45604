#include "terminal/monitor.h"

namespace zuvuza {

TerminalMonitor::TerminalMonitor(FullScreen& screen, const TerminalDevice& device,
                                 const ScreenGlyphs& glyphs, int columns, int rows,
                                 std::uint8_t mode)
    : screen_(screen),
      device_(device),
      glyphs_(glyphs),
      startColumns_(columns),
      startRows_(rows),
      startMode_(mode) {}

TerminalMonitor::~TerminalMonitor() {
  flushStartText();
  screen_.leave();
}

void TerminalMonitor::startScreenText(std::span<const std::uint8_t> text) {
  // CR and LF are the cursor's moves; every other byte is a character shown.
  for (std::uint8_t byte : text) {
    if (byte == '\r' || byte == '\n') {
      startText_ += static_cast<char>(byte);
    } else {
      glyphs_.appendText(startText_, byte);
    }
  }
}

void TerminalMonitor::flushStartText() {
  if (startText_.empty()) return;
  device_.write(startText_);
  startText_.clear();
}

void TerminalMonitor::displayChanged(const ScreenView& screen) {
  flushStartText();
  if (screen.startScreen) return;
  bool startGeometry =
      screen.columns == startColumns_ && screen.rows == startRows_ && screen.mode == startMode_;
  if (startGeometry) {
    // The mode found at start is back: so is the terminal's own screen.
    screen_.leave();
    return;
  }
  if (screen_.taken()) {
    screen_.repaint();
  } else {
    screen_.enter(screen);
  }
}

void TerminalMonitor::present(const ScreenView& screen) {
  flushStartText();
  screen_.present(screen);
}

}  // namespace zuvuza
