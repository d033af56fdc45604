#include "terminal/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "terminal/emergency_restore.h"

namespace zuvuza {
namespace {

struct FoundTerminal {
  int fd = -1;
  bool borrowed = false;  // a standard descriptor itself, not to be closed
};

// The controlling terminal; without one (a new session, for one) the
// terminal that standard input or output is, opened anew for reading and
// writing; where no descriptor is to be had (a limit on open files), that
// standard descriptor itself.
FoundTerminal OpenTerminal() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return {fd};
  FoundTerminal borrowed;
  for (int standard : {STDIN_FILENO, STDOUT_FILENO}) {
    if (isatty(standard) == 0) continue;
    const char* name = ttyname(standard);
    if (name != nullptr) {
      fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) return {fd};
    }
    if ((fcntl(standard, F_GETFL) & O_ACCMODE) == O_RDWR) {
      fd = fcntl(standard, F_DUPFD_CLOEXEC, 0);
      if (fd >= 0) return {fd};
      if (borrowed.fd < 0) borrowed = {standard, true};
    }
  }
  return borrowed;
}

// NO_COLOR set to anything but the empty text: the user wants no colours.
bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace

TerminalSession::TerminalSession() : facts_(FactsOfThisTerminal()) {
  FoundTerminal found = OpenTerminal();
  if (found.fd >= 0 && tcgetattr(found.fd, &saved_) != 0) {
    if (!found.borrowed) ::close(found.fd);
    found.fd = -1;
  }
  if (found.fd < 0) {
    signals_.emplace(TerminalSignals::Scope::kNoTerminal);
    return;
  }
  device_ = TerminalDevice(found.fd);
  // Only a terminal needs the locale (its codeset): a run without one
  // leaves the locale files unread.
  glyphs_ = GlyphsForLocale();
  // The description is read, and a Linux console's own font kept, before
  // anything of the terminal or of the signals is changed: while a
  // description that blocks is read, Ctrl+C still ends the process, and the
  // terminal is as found.
  fullScreen_.emplace(device_, undo_, *glyphs_, facts_, !NoColour());
  input_.emplace(device_);
  // When standard input is not the terminal, the keys come from there and
  // the terminal keeps its signal keys.
  bool keysHere = isatty(STDIN_FILENO) != 0;
  signals_.emplace(keysHere ? TerminalSignals::Scope::kTerminal
                            : TerminalSignals::Scope::kTerminalKeysElsewhere);
  undo_.record(-1, [this, borrowed = found.borrowed] {
    SetEmergencyTerminal(-1);
    if (!borrowed) ::close(device_.fd());
    device_ = TerminalDevice();
  });
  SetEmergencyTerminal(device_.fd());

  // Raw mode: every key as typed, no echo, no signals from the keyboard
  // where its keys are the program's, no output processing.
  raw_ = saved_;
  raw_.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (keysHere) raw_.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  int settings = AddEmergencySettings(saved_, raw_);
  undo_.record(settings);
  SetEmergencyRawMode(raw_);
  // Drained, never flushed: what was typed ahead stays for the program.
  tcsetattr(device_.fd(), TCSADRAIN, &raw_);
  termios taken{};
  if (tcgetattr(device_.fd(), &taken) == 0) UpdateEmergencySettings(settings, taken);
}

TerminalSession::~TerminalSession() {
  undo_.undoTo(0);
}

}  // namespace zuvuza
