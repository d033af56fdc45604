#include "calendar/month_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/item_list.h"
#include "pc/emulated_pc.h"
#include "video/video.h"

namespace zuvuza {
namespace {

TEST(InverseAttr, SwapsForegroundAndBackgroundDroppingIntensityAndBlink) {
  const struct {
    std::int16_t attribute;
    std::int16_t inverse;
  } cases[] = {{0x02, 0x20}, {0x1E, 0x61}, {0x8F, 0x70}, {-1, 0x77},     {0x07, 0x70},
               {0x70, 0x07}, {0x00, 0x00}, {0x4A, 0x24}, {0x0112, 0x21}, {-0x7F00 + 0x35, 0x53}};
  for (const auto& c : cases) EXPECT_EQ(InverseAttr(c.attribute), c.inverse) << c.attribute;
}

// A PC that notes the value of a watched variable each time the cursor is
// read for a text write, which is once per write of the month window.
class WatchingPc : public EmulatedPc {
 public:
  WatchingPc() : EmulatedPc(PcConfig{}) {}
  CursorInfo cursorPosition(std::uint8_t page) override {
    if (watched != nullptr) seen.push_back(*watched);
    return EmulatedPc::cursorPosition(page);
  }
  const std::int16_t* watched = nullptr;
  std::vector<std::int16_t> seen;
};

constexpr int kRows = 50;
constexpr int kColumns = 80;
constexpr std::uint8_t kGreen = 0x02;

// What a window of one month must look like, built from the month's first
// weekday column (0 Sunday) and length as a calendar gives them.
struct Expected {
  std::vector<std::uint8_t> characters;  // 12 x 24, row by row
  std::vector<int> attributes;           // -1 where the cell keeps its attribute
  int at(int row, int column) const { return row * 24 + column; }
};

Expected Model(const std::string& name, int year, int firstColumn, int days, int frameAttr,
               int textAttr, int highlight = 0) {
  Expected e;
  e.characters.assign(12 * 24, ' ');
  const int frame = (frameAttr & 0xFF) == 0xFF ? -1 : frameAttr & 0xFF;
  e.attributes.assign(12 * 24, frame);
  for (int row = 0; row < 12; ++row) {
    const bool line = row == 0 || row == 2 || row == 4 || row == 11;
    for (int column = 1; column < 23; ++column) {
      if (line) e.characters[e.at(row, column)] = 0xCD;
    }
    std::uint8_t left = 0xBA, right = 0xBA;
    if (row == 0) left = 0xC9, right = 0xBB;
    if (row == 2 || row == 4) left = 0xCC, right = 0xB9;
    if (row == 11) left = 0xC8, right = 0xBC;
    e.characters[e.at(row, 0)] = left;
    e.characters[e.at(row, 23)] = right;
  }
  auto write = [&](int row, int column, const std::string& text, int attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      e.characters[e.at(row, column + static_cast<int>(i))] = static_cast<std::uint8_t>(text[i]);
      e.attributes[e.at(row, column + static_cast<int>(i))] = attribute;
    }
  };
  std::string padded = (name + "          ").substr(0, 10);
  write(1, 3, " " + padded + (year < 0 ? "" : " ") + std::to_string(year) + "    ", textAttr);
  write(3, 1, " Su Mo Tu We Th Fr Sa", textAttr);
  for (int day = 1; day <= days; ++day) {
    const int place = firstColumn + day - 1;
    const int row = 5 + place / 7;
    const int column = 1 + 3 * (place % 7);
    std::string number = day < 10 ? " " + std::to_string(day) : std::to_string(day);
    write(row, column, " ", textAttr);
    write(row, column + 1, number, day == highlight ? InverseAttr(textAttr) & 0xFF : textAttr);
  }
  return e;
}

class MonthWindowTest : public ::testing::Test {
 protected:
  MonthWindowTest()
      : console(pc), video(pc, pc), windows(console, video, items, [this](std::size_t cells) {
          ++allocations;
          EXPECT_EQ(cells, kCellBufferCells);
          return outOfMemory ? CellBuffer() : NewCellBuffer(cells);
        }) {
    console.SetTextSize(kColumns, kRows);
    // A different cell everywhere: control glyphs, which no window writes,
    // and attributes with the blink bit, which no test writes.
    auto memory = pc.videoMemory(kColourSegment);
    for (int i = 0; i < kRows * kColumns; ++i) {
      memory[2 * i] = static_cast<std::uint8_t>(1 + i % 31);
      memory[2 * i + 1] = static_cast<std::uint8_t>(0x80 | (i * 13 % 128));
    }
    console.PlaceCursor(30, 40, 1);
    before = Screen();
  }

  std::vector<std::uint8_t> Screen() {
    auto memory = pc.videoMemory(kColourSegment);
    return {memory.begin(), memory.begin() + kRows * kColumns * 2};
  }
  static std::uint8_t Character(const std::vector<std::uint8_t>& screen, int row, int column) {
    return screen[((row - 1) * kColumns + column - 1) * 2];
  }
  static std::uint8_t Attribute(const std::vector<std::uint8_t>& screen, int row, int column) {
    return screen[((row - 1) * kColumns + column - 1) * 2 + 1];
  }

  // Calls the routine with variables of its own and checks that it left
  // every variable but textAttr alone; gives the textAttr variable.
  std::int16_t Window(std::int16_t month, std::int16_t day, std::int16_t year, std::int16_t top,
                      std::int16_t left, std::int16_t show, std::int16_t frameAttr = KeepAttr,
                      std::int16_t textAttr = kGreen) {
    std::int16_t m = month, d = day, y = year, t = top, l = left, f = frameAttr, a = textAttr,
                 s = show;
    pc.watched = &a;
    pc.seen.clear();
    windows.MonthWindow(m, d, y, t, l, f, a, s);
    pc.watched = nullptr;
    EXPECT_EQ(m, month);
    EXPECT_EQ(d, day);
    EXPECT_EQ(y, year);
    EXPECT_EQ(t, top);
    EXPECT_EQ(l, left);
    EXPECT_EQ(f, frameAttr);
    EXPECT_EQ(s, show);
    return a;
  }

  // The cursor stands at the place it had before the call, hidden.
  void ExpectCursorBackHidden(int row, int column) {
    EXPECT_EQ(console.CursorRow(), row);
    EXPECT_EQ(console.CursorColumn(0), column);
    EXPECT_EQ(pc.cursor().row, row - 1);
    EXPECT_EQ(pc.cursor().column, column - 1);
    EXPECT_FALSE(pc.cursorShown());
  }

  // Compares the window at (top, left) with the model, and every cell
  // outside it with the screen before.
  void ExpectScreen(const Expected& e, int top, int left) {
    const auto now = Screen();
    int differences = 0;
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const bool inside = row >= top && row < top + 12 && column >= left && column < left + 24;
        int character = Character(before, row, column);
        int attribute = Attribute(before, row, column);
        if (inside) {
          const int at = e.at(row - top, column - left);
          character = e.characters[at];
          if (e.attributes[at] >= 0) attribute = e.attributes[at];
        }
        if (Character(now, row, column) != character || Attribute(now, row, column) != attribute) {
          if (++differences <= 10) {
            ADD_FAILURE() << "row " << row << " column " << column << ": want " << character << "/"
                          << attribute << " got " << int(Character(now, row, column)) << "/"
                          << int(Attribute(now, row, column));
          }
        }
      }
    }
    EXPECT_EQ(differences, 0);
  }

  WatchingPc pc;
  Console console;
  Video video;
  ItemList items;
  int allocations = 0;
  bool outOfMemory = false;
  MonthWindows windows;
  std::vector<std::uint8_t> before;
};

struct LayoutCase {
  const char* name;
  std::int16_t month;
  std::int16_t year;
  std::int16_t top;
  std::int16_t left;
  int firstColumn;  // weekday column of the first day, 0 Sunday
  int days;
  std::int16_t frameAttr = KeepAttr;
};

TEST_F(MonthWindowTest, DrawsTheMonthCellForCell) {
  const LayoutCase cases[] = {
      {"August", 8, 1993, 26, 28, 0, 31},     // Sunday start: no indent
      {"May", 5, 1993, 14, 28, 6, 31},        // Saturday start: six week rows
      {"February", 2, 1998, 2, 4, 0, 28},     // exactly four week rows
      {"January", 1, 1993, 2, 4, 5, 31},      // Friday start, six rows
      {"February", 2, 2000, 38, 52, 2, 29},   // leap day
      {"December", 12, 2100, 38, 57, 4, 31},  // up to the last column
      {"September", 9, -999, 1, 1, 1, 30},    // longest name, negative year
      {"March", 3, 1993, 20, 10, 1, 31, 0x4E},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.year));
    // Restore the fill, so that each window meets the same screen.
    auto memory = pc.videoMemory(kColourSegment);
    std::copy(before.begin(), before.end(), memory.begin());
    console.PlaceCursor(30, 40, 1);

    EXPECT_EQ(Window(c.month, 0, c.year, c.top, c.left, 4, c.frameAttr), kGreen);
    ExpectScreen(Model(c.name, c.year, c.firstColumn, c.days, c.frameAttr, kGreen), c.top, c.left);
    ExpectCursorBackHidden(30, 40);
    // One write for each frame row, the title, the header, the indent, and
    // each day's blank and number.
    EXPECT_EQ(pc.seen.size(), 12u + 2u + (c.firstColumn != 0 ? 1u : 0u) + 2u * c.days);
  }
}

TEST_F(MonthWindowTest, WeekRowsAsTheCalendarPlacesThem) {
  // May 1993: 18 blanks of indent, day 1 at L+19..L+21, day 2 opens row T+6.
  Window(5, 0, 1993, 14, 28, 1);
  const auto may = Screen();
  for (int column = 29; column <= 46; ++column) {
    EXPECT_EQ(Character(may, 19, column), ' ') << column;
    EXPECT_EQ(Attribute(may, 19, column), Attribute(before, 19, column)) << column;
  }
  EXPECT_EQ(Character(may, 19, 49), '1');
  EXPECT_EQ(Attribute(may, 19, 47), kGreen);
  EXPECT_EQ(Character(may, 20, 31), '2');
  EXPECT_EQ(Character(may, 24, 31), '0');  // 30 and 31 on row T+10
  EXPECT_EQ(Character(may, 24, 34), '1');

  // August 1993: day 1 at L+1..L+3 of row T+5.
  Window(8, 0, 1993, 26, 4, 1);
  const auto august = Screen();
  EXPECT_EQ(Character(august, 31, 5), ' ');
  EXPECT_EQ(Character(august, 31, 6), ' ');
  EXPECT_EQ(Character(august, 31, 7), '1');
  EXPECT_EQ(Attribute(august, 31, 5), kGreen);

  // February 1998 ends on row T+8; rows T+9 and T+10 stay frame blanks.
  Window(2, 0, 1998, 2, 52, 1);
  const auto february = Screen();
  EXPECT_EQ(Character(february, 10, 73), '8');
  for (int row = 11; row <= 12; ++row) {
    for (int column = 53; column <= 74; ++column) {
      EXPECT_EQ(Character(february, row, column), ' ');
      EXPECT_EQ(Attribute(february, row, column), Attribute(before, row, column));
    }
  }
}

struct HighlightCase {
  std::int16_t month;
  std::int16_t day;
  std::int16_t textAttr;
  int days;
  int firstColumn;
};

TEST_F(MonthWindowTest, HighlightsOnlyADayOfTheMonthAndGivesTheVariableBack) {
  const HighlightCase cases[] = {
      {1, 15, kGreen, 31, 5}, {1, 5, kGreen, 31, 5}, {1, 31, 0x1E, 31, 5},   {2, 28, kGreen, 28, 1},
      {2, 29, kGreen, 28, 1}, {2, 0, kGreen, 28, 1}, {2, -3, kGreen, 28, 1},
  };
  const char* names[] = {"", "January", "February"};
  for (const HighlightCase& c : cases) {
    SCOPED_TRACE("month " + std::to_string(c.month) + " day " + std::to_string(c.day));
    auto memory = pc.videoMemory(kColourSegment);
    std::copy(before.begin(), before.end(), memory.begin());
    console.PlaceCursor(30, 40, 1);

    EXPECT_EQ(Window(c.month, c.day, 1993, 14, 28, 1, KeepAttr, c.textAttr), c.textAttr);
    const bool inMonth = c.day >= 1 && c.day <= c.days;
    ExpectScreen(Model(names[c.month], 1993, c.firstColumn, c.days, KeepAttr, c.textAttr,
                       inMonth ? c.day : 0),
                 14, 28);
    // The variable held the highlight for exactly one write, the day's number.
    int highlighted = 0;
    for (std::int16_t value : pc.seen) {
      if (value != c.textAttr) {
        EXPECT_EQ(value, InverseAttr(c.textAttr));
        ++highlighted;
      }
    }
    EXPECT_EQ(highlighted, inMonth ? 1 : 0);
  }
}

TEST_F(MonthWindowTest, DayFifteenInInverseAttributeBetweenGreenCells) {
  EXPECT_EQ(Window(1, 15, 1993, 2, 4, 1), kGreen);
  // 1 January 1993 is a Friday, so the 15th is the third row's Friday.
  const auto now = Screen();
  const int row = 2 + 5 + 2, left = 4 + 1 + 3 * 5;
  EXPECT_EQ(Character(now, row, left), ' ');
  EXPECT_EQ(Attribute(now, row, left), 0x02);
  EXPECT_EQ(Character(now, row, left + 1), '1');
  EXPECT_EQ(Character(now, row, left + 2), '5');
  EXPECT_EQ(Attribute(now, row, left + 1), 0x20);
  EXPECT_EQ(Attribute(now, row, left + 2), 0x20);
  EXPECT_EQ(Attribute(now, row, left + 3), 0x02);  // the 16th's blank
}

TEST_F(MonthWindowTest, ShowThenHideGivesBackEveryCellAndTheCursor) {
  Window(5, 10, 1993, 14, 28, 4);
  ExpectCursorBackHidden(30, 40);
  EXPECT_NE(Screen(), before);
  EXPECT_NE(windows.cellBuffer(), nullptr);

  console.PlaceCursor(7, 9, 1);
  Window(5, 10, 1993, 14, 28, 0);
  EXPECT_EQ(Screen(), before);
  ExpectCursorBackHidden(7, 9);
  EXPECT_TRUE(pc.seen.empty()) << "a hide writes no text";
  EXPECT_EQ(windows.cellBuffer(), nullptr);
  EXPECT_EQ(allocations, 1);
}

TEST_F(MonthWindowTest, OnlyTheWindowShownLastCanBeHidden) {
  Window(1, 0, 1993, 2, 4, 1);
  const auto afterA = Screen();
  Window(6, 0, 1993, 8, 16, 1);  // over part of the first window
  EXPECT_NE(Screen(), afterA);
  EXPECT_EQ(allocations, 2);

  Window(6, 0, 1993, 8, 16, 0);
  EXPECT_EQ(Screen(), afterA);

  // No buffer left: a further hide touches neither the screen nor the cursor.
  console.PlaceCursor(45, 70, 1);
  Window(1, 0, 1993, 2, 4, 0);
  EXPECT_EQ(Screen(), afterA);
  EXPECT_EQ(console.CursorRow(), 45);
  EXPECT_EQ(console.CursorColumn(0), 70);
  EXPECT_TRUE(pc.cursorShown());
  EXPECT_EQ(allocations, 2);
}

TEST_F(MonthWindowTest, HideBeforeAnyShowIsIgnored) {
  Window(3, 0, 1993, 2, 4, 0);
  EXPECT_EQ(Screen(), before);
  EXPECT_TRUE(pc.cursorShown());
  EXPECT_EQ(allocations, 0);
}

TEST_F(MonthWindowTest, NoMemoryForTheBufferIsErrorSevenBeforeAnythingIsSavedOrDrawn) {
  Window(1, 0, 1993, 2, 4, 1);
  const auto drawn = Screen();
  console.PlaceCursor(30, 40, 1);
  outOfMemory = true;
  try {
    Window(2, 0, 1993, 2, 28, 1);
    ADD_FAILURE() << "the show went on without a buffer";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kOutOfMemory);
  }
  EXPECT_EQ(Screen(), drawn);
  EXPECT_EQ(console.CursorRow(), 30);
  EXPECT_TRUE(pc.cursorShown());
  EXPECT_TRUE(pc.seen.empty());
  // The earlier buffer was given up for the new one, so nothing can be hidden.
  EXPECT_EQ(windows.cellBuffer(), nullptr);
  outOfMemory = false;
  Window(1, 0, 1993, 2, 4, 0);
  EXPECT_EQ(Screen(), drawn);
}

}  // namespace
}  // namespace zuvuza
