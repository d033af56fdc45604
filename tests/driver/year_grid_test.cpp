#include "driver/year_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/text_value.h"
#include "pc/emulated_pc.h"

namespace zuvuza {
namespace {

// The grid drawn on a cleared 80 x 50 screen, the cursor left after the
// date on row 1 as the driver leaves it.
class YearGridTest : public ::testing::Test {
 protected:
  YearGridTest() : pc(PcConfig{}), console(pc) {
    console.SetTextSize(80, 50);
    console.ClearScreen();
    console.PlaceCursor(1, 35);
    console.PrintText(TextValue("12-22-2026"), false);
  }

  void Draw(std::int16_t year) {
    std::int16_t shared = year;
    YearGrid(console, shared);
    EXPECT_EQ(shared, year);
  }
  // 1-based row and column.
  char Character(int row, int column) const {
    return static_cast<char>(pc.character(row - 1, column - 1));
  }
  int Attribute(int row, int column) const { return pc.attribute(row - 1, column - 1); }
  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += Character(row, column + i);
    return text;
  }

  EmulatedPc pc;
  Console console;
};

static int Top(int month) {
  return 2 + 12 * ((month - 1) / 3);
}
static int Left(int month) {
  return 4 + 24 * ((month - 1) % 3);
}

class YearGridYears : public YearGridTest, public ::testing::WithParamInterface<int> {};

TEST_P(YearGridYears, TwelveWindowsOfTheYearInFourRowsOfThree) {
  const auto year = static_cast<std::int16_t>(GetParam());
  Draw(year);
  // The cursor is back after the date, hidden.
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(0), 45);
  EXPECT_FALSE(pc.cursorShown());

  const std::string yearText = (year < 0 ? "" : " ") + std::to_string(year);
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    const int top = Top(month), left = Left(month);
    // Frame corners in the attribute the clear left.
    EXPECT_EQ(pc.character(top - 1, left - 1), 0xC9);
    EXPECT_EQ(pc.character(top - 1, left + 22), 0xBB);
    EXPECT_EQ(pc.character(top + 10, left - 1), 0xC8);
    EXPECT_EQ(pc.character(top + 10, left + 22), 0xBC);
    EXPECT_EQ(Attribute(top, left), 0x07);
    EXPECT_EQ(Attribute(top + 11, left + 23), 0x07);
    // Every window shows the same year, in green.
    EXPECT_EQ(Text(top + 1, left + 14, static_cast<int>(yearText.size())), yearText);
    EXPECT_EQ(Attribute(top + 1, left + 14), 0x02);
    EXPECT_EQ(Text(top + 3, left + 1, 21), " Su Mo Tu We Th Fr Sa");
  }

  // Outside the windows the screen is as the clear left it.
  for (int row = 2; row <= 49; ++row) {
    for (int column : {1, 2, 3, 76, 77, 78, 79, 80}) {
      EXPECT_EQ(Character(row, column), ' ') << row << "," << column;
      EXPECT_EQ(Attribute(row, column), 0x07) << row << "," << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Years, YearGridYears,
                         ::testing::Values(1993, 1998, 2000, 2100, 0, -999, 32000),
                         [](const auto& info) {
                           const int year = info.param;
                           return (year < 0 ? "YearMinus" : "Year") +
                                  std::to_string(year < 0 ? -year : year);
                         });

TEST_F(YearGridTest, DaysOf1993WhereTheWeekdaysPutThem) {
  Draw(1993);
  // 1 January 1993 is a Friday: L+16 to L+18 of row T+5.
  EXPECT_EQ(Text(7, 20, 3), "  1");
  EXPECT_EQ(Attribute(7, 20), 0x02);
  EXPECT_EQ(Attribute(7, 22), 0x02);
  EXPECT_EQ(Attribute(7, 19), 0x07);  // the indent keeps the clear's attribute
  // 31 January, a Sunday, opens row T+10.
  EXPECT_EQ(Text(12, 5, 3), " 31");
  // 1 August 1993 is a Sunday: L+1 to L+3 of row T+5 of the window at (26, 28).
  EXPECT_EQ(Text(31, 29, 3), "  1");
  // 31 December 1993 is a Friday, on row T+9 of the window at (38, 52).
  EXPECT_EQ(Text(47, 68, 3), " 31");
  EXPECT_EQ(Text(47, 71, 3), "   ");
  EXPECT_EQ(Attribute(47, 71), 0x07);
}

TEST_F(YearGridTest, FiveDigitYearsCoverTheRightBorderOfTheTitleRow) {
  Draw(32000);
  for (int month = 1; month <= 12; ++month) {
    const int row = Top(month) + 1, right = Left(month) + 23;
    EXPECT_EQ(Character(row, right), ' ') << month;
    EXPECT_EQ(Attribute(row, right), 0x02) << month;
    // The rows below keep their border.
    EXPECT_EQ(pc.character(row, right - 1), 0xB9) << month;
  }
}

}  // namespace
}  // namespace zuvuza
