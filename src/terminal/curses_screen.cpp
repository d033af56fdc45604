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
#include "terminal/size_notice.h"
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

void CheckCells(TerminalSize size) {
  if (static_cast<long>(size.rows) * size.columns > kMostCells) {
    throw TerminalFailure("the terminal's size, " + std::to_string(size.columns) + " x " +
                          std::to_string(size.rows) + " characters, is too large for a screen");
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

}  // namespace

struct CursesScreen::State {
  const ScreenGlyphs& glyphs;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int outFd = -1;
  std::string outBytes;  // reused for each update
  bool colours = false;
  bool sixteenColours = false;  // bright foregrounds as colours 8-15, else bold
  // Every cell has a colour pair other than pair 0, and pair 0 is the
  // terminal's own default colours, which no cell has: a fresh ncurses screen
  // believes the terminal holds default blanks, so every cell differs from it
  // and is drawn, and the first update needs no clear of its own.
  bool noBlankPair = false;
  bool fresh = true;  // nothing drawn yet, and no clear needed before it
  bool noticeShown = false;
  int cursorVisibility = -1;        // as last given to curs_set
  int cursorPlace = -2;             // row * columns + column of the cursor shown, -1 hidden
  std::vector<std::uint8_t> shown;  // the cells as drawn; empty: draw all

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

  // With pairs to spare, each colour combination has a pair of its own from
  // 1 on. Else pair 0 (white on black) stands for light grey on black, as the
  // console's own attribute 07h: the index is flipped in its low three bits
  // so that 07h lands on it.
  short pair(int foreground, int background) const {
    int index = background * (sixteenColours ? 16 : 8) + foreground;
    return static_cast<short>(noBlankPair ? index + 1 : index ^ 7);
  }

  void setUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    sixteenColours = COLORS >= 16 && COLOR_PAIRS >= 128;
    colours = sixteenColours || (COLORS >= 8 && COLOR_PAIRS >= 64);
    if (!colours) return;
    int foregrounds = sixteenColours ? 16 : 8;
    noBlankPair = COLOR_PAIRS > 8 * foregrounds && use_default_colors() == OK;
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < foregrounds; ++foreground) {
        short index = pair(foreground, background);
        if (index != 0) {
          init_pair(index, static_cast<short>(foreground), static_cast<short>(background));
        }
      }
    }
    // Blanks ncurses makes itself (an erase, a grown screen) are grey on black.
    if (noBlankPair) wbkgdset(stdscr, static_cast<chtype>(COLOR_PAIR(pair(7, 0))) | ' ');
  }

  void draw(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    CellStyle style = StyleOf(attribute);
    attr_t attrs = A_NORMAL;
    short colourPair = 0;
    int foreground = style.foreground;
    if (style.bright) {
      if (sixteenColours) {
        foreground += 8;
      } else {
        attrs |= A_BOLD;
      }
    }
    if (style.blink) attrs |= A_BLINK;
    if (colours) {
      colourPair = pair(foreground, style.background);
    } else if (style.background != 0) {
      attrs |= A_REVERSE;
    }
    const ScreenGlyph& glyph = glyphs[character];
    if (glyph.lineDrawing != 0) {
      chtype line =
          NCURSES_ACS(glyph.lineDrawing) | attrs | static_cast<chtype>(COLOR_PAIR(colourPair));
      mvwaddch(stdscr, row, column, line);
      return;
    }
    wchar_t text[2] = {static_cast<wchar_t>(glyph.character), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, colourPair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
  }

  void showCursor(int visibility) {
    if (visibility == cursorVisibility) return;
    curs_set(visibility);
    cursorVisibility = visibility;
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
    if (error == ENOMEM) {
      throw TerminalFailure("no memory for a screen of " + std::to_string(size.columns) + " x " +
                            std::to_string(size.rows) + " characters");
    }
    std::string name = type != nullptr && *type != '\0' ? type : "xterm";
    if (name != "xterm") name += "' (nor 'xterm";
    // What else an open or a read of the description met is not worth telling.
    bool telling = error == EMFILE || error == ENFILE;
    throw TerminalFailure("cannot read the description of the terminal type '" + name + "'" +
                          (telling ? Reason(error) : std::string()));
  }
  set_term(s.screen);
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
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
  s.setUpColours();
  // Nothing is drawn before the first show: a key read that comes first must
  // not show the blank screen.
  untouchwin(stdscr);
}

CursesScreen::~CursesScreen() = default;

std::string CursesScreen::takeOutput() {
  State& s = *state_;
  std::fflush(s.out);
  off_t length = lseek(s.outFd, 0, SEEK_CUR);
  if (length <= 0) return {};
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
  return s.outBytes.substr(0, got);
}

std::string CursesScreen::capability(const char* name) const {
  set_term(state_->screen);
  return TerminfoString(name);
}

void CursesScreen::resize(TerminalSize size) {
  set_term(state_->screen);
  if (size.rows <= 0 || size.columns <= 0 || (size.rows == LINES && size.columns == COLS)) return;
  CheckCells(size);
  if (resizeterm(size.rows, size.columns) == ERR) {
    throw TerminalFailure("no memory for a screen of " + std::to_string(size.columns) + " x " +
                          std::to_string(size.rows) + " characters");
  }
}

void CursesScreen::repaintFromClear() {
  State& s = *state_;
  set_term(s.screen);
  s.fresh = false;
  s.shown.clear();
  s.noticeShown = false;
  clearok(curscr, TRUE);
}

void CursesScreen::forgetCursor() {
  state_->cursorVisibility = -1;
  state_->cursorPlace = -2;
}

void CursesScreen::show(const ScreenView& view) {
  set_term(state_->screen);
  if (LINES < view.rows || COLS < view.columns) {
    drawNotice(view);
    return;
  }
  if (state_->noticeShown) {
    werase(stdscr);
    state_->noticeShown = false;
    state_->shown.clear();
  }
  drawCells(view);
}

void CursesScreen::drawNotice(const ScreenView& view) {
  State& s = *state_;
  if (s.noticeShown) return;
  s.showCursor(0);
  werase(stdscr);
  std::vector<std::string> lines =
      SizeNotice(TerminalSize{LINES, COLS}, TerminalSize{view.rows, view.columns}, COLS);
  int count = static_cast<int>(lines.size());
  int top = LINES > count ? (LINES - count) / 2 : 0;
  for (int i = 0; i < count && top + i < LINES; ++i) {
    int length = static_cast<int>(lines[i].size());
    int left = COLS > length ? (COLS - length) / 2 : 0;
    mvwaddnstr(stdscr, top + i, left, lines[i].c_str(), COLS);
  }
  s.noticeShown = true;
  s.shown.clear();
  s.fresh = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesScreen::drawCells(const ScreenView& view) {
  State& s = *state_;
  std::span<const std::uint8_t> cells = view.cells;
  int rows = view.rows;
  int columns = view.columns;
  // A larger terminal shows the screen in its middle, blanks around it.
  int top = (LINES - rows) / 2;
  int left = (COLS - columns) / 2;
  std::vector<std::uint8_t>& shown = s.shown;
  CursorInfo cursor = view.cursor;
  bool visible = view.cursorShown && cursor.row < rows && cursor.column < columns;
  int place = visible ? cursor.row * columns + cursor.column : -1;
  bool all = shown.size() != cells.size();
  if (!all && place == s.cursorPlace &&
      std::memcmp(shown.data(), cells.data(), cells.size()) == 0) {
    return;  // nothing to show anew
  }
  if (all) shown.assign(cells.size(), 0);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::size_t offset = (static_cast<std::size_t>(row) * columns + column) * 2;
      if (offset + 1 >= cells.size()) break;
      std::uint8_t character = cells[offset];
      std::uint8_t attribute = cells[offset + 1];
      if (!all && shown[offset] == character && shown[offset + 1] == attribute) continue;
      s.draw(top + row, left + column, character, attribute);
      shown[offset] = character;
      shown[offset + 1] = attribute;
    }
  }
  if (all) {
    for (int row = 0; row < LINES; ++row) {
      bool inside = row >= top && row < top + rows;
      for (int column = 0; column < COLS; ++column) {
        if (inside && column >= left && column < left + columns) continue;
        s.draw(row, column, ' ', 0x07);
      }
    }
  }
  s.cursorPlace = place;
  if (visible) wmove(stdscr, top + cursor.row, left + cursor.column);
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (s.fresh && s.noBlankPair) {
    // Every cell differs from what ncurses believes a fresh screen holds, so
    // it draws every one: a clear before would only be written over.
    clearok(curscr, FALSE);
    clearok(newscr, FALSE);
    clearok(stdscr, FALSE);
  }
  s.fresh = false;
  wnoutrefresh(stdscr);
  s.showCursor(visible ? 1 : 0);
  doupdate();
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
