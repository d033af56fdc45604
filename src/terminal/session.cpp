#include "terminal/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "terminal/emergency_restore.h"
#include "terminal/screen/failure.h"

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
  // /dev/tty may be something else (a bind mount of /dev/null, say): then
  // it is as if there were no controlling terminal.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && isatty(fd) != 0) return {fd};
  if (fd >= 0) ::close(fd);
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

// Raw mode from `found`: every key as typed, no echo, no signals from the
// keyboard where its keys are the program's, no output processing.
termios RawFrom(const termios& found, bool keysHere) {
  termios raw = found;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (keysHere) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool StopSignalHeldOff() {
  struct sigaction action {};
  sigset_t mask;
  return (sigaction(SIGTTOU, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ||
         (sigprocmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, SIGTTOU) == 1);
}

// The terminal is taken in the foreground only. A job started in the
// background stops, as a job that changes the terminal should (SIGTTOU),
// until its shell brings it to the foreground; where no stop can come
// (SIGTTOU ignored or blocked) or no shell can continue it (an orphaned
// process group, where the change fails), the run ends with a message.
void TakeForeground(int fd, const termios& found) {
  for (;;) {
    pid_t foreground = tcgetpgrp(fd);
    // Not the controlling terminal (then no job control applies), or ours.
    if (foreground < 0 || foreground == getpgrp()) return;
    if (StopSignalHeldOff()) {
      throw TerminalFailure(
          "the terminal belongs to the job in its foreground, and this one, started in the "
          "background with SIGTTOU held off, cannot wait for it: run it in the foreground");
    }
    // The settings as found: no change, but made from the background it
    // stops the process until it is continued, and is then made again.
    if (tcsetattr(fd, TCSANOW, &found) != 0 && errno == EIO) {
      throw TerminalFailure(
          "the terminal belongs to the job in its foreground, and this one, started in the "
          "background of a shell that has gone, cannot be brought there: run it in the "
          "foreground");
    }
  }
}

// NO_COLOR set to anything but the empty text: the user wants no colours.
bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace

TerminalSession::TerminalSession() : facts_(FactsOfThisTerminal()) {
  FoundTerminal found = OpenTerminal();
  termios foundSettings{};
  if (found.fd >= 0 && tcgetattr(found.fd, &foundSettings) != 0) {
    if (!found.borrowed) ::close(found.fd);
    found.fd = -1;
  }
  if (found.fd < 0) {
    signals_.emplace(TerminalSignals::Scope::kNoTerminal);
    return;
  }
  try {
    TakeForeground(found.fd, foundSettings);
  } catch (...) {
    if (!found.borrowed) ::close(found.fd);
    throw;
  }
  device_ = TerminalDevice(found.fd);
  // Only a terminal needs the locale (its codeset): a run without one
  // leaves the locale files unread.
  glyphs_ = GlyphsForLocale();
  // The description is read, and a Linux console's own font kept, before
  // anything of the terminal or of the signals is changed: while a
  // description that blocks is read, Ctrl+C still ends the process, and the
  // terminal is as found.
  // When standard input is not the terminal, the keys come from there and
  // the terminal keeps its signal keys; nor is it asked who it is then.
  bool keysHere = isatty(STDIN_FILENO) != 0;
  input_.emplace(device_);
  fullScreen_.emplace(device_, undo_, *glyphs_, facts_, !NoColour(), keysHere ? &*input_ : nullptr);
  if (fullScreen_->described()) keyStrings_ = DescriptionKeyStrings();
  signals_.emplace(keysHere ? TerminalSignals::Scope::kTerminal
                            : TerminalSignals::Scope::kTerminalKeysElsewhere);
  undo_.record(-1, [this, borrowed = found.borrowed] {
    SetEmergencyTerminal(-1);
    if (!borrowed) ::close(device_.fd());
    device_ = TerminalDevice();
  });
  SetEmergencyTerminal(device_.fd());

  // The settings to put back are the ones the terminal has just before the
  // change to raw mode, read again right before it: another program on the
  // terminal (a second copy started beside this one) may have changed them
  // since the start.
  if (tcgetattr(device_.fd(), &saved_) != 0) saved_ = foundSettings;
  raw_ = RawFrom(saved_, keysHere);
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
