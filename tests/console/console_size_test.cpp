/*
 * Checks which text sizes the console accepts on which display, what it asks of the PC to set
 * them, and how the start size comes back when the run ends. An accepted size blanks the screen
 * and homes the cursor; a refused one raises an illegal function call and leaves the size alone.
 * Tests with a bare Console catch that error themselves, while those using runProgram see it as an
 * error stop on the screen.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console_screen_fixture.h"
#include "pc/emulated_pc.h"
#include "pc/memory_files.h"
#include "pc/scripted_keyboard.h"
#include "support/recording_platform.h"

namespace zuvuza {
namespace {

using testing::RowBlank07;
using testing::RowTrimmed;

TEST(SetTextSize, EightyByFiftyOnAVga) {
  testing::RecordingPlatform pc{PcConfig{}};
  int status = runProgram(pc, [&](Console& console) {
    // Drops the calls made while the console was starting, so that the first one left was caused
    // by SetTextSize.
    pc.calls().clear();
    console.SetTextSize(80, 50);
    EXPECT_EQ(pc.rows(), 50);
    EXPECT_EQ(pc.columns(), 80);
    for (int row = 1; row <= 50; ++row) EXPECT_TRUE(RowBlank07(pc, row)) << row;
    EXPECT_FALSE(pc.cursorShown());
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(console.CursorColumn(0), 1);
    EXPECT_EQ(pc.cursor().row, 0);
    EXPECT_EQ(pc.cursor().column, 0);
    // The last row is kept out of the window that scrolls.
    EXPECT_EQ(console.state().windowBottom, 49);
    EXPECT_EQ(console.state().activePage, 0);
  });
  EXPECT_EQ(status, 0);

  // The deferred set-up, then the mode set in the VGA's order.
  std::vector<std::string> modeCalls;
  // Only the calls whose order matters are picked out; others may come between them.
  for (const std::string& call : pc.calls()) {
    if (call.starts_with("setPaletteLoading") || call.starts_with("selectScanLines") ||
        call.starts_with("setMode") || call.starts_with("loadFont8x8") ||
        call.starts_with("setCursorShape"))
      modeCalls.push_back(call);
  }
  ASSERT_GE(pc.calls().size(), 2u);
  EXPECT_EQ(pc.calls()[0], "selectPage 0");
  EXPECT_EQ(pc.calls()[1], "setPalette");
  // Stops here if there are too few calls, because resize would otherwise fill the list up with
  // empty strings.
  ASSERT_GE(modeCalls.size(), 6u);
  modeCalls.resize(6);  // what follows belongs to the end of the run
  // A VGA applies the chosen scan lines at the next mode set, and the mode set loads its own font.
  // The choice therefore comes before setMode and the 8x8 font after it. The two setPaletteLoading
  // calls enclose the whole sequence.
  EXPECT_EQ(modeCalls, (std::vector<std::string>{"setPaletteLoading 1", "selectScanLines 2",
                                                 "setMode 3", "loadFont8x8", "setCursorShape 39 7",
                                                 "setPaletteLoading 0"}));
}

TEST(SetTextSize, SameSizeDoesNothing) {
  PcConfig config;
  config.startRows = 50;
  EmulatedPc pc(config);
  // Serves as a marker: a mode set would blank this row.
  testing::FillRow(pc, 3, 'x');
  int status = runProgram(pc, [&](Console& console) {
    EXPECT_EQ(console.state().rows, 50);
    console.SetTextSize(80, 50);
    // -1 keeps a dimension as it is, so this asks for no change at all.
    console.SetTextSize(-1, -1);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pc.showsStartScreen());  // no mode set
  EXPECT_EQ(RowTrimmed(pc, 3), std::string(80, 'x'));
}

TEST(SetTextSize, RefusedSizesAndValues) {
  EmulatedPc pc{PcConfig{}};
  Console console(pc);
  // Only -1 means keep: -2, -5 and 0 are refused. One bad dimension is enough, as in 81 by 50,
  // where the rows alone would be fine.
  for (auto [columns, rows] : {std::pair<int, int>{80, 49},
                               {80, 26},
                               {60, 25},
                               {81, 50},
                               {256, 25},
                               {80, -2},
                               {-5, 50},
                               {0, 0}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    try {
      console.SetTextSize(static_cast<std::int16_t>(columns), static_cast<std::int16_t>(rows));
      // Reached only if nothing was thrown. It records the failure and lets the remaining sizes
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, kIllegalFunctionCall);
    }
    EXPECT_EQ(console.state().rows, 25);
  }
  // The columns stay at 80 here. The next call then changes to 40 columns and keeps the 43 rows
  // just set.
  console.SetTextSize(-1, 43);
  EXPECT_EQ(pc.rows(), 43);
  console.SetTextSize(40, -1);
  EXPECT_EQ(pc.columns(), 40);
  EXPECT_EQ(pc.mode(), 1);
  EXPECT_EQ(pc.rows(), 43);
}

struct RefusingDisplay {
  const char* name;
  Adapter adapter;
  MonitorKind monitorKind;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// RefusingDisplay. Without it a failing case would be shown as raw bytes.
void PrintTo(const RefusingDisplay& c, std::ostream* out) {
  *out << c.name;
}

class FiftyRowsRefused : public ::testing::TestWithParam<RefusingDisplay> {};

// Each display here refuses 50 rows before anything on it has changed, so the error text appears
// on the start screen. It begins and ends with a line break: row 1 stays blank, the message is on
// row 2 and the prompt on row 4.
TEST_P(FiftyRowsRefused, ErrorStopWithTheDisplayUnchanged) {
  PcConfig config;
  config.adapter = GetParam().adapter;
  config.monitorKind = GetParam().monitorKind;
  // Answers the prompt that the error stop shows.
  config.keys = {{' ', 0x39}};
  EmulatedPc pc(config);
  // Read from the PC, because the start mode depends on the adapter and monitor.
  std::uint8_t mode = pc.mode();
  bool reachedAfter = false;
  int status = runProgram(pc, [&](Console& console) {
    console.SetTextSize(80, 50);
    reachedAfter = true;
  });
  EXPECT_EQ(status, 255);
  // The error leaves the body at once; the statement after SetTextSize does not run.
  EXPECT_FALSE(reachedAfter);
  EXPECT_TRUE(pc.showsStartScreen());
  EXPECT_EQ(pc.mode(), mode);
  EXPECT_EQ(pc.rows(), 25);
  EXPECT_EQ(RowTrimmed(pc, 1), "");
  EXPECT_TRUE(testing::IsErrorLine(RowTrimmed(pc, 2), "Illegal function call"))
      << RowTrimmed(pc, 2);
  EXPECT_EQ(RowTrimmed(pc, 3), "");
  EXPECT_EQ(RowTrimmed(pc, 4), "Press any key to return to system");
  EXPECT_EQ(pc.cursor().row, 4);  // after the last CR LF
  EXPECT_EQ(pc.cursor().column, 0);
}

// The last argument names each case after its display. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Displays, FiftyRowsRefused,
    ::testing::Values(RefusingDisplay{"Ega350", Adapter::Ega, MonitorKind::Colour350},
                      RefusingDisplay{"Ega200", Adapter::Ega, MonitorKind::Colour200},
                      RefusingDisplay{"EgaMono", Adapter::Ega, MonitorKind::Monochrome},
                      RefusingDisplay{"Cga", Adapter::Cga, MonitorKind::Colour200},
                      RefusingDisplay{"Mda", Adapter::Mda, MonitorKind::Monochrome},
                      RefusingDisplay{"Hercules", Adapter::Hercules, MonitorKind::Monochrome},
                      RefusingDisplay{"Mcga", Adapter::Mcga, MonitorKind::AnalogColour}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayFoundAtStart, IsTheAdapterAndMonitorOfThePcAndDecidesFortyThreeRows) {
  // The adapter and monitor the console finds are the ones the PC has.
  struct Case {
    Adapter adapter;
    MonitorKind monitorKind;
    // Holds true or false as an int, hence the comparison with 0 below.
    int rows43;  // 43 rows accepted
  };
  // A VGA takes 43 rows with either analog monitor. On an EGA the monitor decides: 350-line colour
  // and monochrome take them, 200-line colour does not. The other adapters refuse.
  const Case cases[] = {
      {Adapter::Vga, MonitorKind::AnalogColour, true},
      {Adapter::Vga, MonitorKind::AnalogMono, true},
      {Adapter::Mcga, MonitorKind::AnalogColour, false},
      {Adapter::Mcga, MonitorKind::AnalogMono, false},
      {Adapter::Ega, MonitorKind::Colour350, true},
      {Adapter::Ega, MonitorKind::Colour200, false},
      {Adapter::Ega, MonitorKind::Monochrome, true},
      {Adapter::Cga, MonitorKind::Colour200, false},
      {Adapter::Mda, MonitorKind::Monochrome, false},
      {Adapter::Hercules, MonitorKind::Monochrome, false},
  };
  for (const Case& c : cases) {
    // Both values in one number: the adapter times ten plus the monitor.
    SCOPED_TRACE(static_cast<int>(c.adapter) * 10 + static_cast<int>(c.monitorKind));
    PcConfig config;
    config.adapter = c.adapter;
    config.monitorKind = c.monitorKind;
    EmulatedPc pc(config);
    Console console(pc);
    EXPECT_EQ(console.state().adapter, c.adapter);
    EXPECT_EQ(console.state().monitorKind, c.monitorKind);
    bool accepted = true;
    // There is no runProgram here, so the error arrives as an exception and becomes an ordinary
    // result.
    try {
      console.SetTextSize(80, 43);
    } catch (const RunTimeError&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.rows43 != 0);
    if (accepted) {
      EXPECT_EQ(pc.rows(), 43);
      // Only the monochrome monitor uses mode 7. An analog mono monitor on a VGA gets mode 3 like
      // the colour ones.
      EXPECT_EQ(pc.mode(), c.monitorKind == MonitorKind::Monochrome ? 7 : 3);
    }
  }
}

TEST(EndProgram, RestoresTheStartSizeAfterEightyByFifty) {
  PcConfig config;
  config.cursorRow = 10;
  config.cursorColumn = 4;
  config.cursorFirstLine = 5;
  config.cursorLastLine = 7;
  EmulatedPc pc(config);
  int status = runProgram(pc, [&](Console& console) {
    console.SetTextSize(80, 50);
    console.ClearScreen();
    console.PlaceCursor(50, 19);
    console.PrintText(TextValue("banner"), false);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc.rows(), 25);
  EXPECT_EQ(pc.mode(), 3);
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowBlank07(pc, row)) << row;
  EXPECT_EQ(pc.cursor().row, 0);
  EXPECT_EQ(pc.cursor().column, 0);
  EXPECT_EQ(pc.cursor().firstLine, 5);
  EXPECT_EQ(pc.cursor().lastLine, 7);
  EXPECT_EQ(pc.activePage(), 0);
}

TEST(EndProgram, ErrorStopOnTheFiftyRowScreen) {
  // The line and the prompt are on the 50-row screen while the key is
  // awaited; then the display goes back to 25 blank rows.
  struct Snapshot : Monitor {
    // Each call appends its rows, so text[0] to text[3] belong to the first screen presented,
    // while rows holds the height of the latest.
    void present(const ScreenView& screen) override {
      rows = screen.rows;
      for (int row = 0; row < screen.rows; ++row) {
        std::string line;
        for (int column = 0; column < screen.columns; ++column)
          line += static_cast<char>(screen.character(row, column));
        line.erase(line.find_last_not_of(' ') + 1);
        text.push_back(line);
      }
    }
    int rows = 0;
    std::vector<std::string> text;
  } monitor;
  // The single key ends the wait at the prompt; keysLeft below shows that it was taken.
  ScriptedKeyboard keyboard({{'\r', 0x1C}});
  MemoryFiles files("");
  EmulatedPc pc(PcConfig{}, monitor, keyboard, files);
  int status = runProgram(pc, [&](Console& console) {
    console.SetTextSize(80, 50);
    console.ClearScreen();
    // Column 35 leaves 34 blanks before the text. Printing without a line end keeps the cursor on
    // row 1, so the error stop's first line break puts the message on row 2.
    console.PlaceCursor(1, 35);
    console.PrintText(TextValue("03-05-1993"), false);
    RaiseError(kTypeMismatch);
  });
  EXPECT_EQ(status, 255);
  // Must stop the test if it fails: with no screen presented, text would be empty and the indexing
  // below out of range.
  ASSERT_EQ(monitor.rows, 50);
  EXPECT_EQ(monitor.text[0], std::string(34, ' ') + "03-05-1993");
  EXPECT_TRUE(testing::IsErrorLine(monitor.text[1], "Type mismatch")) << monitor.text[1];
  EXPECT_EQ(monitor.text[2], "");
  EXPECT_EQ(monitor.text[3], "Press any key to return to system");
  EXPECT_EQ(keyboard.keysLeft(), 0u);
  EXPECT_EQ(pc.rows(), 25);
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowBlank07(pc, row)) << row;
}

}  // namespace
}  // namespace zuvuza
