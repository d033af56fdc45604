#include "terminal/curses_screen.h"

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

#include "terminal/cell_style.h"
#include "terminal/key_table.h"
#include "terminal/screen_renderer.h"
#include "terminal/terminal_failure.h"
#include "terminal/terminfo_string.h"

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

// The keys ncurses names with a code of its own.
std::optional<TerminalKey> CursesKey(int code) {
  using K = TerminalKeyKind;
  using M = KeyModifier;
  auto key = [](K kind, M modifier = M::None) { return TerminalKey{kind, 0, 0, modifier}; };
  if (code >= KEY_F(1) && code <= KEY_F(63)) return TerminalKey{K::Function, 0, code - KEY_F0};
  switch (code) {
    case KEY_UP:
      return key(K::Up);
    case KEY_DOWN:
      return key(K::Down);
    case KEY_LEFT:
      return key(K::Left);
    case KEY_RIGHT:
      return key(K::Right);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return key(K::Home);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return key(K::End);
    case KEY_PPAGE:
    case KEY_A3:
      return key(K::PageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return key(K::PageDown);
    case KEY_IC:
      return key(K::Insert);
    case KEY_DC:
      return key(K::Delete);
    case KEY_BACKSPACE:
      return key(K::Backspace);
    case KEY_ENTER:
      return key(K::KeypadEnter);
    case KEY_B2:
      return key(K::KeypadCentre);
    case KEY_BTAB:
      return key(K::BackTab);
    case KEY_SR:
      return key(K::Up, M::Shift);
    case KEY_SF:
      return key(K::Down, M::Shift);
    case KEY_SLEFT:
      return key(K::Left, M::Shift);
    case KEY_SRIGHT:
      return key(K::Right, M::Shift);
    case KEY_SHOME:
      return key(K::Home, M::Shift);
    case KEY_SEND:
      return key(K::End, M::Shift);
    case KEY_SPREVIOUS:
      return key(K::PageUp, M::Shift);
    case KEY_SNEXT:
      return key(K::PageDown, M::Shift);
    case KEY_SIC:
      return key(K::Insert, M::Shift);
    case KEY_SDC:
      return key(K::Delete, M::Shift);
    default:
      break;
  }
  // Keys with modifiers that the terminal description names by the xterm
  // convention: kUP5 is Ctrl+Up, kLFT3 Alt+Left, kDC2 Shift+Delete.
  const char* name = keyname(code);
  if (name == nullptr) return std::nullopt;
  std::string_view text(name);
  if (text.size() < 3 || text[0] != 'k') return std::nullopt;
  char digit = text.back();
  if (digit < '2' || digit > '8') return std::nullopt;
  std::string_view base = text.substr(1, text.size() - 2);
  M modifier = M::Shift;    // 2
  int flags = digit - '1';  // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
  if (flags & 4) {
    modifier = M::Ctrl;
  } else if (flags & 2) {
    modifier = M::Alt;
  }
  struct Named {
    std::string_view name;
    K kind;
  };
  static constexpr Named kNamed[] = {
      {"UP", K::Up},     {"DN", K::Down},   {"LFT", K::Left},   {"RIT", K::Right},
      {"HOM", K::Home},  {"END", K::End},   {"PRV", K::PageUp}, {"NXT", K::PageDown},
      {"IC", K::Insert}, {"DC", K::Delete},
  };
  for (const Named& named : kNamed) {
    if (named.name == base) return key(named.kind, modifier);
  }
  return std::nullopt;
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

void CursesScreen::readInput(KeyDecoder& decoder) {
  set_term(state_->screen);
  for (;;) {
    int code = wgetch(stdscr);
    if (code == ERR) break;
    if (code >= KEY_MIN) {
      // The session notes each change of size itself.
      if (code == KEY_RESIZE) continue;
      std::optional<TerminalKey> key = CursesKey(code);
      if (key) decoder.key(*key);  // else not a key of the PC keyboard (a mouse event)
      continue;
    }
    decoder.byte(static_cast<std::uint8_t>(code));
  }
  decoder.endOfInput();
}

}  // namespace zuvuza
