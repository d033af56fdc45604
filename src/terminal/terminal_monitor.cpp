#include "terminal/terminal_monitor.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cell_style.h"
#include "terminal/cp437.h"

namespace zuvuza {

// The ncurses screen on the terminal, with a copy of the cells it shows.
// ncurses writes to a memory file, not to the terminal: it flushes its output
// at every cursor move, and a sheet would reach the terminal in a hundred
// pieces. What it wrote is sent to the terminal in one write at the end of
// each update. Without a memory file ncurses writes to the terminal itself.
struct TerminalMonitor::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  int outFd = -1;
  bool buffered = false;  // out is the memory file
  std::string outBytes;   // reused for each update
  bool colours = false;
  bool sixteenColours = false;  // bright foregrounds as colours 8-15, else bold
  // Every cell has a colour pair other than pair 0, and pair 0 is the
  // terminal's own default colours, which no cell has: a fresh ncurses screen
  // believes the terminal holds default blanks, so every cell differs from it
  // and is drawn, and the first update needs no clear of its own.
  bool noBlankPair = false;
  bool fresh = false;   // the screen was just made: nothing drawn yet
  bool active = false;  // the full screen is shown (not left by endwin)
  bool noticeShown = false;
  int cursorVisibility = -1;        // as last given to curs_set
  int cursorPlace = -2;             // row * columns + column of the cursor shown, -1 hidden
  std::vector<std::uint8_t> shown;  // the cells as drawn; empty: draw all

  ~Curses() {
    if (screen != nullptr) {
      set_term(screen);
      if (!isendwin()) endwin();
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

  // Sends what ncurses wrote since the last time to the terminal.
  void send(const TerminalSession& session) {
    if (!buffered) return;
    std::fflush(out);
    off_t length = lseek(outFd, 0, SEEK_CUR);
    if (length <= 0) return;
    outBytes.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < outBytes.size()) {
      ssize_t n =
          pread(outFd, outBytes.data() + got, outBytes.size() - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    session.write(std::string_view(outBytes.data(), got));
    if (ftruncate(outFd, 0) != 0) {
      // The bytes are sent; a file that cannot shrink is only overwritten.
    }
    lseek(outFd, 0, SEEK_SET);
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
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(character)), L'\0'};
    cchar_t cell;
    setcchar(&cell, glyph, attrs, colourPair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
  }

  void showCursor(int visibility) {
    if (visibility == cursorVisibility) return;
    curs_set(visibility);
    cursorVisibility = visibility;
  }
};

namespace {

// ncurses writes UTF-8 only under a UTF-8 locale; the screen is always shown
// in UTF-8, whatever the locale found.
void UseUtf8() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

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

// Tells ncurses the terminal's size when it differs from the one it knows.
void FollowSize(TerminalSize now) {
  if (now.rows > 0 && (now.rows != LINES || now.columns != COLS)) {
    resizeterm(now.rows, now.columns);
  }
}

}  // namespace

TerminalMonitor::TerminalMonitor(TerminalSession& session, int columns, int rows, std::uint8_t mode)
    : session_(session), startColumns_(columns), startRows_(rows), startMode_(mode) {}

TerminalMonitor::~TerminalMonitor() {
  flushStartText();
  session_.leaveFullScreen();
}

bool TerminalMonitor::fullScreen() const {
  return curses_ && curses_->active;
}

void TerminalMonitor::startScreenText(std::span<const std::uint8_t> text) {
  // CR and LF are the cursor's moves; every other byte is a character shown.
  for (std::uint8_t byte : text) {
    if (byte == '\r' || byte == '\n') {
      startText_ += static_cast<char>(byte);
    } else {
      AppendUtf8(startText_, Cp437ToUnicode(byte));
    }
  }
}

void TerminalMonitor::flushStartText() {
  if (startText_.empty()) return;
  ++outputs_;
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
  if (!fullScreen()) enterFullScreen(screen);
  if (curses_) curses_->shown.clear();
}

void TerminalMonitor::enterFullScreen(const ScreenView& screen) {
  if (!curses_) {
    UseUtf8();
    auto curses = std::make_unique<Curses>();
    curses->outFd = memfd_create("zuvuza-screen", MFD_CLOEXEC);
    curses->buffered = curses->outFd >= 0;
    if (!curses->buffered) curses->outFd = dup(session_.fd());
    int inFd = dup(session_.fd());
    if (curses->outFd >= 0) curses->out = fdopen(curses->outFd, "w");
    if (inFd >= 0) curses->in = fdopen(inFd, "r");
    if (curses->out == nullptr || curses->in == nullptr) {
      if (curses->in == nullptr && inFd >= 0) close(inFd);
      return;
    }
    {
      SizeInEnvironment size(session_.size());
      curses->screen = newterm(nullptr, curses->out, curses->in);
      if (curses->screen == nullptr) {
        curses->screen = newterm("xterm", curses->out, curses->in);
        if (curses->screen == nullptr) return;  // no terminal description: nothing shown
      }
    }
    set_term(curses->screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    curses->setUpColours();
    curses->fresh = true;
    curses_ = std::move(curses);
  } else {
    set_term(curses_->screen);
    clearok(curscr, TRUE);
  }
  curses_->active = true;
  curses_->cursorVisibility = -1;
  curses_->cursorPlace = -2;
  curses_->shown.clear();
  Curses* curses = curses_.get();
  TerminalSession& session = session_;
  session_.enterFullScreen([curses, &session] {
    if (curses->active && !isendwin()) endwin();
    curses->active = false;
    curses->send(session);
  });

  // The sheet needs the whole emulated screen: ask a smaller terminal to grow.
  // ncurses cannot ask a memory file for the size: it is told. The size read
  // here is the one shown, so a change of size noted before it (the request's
  // among others) needs no second drawing.
  TerminalSize needed{screen.rows, screen.columns};
  TerminalSize now = session_.size();
  if (now.rows < needed.rows || now.columns < needed.columns) session_.requestSize(needed);
  session_.takeResize();
  FollowSize(session_.size());
  // Nothing is drawn before the first present: a key poll that comes first
  // must not show the blank screen.
  untouchwin(stdscr);
}

void TerminalMonitor::sendOutput() {
  // What the start of the full screen wrote goes with the first update.
  if (curses_ && !curses_->fresh) curses_->send(session_);
}

void TerminalMonitor::resized() {
  if (!fullScreen()) return;
  FollowSize(session_.size());
  curses_->fresh = false;
  curses_->shown.clear();
  curses_->noticeShown = false;
  clearok(curscr, TRUE);
}

void TerminalMonitor::present(const ScreenView& screen) {
  flushStartText();
  if (!fullScreen()) return;
  int rows = screen.rows;
  int columns = screen.columns;
  if (LINES < rows || COLS < columns) {
    if (!curses_->noticeShown) {
      drawNotice(LINES, COLS, rows, columns);
      ++outputs_;
      curses_->noticeShown = true;
      curses_->shown.clear();
      curses_->fresh = false;
      wnoutrefresh(stdscr);
      doupdate();
      curses_->send(session_);
    }
    return;
  }
  if (curses_->noticeShown) {
    werase(stdscr);
    curses_->noticeShown = false;
    curses_->shown.clear();
  }
  drawCells(screen);
}

void TerminalMonitor::drawNotice(int rows, int columns, int neededRows, int neededColumns) {
  curses_->showCursor(0);
  werase(stdscr);
  char size[80];
  std::snprintf(size, sizeof size, "This terminal has %d x %d characters;", columns, rows);
  char need[80];
  std::snprintf(need, sizeof need, "the year sheet needs %d x %d.", neededColumns, neededRows);
  const char* lines[] = {size, need, "Enlarge the window to see it,", "or press any key to quit."};
  int top = rows > 4 ? (rows - 4) / 2 : 0;
  for (int i = 0; i < 4 && top + i < rows; ++i) {
    int length = static_cast<int>(std::strlen(lines[i]));
    int left = columns > length ? (columns - length) / 2 : 0;
    mvwaddnstr(stdscr, top + i, left, lines[i], columns);
  }
}

void TerminalMonitor::drawCells(const ScreenView& screen) {
  std::span<const std::uint8_t> cells = screen.cells;
  int rows = screen.rows;
  int columns = screen.columns;
  std::vector<std::uint8_t>& shown = curses_->shown;
  CursorInfo cursor = screen.cursor;
  bool visible = screen.cursorShown && cursor.row < rows && cursor.column < columns;
  int place = visible ? cursor.row * columns + cursor.column : -1;
  bool all = shown.size() != cells.size();
  if (!all && place == curses_->cursorPlace &&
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
      curses_->draw(row, column, character, attribute);
      shown[offset] = character;
      shown[offset + 1] = attribute;
    }
  }
  if (all) {
    // A terminal larger than the screen shows blanks around it.
    for (int row = 0; row < LINES; ++row) {
      for (int column = row < rows ? columns : 0; column < COLS; ++column) {
        curses_->draw(row, column, ' ', 0x07);
      }
    }
  }
  curses_->cursorPlace = place;
  ++outputs_;
  if (visible) wmove(stdscr, cursor.row, cursor.column);
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (curses_->fresh && curses_->noBlankPair) {
    // Every cell differs from what ncurses believes a fresh screen holds, so
    // it draws every one: a clear before would only be written over.
    clearok(curscr, FALSE);
    clearok(newscr, FALSE);
    clearok(stdscr, FALSE);
  }
  curses_->fresh = false;
  wnoutrefresh(stdscr);
  curses_->showCursor(visible ? 1 : 0);
  doupdate();
  curses_->send(session_);
}

}  // namespace zuvuza
