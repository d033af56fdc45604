// The console's screen: its size, clearing, the cursor and text output.
#include <algorithm>

#include "console/console.h"

namespace zuvuza {
namespace {

bool InByte(std::int16_t value) {
  return value >= 0 && value <= 255;
}

}  // namespace

// ---- Modes and the deferred set-up ----

void Console::SetModeAndSize(std::uint8_t mode, std::uint8_t columns, std::uint8_t rows) {
  bool vga = state_.adapter == Adapter::Vga;
  bool text = mode <= 3 || mode == 7;
  // The scan-line choice has to come before setMode, because the BIOS applies it at the next mode
  // set.
  if (vga) {
    platform_.setPaletteLoading(1);  // the mode set keeps the colours
    if (text) platform_.selectScanLines(rows == 43 ? 1 : 2);
  }
  platform_.setMode(mode);
  // A mode set brings back the mode's own font, so the 8x8 font for 43 or 50 rows is loaded after
  // it.
  if (text && (rows == 43 || rows == 50)) platform_.loadFont8x8();
  state_.normalShape = mode == 7 && rows == 25 ? CursorShape{12, 12} : CursorShape{7, 7};
  // The mode set has changed the display's shape, so the last one given is forgotten; otherwise
  // GiveShape could find it equal and skip the call.
  state_.shapeGiven.reset();
  GiveShape();
  if (vga) platform_.setPaletteLoading(0);

  state_.columns = columns;
  state_.rows = rows;
  state_.windowTop = 1;
  // The last row stays outside the scrolling window: 25 rows give a window of rows 1 to 24.
  state_.windowBottom = static_cast<std::uint8_t>(rows - 1);
  state_.cursorRow = 1;
  state_.cursorColumn = 1;
  state_.activePage = state_.visiblePage = 0;
  if (text) {
    // Clearing leaves the display's cursor on the last row, so it is put back at the top left
    // afterwards.
    ClearLastRow();
    platform_.setCursorPosition(0, 0, 0);
  }
  platform_.selectPage(0);
}

// Does its work once, at the first screen operation. A mode set here puts visiblePage to 0, so
// selectPage then asks for page 0; without one it selects the page already recorded.
void Console::DeferredSetUp() {
  if (state_.screenUsed) return;
  state_.screenUsed = true;
  if (state_.modeToSet) SetModeAndSize(*state_.modeToSet, state_.columns, state_.rows);
  platform_.selectPage(state_.visiblePage);
  if (state_.startedOnLastRow) {
    ScrollWindow(1);
  }
  LoadStandardPalette();
}

void Console::LoadStandardPalette() {
  if (state_.adapter == Adapter::Ega || state_.adapter == Adapter::Vga)
    platform_.setPalette(kStandardPalette);
}

void Console::GiveShape() {
  CursorShape wanted = state_.cursorVisible ? state_.normalShape : kHiddenShape;
  if (state_.shapeGiven == wanted) return;
  platform_.setCursorShape(wanted.firstLine, wanted.lastLine);
  state_.shapeGiven = wanted;
}

void Console::ScrollWindow(std::uint8_t lines) {
  // The record counts rows and columns from 1, this call from 0: an 80 by 25 screen scrolls rows 0
  // to 23, columns 0 to 79.
  platform_.scrollUp(lines, state_.clearAttribute, static_cast<std::uint8_t>(state_.windowTop - 1),
                     0, static_cast<std::uint8_t>(state_.windowBottom - 1),
                     static_cast<std::uint8_t>(state_.columns - 1));
}

void Console::ClearLastRow() {
  platform_.setCursorPosition(state_.activePage, static_cast<std::uint8_t>(state_.rows - 1), 0);
  platform_.writeCharacters(state_.activePage, ' ', state_.clearAttribute, state_.columns);
}

// The display's cursor to the console's; a pending wrap leaves it just
// after the last column.
void Console::MoveDisplayCursor() {
  int column = std::min<int>(state_.cursorColumn, state_.columns + 1);
  platform_.setCursorPosition(state_.activePage, static_cast<std::uint8_t>(state_.cursorRow - 1),
                              static_cast<std::uint8_t>(column - 1));
}

// ---- Size and clearing ----

void Console::SetTextSize(std::int16_t columns, std::int16_t rows) {
  if (columns == -1) columns = state_.columns;
  if (rows == -1) rows = state_.rows;
  if (!InByte(columns) || !InByte(rows)) RaiseError(kIllegalFunctionCall);
  // Asking for the present size returns before the set-up, so it neither clears the screen nor
  // sets a mode.
  if (columns == state_.columns && rows == state_.rows) return;
  DeferredSetUp();
  if (!SizeAllowed(columns, rows)) RaiseError(kIllegalFunctionCall);
  SetModeAndSize(TextModeFor(columns), static_cast<std::uint8_t>(columns),
                 static_cast<std::uint8_t>(rows));
}

void Console::ClearWindowAndHome() {
  ScrollWindow(0);
  ClearLastRow();
  state_.cursorRow = state_.windowTop;
  state_.cursorColumn = 1;
  MoveDisplayCursor();
}

void Console::ClearScreen() {
  DeferredSetUp();
  ClearWindowAndHome();
}

// ---- The cursor ----

void Console::PlaceCursor(OptionalArgument row, OptionalArgument column,
                          OptionalArgument visibility, OptionalArgument firstLine,
                          OptionalArgument lastLine) {
  for (const OptionalArgument& argument : {row, column, visibility, firstLine, lastLine})
    if (argument && !InByte(*argument)) RaiseError(kIllegalFunctionCall);
  DeferredSetUp();

  // Read after the set-up, which may have homed the cursor. A left-out column can be columns + 1;
  // it skips the range check below, so a pending wrap survives.
  int newRow = row.value_or(state_.cursorRow);
  int newColumn = column.value_or(state_.cursorColumn);

  if (visibility) {
    if (*visibility > 1) RaiseError(kIllegalFunctionCall);
    state_.cursorVisible = *visibility == 1;
  }
  if (firstLine) {
    if (*firstLine > 31) RaiseError(kIllegalFunctionCall);
    state_.normalShape.firstLine = static_cast<std::uint8_t>(*firstLine);
    if (!lastLine) state_.normalShape.lastLine = static_cast<std::uint8_t>(*firstLine);
  }
  if (lastLine) {
    if (*lastLine > 31 || !firstLine) RaiseError(kIllegalFunctionCall);
    state_.normalShape.lastLine = static_cast<std::uint8_t>(*lastLine);
  }

  if (row) {
    // Row 25 of 25 lies below the window of rows 1 to 24 and can still be chosen.
    bool inWindow = newRow >= state_.windowTop && newRow <= state_.windowBottom;
    if (newRow < 1 || !(inWindow || newRow == state_.rows)) RaiseError(kIllegalFunctionCall);
  }
  if (column && (newColumn < 1 || newColumn > state_.columns)) RaiseError(kIllegalFunctionCall);

  state_.cursorRow = static_cast<std::uint8_t>(newRow);
  state_.cursorColumn = static_cast<std::uint8_t>(newColumn);
  MoveDisplayCursor();
  GiveShape();
}

std::int16_t Console::CursorRow() const {
  if (state_.cursorColumn <= state_.columns) return state_.cursorRow;
  // A wrap is pending: the row the next character goes to.
  if (state_.cursorRow >= state_.windowBottom) return state_.windowBottom;
  // With 80 columns, row 5 and column 81 are reported as row 6, column 1, while the record itself
  // keeps 81.
  return static_cast<std::int16_t>(state_.cursorRow + 1);
}

std::int16_t Console::CursorColumn(std::int16_t /*unused*/) const {
  return state_.cursorColumn > state_.columns ? 1 : state_.cursorColumn;
}

// ---- Text output ----

// Column 1 of the next row; on the window's bottom row and on the last row
// the window scrolls up instead.
void Console::NewLine() {
  if (state_.cursorRow >= state_.windowBottom) {
    ScrollWindow(1);
    state_.cursorRow = state_.windowBottom;
  } else {
    ++state_.cursorRow;
  }
  state_.cursorColumn = 1;
}

void Console::PutCharacter(std::uint8_t character) {
  bool pending = state_.cursorColumn > state_.columns;
  switch (character) {
    case 0x07:  // beep
      return;
    case 0x09:  // tab: blanks up to the next stop at column 9, 17, 25, ...
      // Writes at least one blank, so column 9 goes on to 17. From column 78 of 80 it writes three
      // and stops at 81, leaving the wrap pending.
      do PutCharacter(' ');
      while ((state_.cursorColumn - 1) % 8 != 0 && state_.cursorColumn <= state_.columns);
      return;
    case 0x0A:
    case 0x0D:
      // CR and LF each end the line, so a CR LF pair moves down two rows. A pending wrap adds no
      // row of its own, as NewLine resets the column.
      NewLine();
      return;
    case 0x0B:  // home
      state_.cursorRow = state_.windowTop;
      state_.cursorColumn = 1;
      return;
    case 0x0C:  // clear
      ClearWindowAndHome();
      return;
    case 0x1C:  // right
      // Unlike a printed character, this goes to the next row at once from the last column and
      // leaves no wrap pending.
      if (state_.cursorColumn < state_.columns)
        ++state_.cursorColumn;
      else
        NewLine();
      return;
    case 0x1D:  // left
      if (pending)
        state_.cursorColumn = state_.columns;
      else if (state_.cursorColumn > 1)
        --state_.cursorColumn;
      return;
    case 0x1E:  // up
      if (pending) state_.cursorColumn = state_.columns;
      if (state_.cursorRow > state_.windowTop) --state_.cursorRow;
      return;
    case 0x1F:  // down, never scrolling
      if (pending) state_.cursorColumn = state_.columns;
      if (state_.cursorRow < state_.windowBottom) ++state_.cursorRow;
      return;
    default:
      break;
  }
  // The wrap waits for the next printed character, so filling the window's bottom row does not
  // scroll it until more text comes.
  if (pending) NewLine();
  // writeCharacters is given no position, so the display's cursor must be in place first.
  MoveDisplayCursor();
  platform_.writeCharacters(state_.activePage, character, state_.printAttribute, 1);
  ++state_.cursorColumn;
}

void Console::PrintText(const TextValue& text, bool lineEnd) {
  // Redirected output returns before the set-up, so printing leaves the screen and the recorded
  // cursor alone.
  if (state_.outputRedirected) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.bytes().size() + 2);
    for (std::uint8_t c : text.bytes()) {
      // Each CR or LF becomes a full CR LF, so an A followed by CR and LF gives A and two line
      // ends.
      if (c == '\r' || c == '\n') {
        bytes.push_back('\r');
        bytes.push_back('\n');
      } else {
        bytes.push_back(c);
      }
    }
    if (lineEnd) {
      bytes.push_back('\r');
      bytes.push_back('\n');
    }
    platform_.writeHandle(1, bytes);
    return;
  }
  DeferredSetUp();
  for (std::uint8_t c : text.bytes()) PutCharacter(c);
  if (lineEnd) NewLine();
  // Home, left, up and down change only the record, so the display's cursor catches up here.
  MoveDisplayCursor();
}

}  // namespace zuvuza
