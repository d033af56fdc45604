/*
 * Checks what printed text does to the screen, the cursor and redirected output on an emulated PC.
 * The fifty-row tests give each row a letter first, so a scroll shows as letters moving up. The
 * last two tests run a whole program from the start screen, once printing to it and once with
 * output redirected. Console positions count from 1, the PC's from 0.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console_screen_fixture.h"
#include "pc/emulated_pc.h"

namespace zuvuza {
namespace {

using testing::FillRow;
using testing::RowBlank07;
using testing::RowTrimmed;

constexpr std::string_view kUsage = "The Format should be (zuvuza 1993).";

// The size is set before the rows are filled, because changing it blanks the screen. Neighbouring
// rows get different letters: row 1 is B, row 2 is C, and row 27 is B again. FillRow writes
// attribute 02h, so a row that was blanked afterwards can be told apart by its 07h.
class PrintOnFiftyRows : public ::testing::Test {
 protected:
  PrintOnFiftyRows() : console_(pc_) {
    console_.SetTextSize(80, 50);
    for (int row = 1; row <= 50; ++row) FillRow(pc_, row, static_cast<char>('A' + row % 26));
  }
  char Mark(int row) const { return static_cast<char>('A' + row % 26); }
  EmulatedPc pc_{PcConfig{}};
  Console console_;
};

TEST_F(PrintOnFiftyRows, TextEndingInTheLastColumnLeavesAWrapPending) {
  console_.PlaceCursor(10, 71);
  // Ten characters from column 71 fill columns 71 to 80. The cursor then reports row 11, column 1,
  // though nothing has been written there yet.
  console_.PrintText(TextValue("0123456789"), false);
  EXPECT_EQ(console_.CursorColumn(0), 1);
  EXPECT_EQ(console_.CursorRow(), 11);
  EXPECT_EQ(pc_.character(9, 79), '9');
  EXPECT_EQ(pc_.attribute(9, 79), 0x07);
  EXPECT_EQ(pc_.character(0, 0), Mark(1));  // nothing scrolled
  EXPECT_EQ(pc_.character(10, 0), Mark(11));
  console_.PrintText(TextValue("x"), false);
  EXPECT_EQ(pc_.character(10, 0), 'x');
  EXPECT_EQ(console_.CursorRow(), 11);
  EXPECT_EQ(console_.CursorColumn(), 2);

  // A line end after a full row moves down one row only.
  console_.PlaceCursor(20, 80);
  // The pending wrap and the line end count as one move: the cursor goes from row 20 to 21, not
  // 22.
  console_.PrintText(TextValue("y"), true);
  EXPECT_EQ(console_.CursorRow(), 21);
  EXPECT_EQ(console_.CursorColumn(), 1);

  // On the window's bottom row the pending wrap stays on that row, and the
  // next character scrolls.
  console_.PlaceCursor(49, 80);
  console_.PrintText(TextValue("z"), false);
  EXPECT_EQ(console_.CursorRow(), 49);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(pc_.character(0, 0), Mark(1));
  // The postponed scroll happens now. The row holding z moves from index 48 to 47, w starts the
  // emptied row, and the top row shows what was row 2.
  console_.PrintText(TextValue("w"), false);
  EXPECT_EQ(pc_.character(47, 79), 'z');
  EXPECT_EQ(pc_.character(48, 0), 'w');
  EXPECT_EQ(pc_.character(0, 0), Mark(2));
}

// On 50 rows the window that scrolls is rows 1 to 49. Row 50 can be printed on, but a line end
// there scrolls the window, leaves row 50 as it is and puts the cursor on row 49.
TEST_F(PrintOnFiftyRows, LineEndOnTheLastRowScrollsTheWindowOnly) {
  console_.PlaceCursor(50, 19);
  console_.PrintText(TextValue("banner"), true);
  for (int row = 1; row <= 48; ++row) EXPECT_EQ(pc_.character(row - 1, 0), Mark(row + 1)) << row;
  EXPECT_TRUE(RowBlank07(pc_, 49));
  // The text starts at column 19, index 18, and has 6 characters, so 80 - 18 - 6 = 56 of the row's
  // letters remain.
  EXPECT_EQ(RowTrimmed(pc_, 50).substr(18), "banner" + std::string(56, Mark(50)));
  EXPECT_EQ(console_.CursorRow(), 49);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(pc_.cursor().row, 48);
  EXPECT_EQ(pc_.cursor().column, 0);
}

// Unlike a scroll, clearing also reaches row 50. It moves the cursor home but keeps it visible.
TEST_F(PrintOnFiftyRows, ClearScreenBlanksAllRows) {
  console_.PlaceCursor(50, 19, 1);
  console_.ClearScreen();
  for (int row = 1; row <= 50; ++row) EXPECT_TRUE(RowBlank07(pc_, row)) << row;
  EXPECT_EQ(console_.CursorRow(), 1);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(pc_.cursor().row, 0);
  EXPECT_TRUE(console_.state().cursorVisible);
}

TEST_F(PrintOnFiftyRows, ControlCharacters) {
  console_.ClearScreen();
  // Tabs go to the next multiple of 8: a at index 0, b at 8, c at 16, which leaves the cursor at
  // index 17, column 18.
  console_.PrintText(TextValue("a\tb\tc\a"), false);
  EXPECT_EQ(pc_.character(0, 0), 'a');
  EXPECT_EQ(pc_.character(0, 8), 'b');
  EXPECT_EQ(pc_.character(0, 16), 'c');
  EXPECT_EQ(console_.CursorColumn(), 18);  // the beep moved nothing
  // From row 0, index 17: two down, one right and two left give row 2, index 16, for d. That moves
  // on to 17, and one up puts e in row 1. The literal is split because d and e are hexadecimal
  // digits and would be read as part of the escape before them.
  console_.PrintText(TextValue("\x1F\x1F\x1C\x1D\x1D"
                               "d\x1E"
                               "e"),
                     false);
  EXPECT_EQ(pc_.character(2, 16), 'd');
  EXPECT_EQ(pc_.character(1, 17), 'e');
  // 0Bh goes home without clearing. A lone CR and a lone LF each move to the start of the next
  // row.
  console_.PrintText(TextValue("\x0B"
                               "f\r"
                               "g\n"
                               "h"),
                     false);
  EXPECT_EQ(pc_.character(0, 0), 'f');
  EXPECT_EQ(pc_.character(1, 0), 'g');
  EXPECT_EQ(pc_.character(2, 0), 'h');
  console_.PrintText(TextValue("\x0C"), false);
  for (int row = 1; row <= 50; ++row) EXPECT_TRUE(RowBlank07(pc_, row)) << row;
  EXPECT_EQ(console_.CursorRow(), 1);
  EXPECT_EQ(console_.CursorColumn(), 1);
}

TEST(PrintText, UsageMessageFromTheLastRowOfTheStartScreen) {
  PcConfig config;
  config.cursorRow = 24;
  config.cursorColumn = 0;
  EmulatedPc pc(config);
  // FillRow puts the cursor back, so the console still finds it on row index 24. The letters run
  // from b in row 1 to z in row 25.
  for (int row = 1; row <= 25; ++row) FillRow(pc, row, static_cast<char>('a' + row));
  int status = runProgram(pc, [&](Console& console) {
    console.PrintText(TextValue(kUsage), true);
    console.EndProgram();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pc.showsStartScreen());
  for (int row = 1; row <= 22; ++row)
    EXPECT_EQ(pc.character(row - 1, 0), 'a' + row + 2) << row;  // scrolled twice
  EXPECT_EQ(RowTrimmed(pc, 23), kUsage);
  EXPECT_TRUE(RowBlank07(pc, 24));
  EXPECT_EQ(RowTrimmed(pc, 25), std::string(80, 'a' + 25));  // untouched
  EXPECT_EQ(pc.cursor().row, 23);
  EXPECT_EQ(pc.cursor().column, 0);
  EXPECT_EQ(pc.cursor().firstLine, config.cursorFirstLine);
  EXPECT_EQ(pc.cursor().lastLine, config.cursorLastLine);
}

TEST(PrintText, RedirectedOutputLeavesTheScreenAlone) {
  PcConfig config;
  config.outputRedirected = true;
  config.cursorRow = 24;
  EmulatedPc pc(config);
  int status = runProgram(pc, [&](Console& console) {
    console.PrintText(TextValue(kUsage), true);
    console.PrintText(TextValue("a\rb\nc"), false);
    EXPECT_EQ(console.CursorRow(), 24);
    EXPECT_FALSE(console.state().screenUsed);
  });
  EXPECT_EQ(status, 0);
  // On its way to the file a lone CR or a lone LF becomes CR LF.
  EXPECT_EQ(pc.capturedOutput(), std::string(kUsage) + "\r\na\r\nb\r\nc");
  EXPECT_TRUE(pc.showsStartScreen());
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowBlank07(pc, row)) << row;
  // The PC's cursor is still on its 25th row, although the console counts itself on row 24.
  EXPECT_EQ(pc.cursor().row, 24);
}

}  // namespace
}  // namespace zuvuza
