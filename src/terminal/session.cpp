#include "terminal/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "terminal/emergency_restore.h"
#include "terminal/keys/curses_keys.h"
#include "terminal/screen/cp437.h"
#include "terminal/screen/failure.h"
#include "terminal/standard_files.h"

namespace zuvuza {
namespace {

// A short bound on the wait for a terminal to act on the size request: one
// that does so resizes within a few frames.
constexpr int kRequestWaitSteps = 25;
constexpr int kRequestWaitMilliseconds = 10;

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

void SizeRequest(const TerminalSession& session, TerminalSize size) {
  char request[32];
  int n = std::snprintf(request, sizeof request, "\033[8;%d;%dt", size.rows, size.columns);
  session.write(std::string_view(request, static_cast<std::size_t>(n)));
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
  fd_ = found.fd;
  // Only a terminal needs the locale (its codeset): a run without one
  // leaves the locale files unread.
  glyphs_ = GlyphsForLocale();
  // A Linux console's own font, kept before anything could change it.
  consoleFont_.emplace(fd_);
  // The description is read before anything of the terminal or of the
  // signals is changed: while a description that blocks is read, Ctrl+C
  // still ends the process, and the terminal is as found.
  loadDescription();
  // When standard input is not the terminal, the keys come from there and
  // the terminal keeps its signal keys.
  bool keysHere = isatty(STDIN_FILENO) != 0;
  signals_.emplace(keysHere ? TerminalSignals::Scope::kTerminal
                            : TerminalSignals::Scope::kTerminalKeysElsewhere);
  record(-1, [this, borrowed = found.borrowed] {
    SetEmergencyTerminal(-1);
    if (!borrowed) ::close(fd_);
    fd_ = -1;
  });
  SetEmergencyTerminal(fd_);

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
  record(settings);
  SetEmergencyRawMode(raw_);
  // Drained, never flushed: what was typed ahead stays for the program.
  tcsetattr(fd_, TCSADRAIN, &raw_);
  termios taken{};
  if (tcgetattr(fd_, &taken) == 0) UpdateEmergencySettings(settings, taken);
}

void TerminalSession::loadDescription() {
  CursesOptions options;
  options.untypedIsXterm = facts_.untypedIsXterm;
  options.colour = !NoColour();
  options.console = consoleFont_->console();
  TerminalSize now = size();
  try {
    curses_ = std::make_unique<CursesScreen>(fd_, now, *glyphs_, options);
  } catch (const TerminalFailure& error) {
    failure_ = error;
  } catch (const std::bad_alloc&) {
    // Told as the front end's failure: an error stop now would wait for a
    // key on a screen that is not shown.
    failure_ = NoMemoryForScreen(now);
  }
}

TerminalSession::~TerminalSession() {
  undoTo(0);
}

void TerminalSession::record(int emergencyStep, std::function<void()> after) {
  undo_.push_back(Undo{emergencyStep, std::move(after)});
}

void TerminalSession::undoTo(std::size_t mark) {
  while (undo_.size() > mark) {
    Undo undo = std::move(undo_.back());
    undo_.pop_back();
    if (undo.emergencyStep >= 0) {
      RunEmergencyStep(undo.emergencyStep);
      DropLastEmergencyStep();
    }
    if (undo.after) undo.after();
  }
}

void TerminalSession::write(std::string_view bytes) const {
  if (fd_ >= 0 && !bytes.empty()) WriteAll(fd_, bytes.data(), bytes.size());
}

TerminalSize TerminalSession::size() const {
  winsize ws{};
  if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void TerminalSession::enterFullScreen(const ScreenView& view) {
  if (!open() || fullScreen()) return;
  // A description that cannot be used keeps the full screen from being
  // taken; the terminal has been sent nothing.
  if (failure_) throw *failure_;
  takeContinue();
  needed_ = TerminalSize{view.rows, view.columns};
  TerminalSignals::TakeResize();  // the size is read now
  TerminalSize made = size();
  curses_->resize(made);
  // Taking the full screen again (a second mode set, a continue after a
  // stop) is the alternate screen and keypad mode; the first time it is
  // all that a screen library's set-up writes.
  std::string reenter = curses_->capability("smcup") + curses_->capability("smkx");
  std::string enter = entered_ ? reenter : curses_->enterString();
  bool again = entered_;
  entered_ = true;
  std::size_t mark = undo_.size();
  std::string leave =
      curses_->capability("rmkx") + curses_->capability("cnorm") + curses_->capability("rmcup");
  record(AddEmergencyBytes(leave), [] { SetEmergencyReentry({}); });
  fullScreenMark_ = mark;
  SetEmergencyReentry(reenter);
  write(enter);
  requestSize();
  // As a PC restoring its screen: attributes off, cleared, cursor home; in
  // the alternate screen, or on the terminal's own where it has none.
  record(AddEmergencyBytes(curses_->capability("sgr0") + curses_->capability("clear")));
  curses_->forgetCursor();
  if (again) curses_->repaintFromClear();
  shownSize_ = made;
  followSize();  // the size the terminal took on the request
}

void TerminalSession::requestSize() {
  TerminalSize before = size();
  if (before.rows <= 0) return;
  if (before.rows >= needed_.rows && before.columns >= needed_.columns) return;
  if (consoleFont_ && consoleFont_->console()) {
    growConsole(before);
    return;
  }
  if (!facts_.sizeRequest) return;
  // Still the size the terminal took on an earlier request (continued
  // after a stop that did not give it back, or told of the continue twice):
  // nothing to ask anew, and that size is not the one to give back.
  if (sizeBackStep_ >= 0 && (before == sizeAsked_ || before == sizeTaken_)) return;
  // A grow request never shrinks a dimension.
  TerminalSize asked{std::max(before.rows, needed_.rows),
                     std::max(before.columns, needed_.columns)};
  sizeAsked_ = asked;
  sizeTaken_ = {};
  if (sizeBackStep_ < 0) {
    sizeBackStep_ = AddEmergencySizeBack(before, asked, {});
    int step = sizeBackStep_;
    record(step, [this] { sizeBackStep_ = -1; });
  } else {
    UpdateEmergencySizeBack(sizeBackStep_, before, asked, {});
  }
  SizeRequest(*this, asked);
  // Waits until the terminal has acted on it, cut short by its SIGWINCH.
  sigset_t resizeOnly = TerminalSignals::WaitMask();
  sigaddset(&resizeOnly, SIGTSTP);
  sigaddset(&resizeOnly, SIGCONT);
  TerminalSize now = before;
  for (int i = 0; i < kRequestWaitSteps && now == before; ++i) {
    timespec step{0, kRequestWaitMilliseconds * 1000000L};
    ppoll(nullptr, 0, &step, &resizeOnly);
    now = size();
  }
  if (now != before && now != asked) {
    sizeTaken_ = now;
    UpdateEmergencySizeBack(sizeBackStep_, before, asked, now);
  }
}

// A Linux console has no window to enlarge: an 8 x 8 font gives it the
// rows, as the VGA's 8 x 8 character set did, where that makes it large
// enough and the console takes the font. Its own font is put back with the
// full screen, and by the emergency restore.
void TerminalSession::growConsole(TerminalSize before) {
  const ConsoleFont& font = *consoleFont_;
  if (!font.available()) return;
  if (fontStep_ < 0) {
    if (font.rowsWith8x8(before.rows) < needed_.rows ||
        font.columnsWith8x8(before.columns) < needed_.columns)
      return;
    fontStep_ = AddEmergencyFont(font);
    record(fontStep_, [this] { fontStep_ = -1; });
  }
  consoleFont_->switchTo8x8(Font8x8(), Cp437Characters());
}

void TerminalSession::leaveFullScreen() {
  if (!fullScreen()) return;
  undoTo(fullScreenMark_);
  fullScreenMark_ = kNone;
}

void TerminalSession::repaint() {
  if (fullScreen()) curses_->repaintFromClear();
}

void TerminalSession::takeContinue() {
  if (TerminalSignals::TakeContinue()) resume();
}

// Continued after a stop: the signal handlers have set raw mode and taken
// the full screen again; its size is asked for again, and the whole screen
// is drawn anew from a cleared terminal.
void TerminalSession::resume() {
  if (!fullScreen()) return;
  if (sizeBackStep_ >= 0 || fontStep_ >= 0) requestSize();
  curses_->forgetCursor();
  shownSize_ = TerminalSize{};
}

void TerminalSession::followSize() {
  bool resized = TerminalSignals::TakeResize();
  TerminalSize now = size();
  if (!resized && now == shownSize_) return;
  curses_->resize(now);
  shownSize_ = now;
  // After any change of size nothing on the terminal is trusted.
  curses_->repaintFromClear();
}

void TerminalSession::present(const ScreenView& view) {
  takeContinue();
  if (!fullScreen()) return;
  followSize();
  curses_->show(view);
  write(curses_->takeOutput());
}

void TerminalSession::readInput(KeyDecoder& decoder) {
  takeContinue();
  if (!open()) return;
  // No further than the next key: what is typed after it stays queued for
  // whoever reads the terminal next, as a PC's keyboard buffer keeps the
  // keys a program did not take.
  if (fullScreen()) {
    while (decoder.keys().empty()) {
      std::optional<int> code = curses_->readCode();
      if (!code) break;
      DecodeCursesCode(*code, decoder);
    }
    decoder.endOfInput();
    return;
  }
  if (hungUp_) return;
  while (decoder.keys().empty()) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if ((p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
      break;
    }
    unsigned char byte = 0;
    ssize_t n = ::read(fd_, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      hungUp_ = true;
      break;
    }
    decoder.byte(byte);
  }
  decoder.endOfInput();
}

void TerminalSession::flushInput(KeyDecoder& decoder) {
  takeContinue();
  decoder.keys().clear();
  if (!open()) return;
  if (fullScreen()) {
    curses_->flushInput();
  } else {
    tcflush(fd_, TCIFLUSH);
  }
}

void TerminalSession::waitForInput() {
  takeContinue();
  if (!open() || hungUp_) return;
  pollfd p{fd_, POLLIN, 0};
  int ready = ppoll(&p, 1, nullptr, &TerminalSignals::WaitMask());
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
}

}  // namespace zuvuza
