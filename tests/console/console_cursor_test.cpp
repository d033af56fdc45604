/*
 * Checks how the console's text cursor is placed and how far it stays in step with the display's
 * own cursor, on an emulated PC. Console rows and columns count from 1 and the PC's from 0, so
 * matching checks differ by one. The fixture tests work on an 80 by 50 screen; the start tests
 * build their own PC, because they look at what the console takes over from the display it finds.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "pc/emulated_pc.h"
#include "support/error_of.h"

namespace zuvuza {
namespace {

using testing::ErrorOf;

// pc_ must stay declared before console_: members are built in that order, and the console is
// given the PC in its constructor.
class PlaceCursorTest : public ::testing::Test {
 protected:
  PlaceCursorTest() : console_(pc_) { console_.SetTextSize(80, 50); }
  EmulatedPc pc_{PcConfig{}};
  Console console_;
};

TEST_F(PlaceCursorTest, AcceptedAndRefusedValues) {
  struct Case {
    OptionalArgument row, column, visibility, first, last;
    bool accepted;
  };
  const Case cases[] = {
      {50, 19, kOmitted, kOmitted, kOmitted, true},
      {49, 80, 1, 0, 31, true},
      {1, 1, 0, 12, kOmitted, true},
      {51, 1, kOmitted, kOmitted, kOmitted, false},
      {0, 1, kOmitted, kOmitted, kOmitted, false},
      {1, 0, kOmitted, kOmitted, kOmitted, false},
      {1, 81, kOmitted, kOmitted, kOmitted, false},
      {1, 1, 2, kOmitted, kOmitted, false},
      {-1, kOmitted, kOmitted, kOmitted, kOmitted, false},
      {kOmitted, -1, kOmitted, kOmitted, kOmitted, false},
      {kOmitted, kOmitted, -1, kOmitted, kOmitted, false},
      {kOmitted, kOmitted, kOmitted, -1, kOmitted, false},
      {kOmitted, kOmitted, kOmitted, 0, -1, false},
      {256, kOmitted, kOmitted, kOmitted, kOmitted, false},
      {kOmitted, 256, kOmitted, kOmitted, kOmitted, false},
      {kOmitted, kOmitted, 256, kOmitted, kOmitted, false},
      {kOmitted, kOmitted, kOmitted, 32, kOmitted, false},
      {kOmitted, kOmitted, kOmitted, 3, 32, false},
      {kOmitted, kOmitted, kOmitted, kOmitted, 7, false},  // a last line alone
  };
  // One console serves all the cases, so each starts from the cursor the last accepted one left.
  for (const Case& c : cases) {
    // An omitted argument shows as -99 in the trace, a value no case uses.
    SCOPED_TRACE(::testing::Message() << c.row.value_or(-99) << " " << c.column.value_or(-99) << " "
                                      << c.visibility.value_or(-99) << " " << c.first.value_or(-99)
                                      << " " << c.last.value_or(-99));
    auto error =
        ErrorOf([&] { console_.PlaceCursor(c.row, c.column, c.visibility, c.first, c.last); });
    // An accepted case must give both row and column, since the checks below dereference them.
    if (c.accepted) {
      EXPECT_FALSE(error.has_value());
      EXPECT_EQ(console_.CursorRow(), *c.row);
      EXPECT_EQ(console_.CursorColumn(0), *c.column);
      EXPECT_EQ(pc_.cursor().row, *c.row - 1);
      EXPECT_EQ(pc_.cursor().column, *c.column - 1);
    } else {
      EXPECT_EQ(error, std::optional<int>(kIllegalFunctionCall));
    }
  }
}

// PlaceCursor stores visibility and shape first and checks the row afterwards, so a refused call
// still changes the console's state. That stored shape reaches the display only with the next call
// that succeeds.
TEST_F(PlaceCursorTest, VisibilityAndShapeRecordedBeforeTheRowIsChecked) {
  console_.PlaceCursor(10, 20);
  // The cursor has to start hidden, or finding it visible after the refused call would prove
  // nothing.
  ASSERT_FALSE(console_.state().cursorVisible);
  // Row 51 is one past the 50-row screen; the other arguments are valid.
  auto error = ErrorOf([&] { console_.PlaceCursor(51, 5, 1, 3, 5); });
  EXPECT_EQ(error, std::optional<int>(kIllegalFunctionCall));
  EXPECT_TRUE(console_.state().cursorVisible);
  EXPECT_EQ(console_.state().normalShape, (CursorShape{3, 5}));
  EXPECT_EQ(console_.CursorRow(), 10);  // the place did not change
  EXPECT_EQ(console_.CursorColumn(), 20);
  EXPECT_FALSE(pc_.cursorShown());  // nor the display's shape

  console_.PlaceCursor(kOmitted, 30);  // the row stays; the shape is given now
  // Row 10 was kept from the first call, not 51 from the refused one: 10 - 1 = 9.
  EXPECT_EQ(pc_.cursor().row, 9);
  EXPECT_EQ(pc_.cursor().column, 29);
  EXPECT_TRUE(pc_.cursorShown());
  EXPECT_EQ(pc_.cursor().firstLine, 3);
  EXPECT_EQ(pc_.cursor().lastLine, 5);

  console_.PlaceCursor(12);  // the column stays
  EXPECT_EQ(console_.CursorRow(), 12);
  EXPECT_EQ(console_.CursorColumn(), 30);

  // Hidden, the display's cursor is still placed where asked.
  console_.PlaceCursor(20, 40, 0);
  EXPECT_FALSE(pc_.cursorShown());
  EXPECT_EQ(pc_.cursor().row, 19);
  EXPECT_EQ(pc_.cursor().column, 39);
  EXPECT_EQ(pc_.cursor().firstLine, kHiddenShape.firstLine);

  console_.PlaceCursor(kOmitted, kOmitted, 1, 9);  // a first line alone sets both
  EXPECT_EQ(console_.state().normalShape, (CursorShape{9, 9}));
}

TEST(ConsoleStart, CursorTakenFromTheDisplay) {
  PcConfig config;
  config.cursorRow = 7;
  config.cursorColumn = 12;
  EmulatedPc pc(config);
  Console console(pc);
  EXPECT_EQ(console.CursorRow(), 8);
  EXPECT_EQ(console.CursorColumn(), 13);
  EXPECT_FALSE(console.state().startedOnLastRow);
  EXPECT_FALSE(console.state().cursorVisible);
  EXPECT_EQ(console.state().normalShape, (CursorShape{7, 7}));
  EXPECT_FALSE(console.state().screenUsed);
  EXPECT_TRUE(pc.cursorShown());  // the display keeps its own cursor for now

  // Row index 24 is the 25th row, below the window that scrolls. The console starts on row 24
  // instead and keeps the difference in startedOnLastRow.
  config.cursorRow = 24;
  EmulatedPc onLastRow(config);
  Console fromLastRow(onLastRow);
  EXPECT_EQ(fromLastRow.CursorRow(), 24);
  EXPECT_EQ(fromLastRow.CursorColumn(), 13);
  EXPECT_TRUE(fromLastRow.state().startedOnLastRow);
}

TEST(ConsoleStart, AModeThatIsNotTextIsReplacedAtTheFirstScreenOperation) {
  PcConfig config;
  config.startMode = 0x12;
  config.startRows = 30;
  config.cursorRow = 5;
  EmulatedPc pc(config);
  // The run goes through runProgram because the start mode is put back when the run ends. Until
  // ClearScreen the new mode is only noted in modeToSet: the console already counts 25 rows and a
  // cursor on row 1, while the PC is still in mode 12h.
  int status = runProgram(pc, [&](Console& console) {
    EXPECT_EQ(console.state().modeToSet, std::optional<std::uint8_t>(3));
    EXPECT_EQ(console.state().rows, 25);
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(pc.mode(), 0x12);
    console.ClearScreen();
    EXPECT_EQ(pc.mode(), 3);
    EXPECT_EQ(pc.rows(), 25);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc.mode(), 0x12);  // the start mode back
}

}  // namespace
}  // namespace zuvuza
