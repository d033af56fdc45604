// The day grids of whole sheets, and of their golden files, against a
// calendar computed apart from the program: std::chrono's Gregorian calendar,
// and the leap days that the program's every-fourth-year rule adds to it
// (29 February 1900, 2100, 1800, -100, ...) counted on their own. Between
// March 1900 and February 2100 the two calendars agree; before, the program's
// weekdays come earlier by a day for each such leap day crossed, after,
// later.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "whole_program.h"

namespace zuvuza {
namespace {

namespace chr = std::chrono;

using testing::CellsOf;
using testing::GoldenText;
using testing::RunYearSheet;
using testing::ScreenCells;
using testing::WholeRun;

// A 29 February under the every-fourth-year rule that the Gregorian calendar
// does not have.
bool ExtraLeapDay(int year) {
  return year % 4 == 0 && !chr::year(year).is_leap();
}

// Whether 29 February of `leapYear` comes before the first of month/year.
bool Before(int leapYear, int month, int year) {
  return leapYear < year || (leapYear == year && month >= 3);
}

// Days the program counts from 1 March 1900 to the first of month/year
// beyond the Gregorian ones (negative before 1900). Only century years can
// have an extra leap day.
int Drift(int month, int year) {
  int drift = 0;
  for (int century = -32700; century <= 32700; century += 100) {
    if (!ExtraLeapDay(century)) continue;
    drift +=
        static_cast<int>(Before(century, month, year)) - static_cast<int>(Before(century, 3, 1900));
  }
  return drift;
}

// The column (0 Sunday ... 6 Saturday) of the first day of the month.
int FirstColumn(int month, int year) {
  const chr::weekday gregorian{
      chr::sys_days{chr::year(year) / chr::month(static_cast<unsigned>(month)) / 1}};
  return ((static_cast<int>(gregorian.c_encoding()) + Drift(month, year)) % 7 + 7) % 7;
}

int Length(int month, int year) {
  const auto last = chr::year(year) / chr::month(static_cast<unsigned>(month)) / chr::last;
  return static_cast<int>(static_cast<unsigned>(last.day())) +
         (month == 2 && ExtraLeapDay(year) ? 1 : 0);
}

// The six week rows of a month window, 22 cells each from the column after
// the left border: the characters, and the attributes as two hex digits a
// cell (02h for a day's three cells, 07h, as the clear left it, elsewhere).
struct Grid {
  std::vector<std::string> characters;
  std::vector<std::string> attributes;
};

std::string Hex(int attribute) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", attribute);
  return digits;
}

Grid Expected(int month, int year) {
  std::vector<std::string> characters(6, std::string(22, ' '));
  std::vector<std::vector<int>> attributes(6, std::vector<int>(22, 0x07));
  const int first = FirstColumn(month, year);
  for (int day = 1; day <= Length(month, year); ++day) {
    const int place = first + day - 1;
    const int row = place / 7, column = 3 * (place % 7);
    std::string text = day < 10 ? "  " + std::to_string(day) : " " + std::to_string(day);
    characters[row].replace(column, 3, text);
    for (int i = 0; i < 3; ++i) attributes[row][column + i] = 0x02;
  }
  Grid grid{characters, {}};
  for (const auto& row : attributes) {
    std::string hex;
    for (int attribute : row) hex += Hex(attribute);
    grid.attributes.push_back(hex);
  }
  return grid;
}

Grid Shown(const ScreenCells& cells, int month) {
  const int top = 2 + 12 * ((month - 1) / 3), left = 4 + 24 * ((month - 1) % 3);
  Grid grid;
  for (int row = top + 5; row <= top + 10; ++row) {
    std::string characters, attributes;
    for (int column = left + 1; column <= left + 22; ++column) {
      const auto at = [&](const auto& table) { return table.at(row - 1).at(column - 1); };
      characters += at(cells.characters);
      attributes += Hex(at(cells.attributes));
    }
    grid.characters.push_back(characters);
    grid.attributes.push_back(attributes);
  }
  return grid;
}

std::string Lines(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows) text += "\n|" + row + "|";
  return text;
}

void ExpectGrids(const std::string& image, int year, const std::string& what) {
  const ScreenCells cells = CellsOf(image);
  ASSERT_EQ(cells.characters.size(), 50u) << what;
  ASSERT_EQ(cells.attributes.size(), 50u) << what;
  for (int month = 1; month <= 12; ++month) {
    const Grid want = Expected(month, year);
    const Grid got = Shown(cells, month);
    EXPECT_EQ(Lines(got.characters), Lines(want.characters))
        << what << ": the days of month " << month << " of " << year;
    EXPECT_EQ(Lines(got.attributes), Lines(want.attributes))
        << what << ": the attributes of the days of month " << month << " of " << year;
  }
}

struct SheetCase {
  const char* name;
  const char* tail;
  int year;
  const char* golden;  // the golden file of the sheet, if there is one
};

void PrintTo(const SheetCase& c, std::ostream* out) {
  *out << '"' << c.tail << "\" (year " << c.year << ")";
}

class DayGrids : public ::testing::TestWithParam<SheetCase> {};

TEST_P(DayGrids, AreTheIndependentCalendarsDays) {
  const SheetCase& c = GetParam();
  PcConfig config;
  config.commandTail = c.tail;
  config.date = DosDate{2026, 12, 22};
  config.keys = {{'a', 0x1E}};
  const WholeRun run = RunYearSheet(config);
  ASSERT_TRUE(run.waiting) << "the program never waited for a key";
  ExpectGrids(*run.waiting, c.year, "the sheet shown");
  if (c.golden != nullptr) {
    const auto golden = GoldenText(c.golden);
    ASSERT_TRUE(golden) << "no golden file " << c.golden;
    ExpectGrids(*golden, c.year, std::string("golden file ") + c.golden);
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, DayGrids,
                         ::testing::Values(SheetCase{"Year1993", "1993", 1993, "sheet_1993"},
                                           SheetCase{"Year1998", "1998", 1998, "sheet_1998"},
                                           SheetCase{"Year2000", "2000", 2000, "sheet_2000"},
                                           SheetCase{"YearOfTheDate", "", 2026, "sheet_2026"},
                                           SheetCase{"Negative", "-999", -999, "sheet_-999"},
                                           SheetCase{"Zero", "0000", 0, "sheet_0"},
                                           SheetCase{"Year12", "12.5", 12, "sheet_12"},
                                           // Century years with a 29 February the Gregorian
                                           // calendar lacks, and the drift on either side.
                                           SheetCase{"Year1900", "1900", 1900, nullptr},
                                           SheetCase{"Year1850", "1850", 1850, nullptr},
                                           SheetCase{"Year1750", "1750", 1750, nullptr},
                                           SheetCase{"Year2100", "2100", 2100, "sheet_2100"},
                                           SheetCase{"Year2101", "2101", 2101, nullptr},
                                           SheetCase{"Year32000", "32e3", 32000, "sheet_32000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The model itself, on days the calendar's own description names.
TEST(DayGridModel, KnownFirstDays) {
  EXPECT_EQ(FirstColumn(1, 1993), 5);  // a Friday
  EXPECT_EQ(FirstColumn(8, 1993), 0);  // a Sunday
  EXPECT_EQ(FirstColumn(1, 1900), 0);  // a Sunday, a day before the Gregorian Monday
  EXPECT_EQ(FirstColumn(2, 2100), 1);  // a Monday, as in the Gregorian calendar
  EXPECT_EQ(FirstColumn(1, 0), 5);     // a Friday
  EXPECT_EQ(FirstColumn(2, -1), 0);    // a Sunday
  EXPECT_EQ(Length(2, 1900), 29);
  EXPECT_EQ(Length(2, 2100), 29);
  EXPECT_EQ(Length(2, 1901), 28);
  EXPECT_EQ(Length(2, -4), 29);
  // 1 June 1850 and 1750: one and two days before their Gregorian weekdays.
  const auto gregorian = [](int year) {
    return static_cast<int>(
        chr::weekday{chr::sys_days{chr::year(year) / chr::June / 1}}.c_encoding());
  };
  EXPECT_EQ((gregorian(1850) - FirstColumn(6, 1850) + 7) % 7, 1);
  EXPECT_EQ((gregorian(1750) - FirstColumn(6, 1750) + 7) % 7, 2);
}

}  // namespace
}  // namespace zuvuza
