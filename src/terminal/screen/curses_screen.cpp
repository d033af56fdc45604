#include "terminal/screen/curses_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  int outFd = -1;
  std::string outBytes;  // reused for each update
  std::string drawn;     // what the renderer wrote since the last take
  std::optional<ScreenRenderer> renderer;

  explicit State(const ScreenGlyphs& g) : glyphs(g) {}

  ~State() {
    if (screen != nullptr) {
      set_term(screen);
      if (!isendwin()) endwin();  // its output is dropped with the memory file
      delscreen(screen);
    }
    if (out != nullptr) {
      std::fclose(out);
    } else if (outFd >= 0) {
      close(outFd);
    }
    if (in != nullptr) std::fclose(in);
  }
};

CursesScreen::CursesScreen(int fd, TerminalSize size, const ScreenGlyphs& glyphs)
    : state_(std::make_unique<State>(glyphs)) {
  CheckCells(size);
  State& s = *state_;
  s.outFd = memfd_create("zuvuza-screen", MFD_CLOEXEC);
  if (s.outFd < 0) {
    throw TerminalFailure("cannot make the screen's memory file" + Reason(errno));
  }
  s.out = fdopen(s.outFd, "w");
  if (s.out == nullptr)
    throw TerminalFailure("cannot open the screen's memory file" + Reason(errno));
  int inFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (inFd >= 0) s.in = fdopen(inFd, "r");
  if (s.in == nullptr) {
    int error = errno;
    if (inFd >= 0) close(inFd);
    throw TerminalFailure("cannot open the terminal for its keys" + Reason(error));
  }
  const char* type = std::getenv("TERM");
  {
    SizeInEnvironment environment(size);
    errno = 0;
    s.screen = newterm(nullptr, s.out, s.in);
    // An unknown terminal type is taken for an xterm, which most terminals
    // follow.
    if (s.screen == nullptr) s.screen = newterm("xterm", s.out, s.in);
  }
  if (s.screen == nullptr) {
    int error = errno;
    if (error == ENOMEM) throw NoMemoryForScreen(size);
    std::string name = type != nullptr && *type != '\0' ? type : "xterm";
    if (name != "xterm") name += "' (nor 'xterm";
    // What else an open or a read of the description met is not worth telling.
    bool telling = error == EMFILE || error == ENFILE;
    throw TerminalFailure("cannot read the description of the terminal type '" + name + "'" +
                          (telling ? Reason(error) : std::string()));
  }
  set_term(s.screen);
  if (!HasString("cup")) {
    std::string name = termname();
    throw TerminalFailure("the terminal type '" + name +
                          "' has no cursor addressing, which the year sheet needs");
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  // Nothing is drawn through ncurses: a key read must not show its blank
  // screen.
  untouchwin(stdscr);
  // What ncurses keeps in its own buffer (the meta mode) goes out with the
  // cursor hidden.
  curs_set(0);
  s.renderer.emplace(StringsOfTerminal(), GlyphBytesOf(glyphs), TerminalSize{LINES, COLS});
}

CursesScreen::~CursesScreen() = default;

std::string CursesScreen::takeOutput() {
  State& s = *state_;
  std::fflush(s.out);
  off_t length = lseek(s.outFd, 0, SEEK_CUR);
  if (length <= 0) {
    std::string drawn;
    drawn.swap(s.drawn);
    return drawn;
  }
  s.outBytes.resize(static_cast<std::size_t>(length));
  std::size_t got = 0;
  while (got < s.outBytes.size()) {
    ssize_t n =
        pread(s.outFd, s.outBytes.data() + got, s.outBytes.size() - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (ftruncate(s.outFd, 0) != 0) {
    // The bytes are taken; a file that cannot shrink is only overwritten.
  }
  lseek(s.outFd, 0, SEEK_SET);
  std::string taken = s.outBytes.substr(0, got) + s.drawn;
  s.drawn.clear();
  return taken;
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
