#include "terminal/monitor.h"

namespace zuvuza {

TerminalMonitor::TerminalMonitor(TerminalSession& session, int columns, int rows, std::uint8_t mode)
    : session_(session), startColumns_(columns), startRows_(rows), startMode_(mode) {}

TerminalMonitor::~TerminalMonitor() {
  flushStartText();
  session_.leaveFullScreen();
}

void TerminalMonitor::startScreenText(std::span<const std::uint8_t> text) {
  // CR and LF are the cursor's moves; every other byte is a character shown.
  for (std::uint8_t byte : text) {
    if (byte == '\r' || byte == '\n') {
      startText_ += static_cast<char>(byte);
    } else {
      session_.glyphs().appendText(startText_, byte);
    }
  }
}

void TerminalMonitor::flushStartText() {
  if (startText_.empty()) return;
  session_.write(startText_);
  startText_.clear();
}

void TerminalMonitor::displayChanged(const ScreenView& screen) {
  flushStartText();
  if (screen.startScreen) return;
  bool startGeometry =
      screen.columns == startColumns_ && screen.rows == startRows_ && screen.mode == startMode_;
  if (startGeometry) {
    // The mode found at start is back: so is the terminal's own screen.
    session_.leaveFullScreen();
    return;
  }
  if (session_.fullScreen()) {
    session_.repaint();
  } else {
    session_.enterFullScreen(screen);
  }
}

void TerminalMonitor::present(const ScreenView& screen) {
  flushStartText();
  session_.present(screen);
}

}  // namespace zuvuza
