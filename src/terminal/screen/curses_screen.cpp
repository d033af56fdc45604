#include "terminal/screen/curses_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/screen/cell_style.h"
#include "terminal/screen/failure.h"
#include "terminal/screen/renderer.h"
#include "terminal/screen/terminfo.h"

namespace zuvuza {
namespace {

// ncurses cannot ask a memory file for the terminal's size: it takes it from
// LINES and COLUMNS, which are set for the while it starts and then put back.
class SizeInEnvironment {
 public:
  explicit SizeInEnvironment(TerminalSize size) {
    if (size.rows <= 0 || size.columns <= 0) return;
    Set("LINES", size.rows, lines_);
    Set("COLUMNS", size.columns, columns_);
  }
  ~SizeInEnvironment() {
    PutBack("LINES", lines_);
    PutBack("COLUMNS", columns_);
  }
  SizeInEnvironment(const SizeInEnvironment&) = delete;
  SizeInEnvironment& operator=(const SizeInEnvironment&) = delete;

 private:
  struct Saved {
    bool set = false;  // this object changed the variable
    bool had = false;
    std::string value;
  };
  static void Set(const char* name, int value, Saved& saved) {
    const char* old = std::getenv(name);
    saved.had = old != nullptr;
    if (old != nullptr) saved.value = old;
    saved.set = setenv(name, std::to_string(value).c_str(), 1) == 0;
  }
  static void PutBack(const char* name, const Saved& saved) {
    if (!saved.set) return;
    if (saved.had) {
      setenv(name, saved.value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  Saved lines_;
  Saved columns_;
};

// A screen this large is refused rather than allocated: no terminal a user
// has comes near it, and ncurses would keep three copies of it.
constexpr long kMostCells = 1000000;

std::string Characters(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows) + " characters";
}

void CheckCells(TerminalSize size) {
  if (static_cast<long>(size.rows) * size.columns > kMostCells) {
    throw TerminalFailure("the terminal's size, " + Characters(size) +
                          ", is too large for a screen");
  }
}

std::string Reason(int error) {
  return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

// A numeric capability; -1 where the terminal has none.
int Number(const char* name) {
  int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

bool HasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// The strings of the terminal ncurses has set up.
TerminalStrings StringsOfTerminal() {
  TerminalStrings s;
  s.cursorAddress = [](int row, int column) { return TerminfoString("cup", row, column); };
  bool ansi = HasString("setaf") && HasString("setab");
  if (ansi || (HasString("setf") && HasString("setb"))) {
    // With colour pairs to spare for every combination, as a colour
    // library would need them.
    int colours = Number("colors");
    int pairs = Number("pairs");
    s.sixteenColours = colours >= 16 && pairs >= 128;
    s.colours = s.sixteenColours || (colours >= 8 && pairs >= 64);
  }
  if (ansi) {
    s.foreground = [](int colour) { return TerminfoString("setaf", colour); };
    s.background = [](int colour) { return TerminfoString("setab", colour); };
  } else {
    // Eight colours only: bright is bold. The older setf and setb count
    // colours as the VGA does; the swap of blue and red that makes ANSI
    // numbers of VGA ones also undoes itself.
    s.sixteenColours = false;
    s.foreground = [](int colour) { return TerminfoString("setf", AnsiColour(colour)); };
    s.background = [](int colour) { return TerminfoString("setb", AnsiColour(colour)); };
  }
  s.lastCellWraps = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  s.exitAttributes = TerminfoString("sgr0");
  s.bold = TerminfoString("bold");
  s.blink = TerminfoString("blink");
  s.reverse = TerminfoString("rev");
  s.enterLineDrawing = TerminfoString("smacs");
  s.exitLineDrawing = TerminfoString("rmacs");
  s.clear = TerminfoString("clear");
  s.hideCursor = TerminfoString("civis");
  s.showCursor = TerminfoString("cnorm");
  return s;
}

// Each code's bytes on this terminal: line drawing as ncurses maps the
// letters to the terminal's alternate character set, or to its ASCII
// stand-ins where the terminal has no such set.
GlyphTable GlyphBytesOf(const ScreenGlyphs& glyphs) {
  GlyphTable table;
  for (int value = 0; value < 256; ++value) {
    auto code = static_cast<std::uint8_t>(value);
    GlyphBytes& bytes = table[code];
    char letter = glyphs[code].lineDrawing;
    if (letter == 0) {
      glyphs.appendText(bytes.bytes, code);
      continue;
    }
    chtype line = NCURSES_ACS(letter);
    bytes.bytes = std::string(1, static_cast<char>(line & A_CHARTEXT));
    bytes.lineDrawing = (line & A_ALTCHARSET) != 0;
  }
  return table;
}

}  // namespace

TerminalFailure NoMemoryForScreen(TerminalSize size) {
  return TerminalFailure("no memory for a screen of " + Characters(size));
}

struct CursesScreen::State {
  const ScreenGlyphs& glyphs;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  std::string drawn;  // what the renderer wrote since the last take
  std::optional<ScreenRenderer> renderer;

  explicit State(const ScreenGlyphs& g) : glyphs(g) {}

  ~State() {
    if (screen != nullptr) {
      set_term(screen);
      if (!isendwin()) endwin();  // its output goes nowhere
      delscreen(screen);
    }
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
  }
};

namespace {

// The dispositions of the signals that ncurses takes for itself when they
// are left at their default as it starts; they are put back as found, so
// that the session's own signals see what the process had.
class CursesSignals {
 public:
  CursesSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      kept_[i] = sigaction(kSignals[i], nullptr, &found_[i]) == 0;
    }
  }
  ~CursesSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      if (kept_[i]) sigaction(kSignals[i], &found_[i], nullptr);
    }
  }
  CursesSignals(const CursesSignals&) = delete;
  CursesSignals& operator=(const CursesSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGWINCH};
  struct sigaction found_[std::size(kSignals)]{};
  bool kept_[std::size(kSignals)] = {};
};

// The parameterised strings the renderer and the session format with
// numbers: one that would take a text parameter (%s, %l) would read a
// number as the address of a text.
constexpr const char* kNumberStrings[] = {"cup", "csr", "setaf", "setab", "setf", "setb"};

// Why a description could not be read, where it is worth telling: the
// process is at its limit of open files when not even one more can be had.
std::string WhyNotRead(int fd, int error) {
  if (error == EMFILE || error == ENFILE) return Reason(error);
  int probe = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    close(probe);
    return {};
  }
  error = errno;
  return error == EMFILE || error == ENFILE ? Reason(error) : std::string();
}

}  // namespace

CursesScreen::CursesScreen(int fd, TerminalSize size, const ScreenGlyphs& glyphs,
                           const CursesOptions& options)
    : state_(std::make_unique<State>(glyphs)) {
  CheckCells(size);
  State& s = *state_;
  const char* type = std::getenv("TERM");
  bool typed = type != nullptr && *type != '\0';
  if (!typed && !options.untypedIsXterm) {
    throw TerminalFailure(
        "the terminal has no type (TERM is not set), as in Emacs' shell, and so no cursor "
        "addressing, which the year sheet needs");
  }
  // What ncurses writes itself (its set-up, keypad mode) goes nowhere: the
  // session composes what the terminal is sent, and /dev/null is no file
  // that a limit on file sizes covers.
  s.out = std::fopen("/dev/null", "we");
  if (s.out == nullptr) {
    throw TerminalFailure("cannot open /dev/null for the screen library" + Reason(errno));
  }
  int inFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (inFd >= 0) s.in = fdopen(inFd, "r");
  if (s.in == nullptr) {
    int error = errno;
    if (inFd >= 0) close(inFd);
    throw TerminalFailure("cannot open the terminal for its keys" + Reason(error));
  }
  int error = 0;
  std::string why;  // a cause worth telling, where a description was not read
  bool fellBack = false;
  {
    CursesSignals signals;
    SizeInEnvironment environment(size);
    errno = 0;
    s.screen = newterm(nullptr, s.out, s.in);
    error = errno;
    if (s.screen == nullptr) why = WhyNotRead(fd, error);
    // An unknown terminal type is taken for an xterm, which most terminals
    // follow; a limit on open files is no unknown type.
    if (s.screen == nullptr && why.empty()) {
      fellBack = true;
      errno = 0;
      s.screen = newterm("xterm", s.out, s.in);
      error = errno;
      if (s.screen == nullptr) why = WhyNotRead(fd, error);
    }
  }
  if (s.screen == nullptr) {
    if (error == ENOMEM) throw NoMemoryForScreen(size);
    std::string name = typed ? type : "xterm";
    std::string fallback = fellBack && name != "xterm" ? " (nor 'xterm')" : "";
    // What else an open or a read of the description met is not worth telling.
    throw TerminalFailure("cannot read the description of the terminal type '" + name + "'" +
                          fallback + why);
  }
  set_term(s.screen);
  if (!HasString("cup")) {
    std::string name = termname();
    throw TerminalFailure("the terminal type '" + name +
                          "' has no cursor addressing, which the year sheet needs");
  }
  for (const char* name : kNumberStrings) {
    if (!TerminfoTakesNumbers(name)) {
      throw TerminalFailure("the description of the terminal type '" + std::string(termname()) +
                            "' gives " + name + " a text parameter: it cannot be used");
    }
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  // Bytes 80h-FFh as typed; the meta mode that this sends to a terminal
  // goes nowhere, so that nothing of it needs undoing.
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  // Nothing is drawn through ncurses: a key read must not show its blank
  // screen.
  untouchwin(stdscr);
  curs_set(0);
  TerminalStrings strings = StringsOfTerminal();
  if (!options.colour) {
    strings.colours = false;
    strings.sixteenColours = false;
  }
  s.renderer.emplace(std::move(strings), GlyphBytesOf(glyphs), TerminalSize{LINES, COLS});
  if (options.console) s.renderer->noticeFor(NoticePlace::kConsole);
}

CursesScreen::~CursesScreen() = default;

std::string CursesScreen::takeOutput() {
  std::string drawn;
  drawn.swap(state_->drawn);
  return drawn;
}

std::string CursesScreen::enterString() const {
  set_term(state_->screen);
  // As ncurses' own set-up would write them, less its meta mode: the
  // alternate character set enabled, the alternate screen, the whole screen
  // the scrolling region, attributes and insert mode off, automatic margins
  // on, keypad mode, the cursor hidden.
  return TerminfoString("enacs") + TerminfoString("smcup") + TerminfoString("csr", 0, LINES - 1) +
         TerminfoString("sgr0") + TerminfoString("rmir") + TerminfoString("smam") +
         TerminfoString("smkx") + TerminfoString("civis");
}

void CursesScreen::flushInput() {
  set_term(state_->screen);
  flushinp();
}

std::string CursesScreen::capability(const char* name) const {
  set_term(state_->screen);
  return TerminfoString(name);
}

void CursesScreen::resize(TerminalSize size) {
  set_term(state_->screen);
  if (size.rows <= 0 || size.columns <= 0 || (size.rows == LINES && size.columns == COLS)) return;
  CheckCells(size);
  if (resizeterm(size.rows, size.columns) == ERR) throw NoMemoryForScreen(size);
  // ncurses' own screen stays undrawn: a key read must not refresh it.
  untouchwin(stdscr);
  wnoutrefresh(stdscr);
  state_->renderer->resize(size);
}

void CursesScreen::repaintFromClear() {
  state_->renderer->repaintFromClear();
}

void CursesScreen::forgetCursor() {
  state_->renderer->forgetCursor();
}

void CursesScreen::show(const ScreenView& view) {
  set_term(state_->screen);  // the strings are made from its description
  state_->renderer->show(view, state_->drawn);
}

std::optional<int> CursesScreen::readCode() {
  set_term(state_->screen);
  for (;;) {
    int code = wgetch(stdscr);
    if (code == ERR) return std::nullopt;
    // The session notes each change of size itself.
    if (code != KEY_RESIZE) return code;
  }
}

}  // namespace zuvuza
