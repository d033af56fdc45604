/*
 * Drives the emulated PC through its video, DOS, port and keyboard calls and reads the result back
 * from cells, raw video memory and state queries. Tests of plain behaviour build the PC from a
 * PcConfig alone, which fixes the state before the program's first call. The monitor and sleep
 * tests hand in their own monitor, keyboard and files instead. There the fakes copy the monitor's
 * count of presents at the start of a wait, so the recorded lists prove that the screen was shown
 * before the sleep and not after it.
 */
#include "pc/emulated_pc.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/memory_files.h"
#include "pc/scripted_keyboard.h"

namespace zuvuza {
namespace {

// The other fields keep their PcConfig defaults, so the cases of a table differ only in display
// hardware.
PcConfig Adapted(Adapter adapter, MonitorKind monitorKind) {
  PcConfig config;
  config.adapter = adapter;
  config.monitorKind = monitorKind;
  return config;
}

// Takes its bounds from the PC, so it covers 50 rows after a font load as well as 25. A failed
// ASSERT leaves only this helper: one wrong cell gives one message instead of thousands, and the
// calling test goes on.
void ExpectAllBlank(const EmulatedPc& pc) {
  for (int row = 0; row < pc.rows(); ++row)
    for (int column = 0; column < pc.columns(); ++column) {
      ASSERT_EQ(pc.character(row, column), 0x20) << row << "," << column;
      ASSERT_EQ(pc.attribute(row, column), 0x07) << row << "," << column;
    }
}

TEST(EmulatedPcVideo, ModeSetBlanksTheScreenAndResetsCursors) {
  PcConfig config;
  config.cursorRow = 24;
  config.cursorColumn = 5;
  EmulatedPc pc(config);
  EXPECT_TRUE(pc.showsStartScreen());
  EXPECT_EQ(pc.cursorPosition(0).row, 24);
  EXPECT_EQ(pc.cursorPosition(0).column, 5);
  // Page 3 is not the one on display; moving its cursor shows that the mode set resets the cursors
  // of hidden pages too.
  pc.setCursorPosition(3, 7, 9);
  // The cursor is at row 24, column 5, so 75 of the 100 characters fit. Attribute 0x1E differs
  // from the blank 0x07, so a cell left over would be noticed.
  pc.writeCharacters(0, 'X', 0x1E, 100);
  pc.setMode(3);
  EXPECT_FALSE(pc.showsStartScreen());
  ExpectAllBlank(pc);
  for (int page = 0; page < 8; ++page) {
    EXPECT_EQ(pc.cursorPosition(page).row, 0);
    EXPECT_EQ(pc.cursorPosition(page).column, 0);
  }
  EXPECT_EQ(pc.rows(), 25);
  EXPECT_EQ(pc.videoState().columns, 80);
  EXPECT_EQ(pc.videoState().mode, 3);
}

// The 8-line font gives as many rows as fit whole into the scan lines: 400 / 8 = 50, 350 / 8 = 43
// with 6 lines left over, 200 / 8 = 25. Only the VGA rows react to the scan line request; the
// others keep what their adapter and monitor give.
TEST(EmulatedPcVideo, RowsAfterScanLinesAndFont) {
  struct Case {
    Adapter adapter;
    MonitorKind monitorKind;
    std::uint8_t scanLines;  // AH=12h BL=30h AL
    int rowsAfterFont;
  };
  const Case cases[] = {
      {Adapter::Vga, MonitorKind::AnalogColour, 2, 50},
      {Adapter::Vga, MonitorKind::AnalogColour, 1, 43},
      {Adapter::Ega, MonitorKind::Colour350, 2, 43},
      {Adapter::Ega, MonitorKind::Monochrome, 2, 43},
      {Adapter::Ega, MonitorKind::Colour200, 2, 25},
      {Adapter::Cga, MonitorKind::Colour200, 2, 25},
      {Adapter::Mcga, MonitorKind::AnalogColour, 2, 25},
  };
  for (const Case& c : cases) {
    // Tens are the adapter and units the monitor. The two Vga rows share a number, and only their
    // expected row counts tell them apart in a failure.
    SCOPED_TRACE(static_cast<int>(c.adapter) * 10 + static_cast<int>(c.monitorKind));
    EmulatedPc pc(Adapted(c.adapter, c.monitorKind));
    // The order counts: the scan lines are chosen first, the mode set puts them into effect but
    // still gives 25 rows, and only the font load changes the row count.
    pc.selectScanLines(c.scanLines);
    pc.setMode(3);
    EXPECT_EQ(pc.rows(), 25);
    pc.loadFont8x8();
    EXPECT_EQ(pc.rows(), c.rowsAfterFont);
    ExpectAllBlank(pc);
    auto font = pc.fontInformation();
    if (c.adapter == Adapter::Cga) {
      EXPECT_FALSE(font.has_value());
    } else {
      ASSERT_TRUE(font.has_value());
      // The BIOS reports the number of the last row, not the count: 49 for 50 rows.
      EXPECT_EQ(*font, c.rowsAfterFont - 1);
    }
  }
  for (Adapter adapter : {Adapter::Mda, Adapter::Hercules})
    EXPECT_FALSE(EmulatedPc(Adapted(adapter, MonitorKind::Monochrome)).fontInformation());
}

TEST(EmulatedPcVideo, PageSizeAndCursorPerPage) {
  EmulatedPc pc{PcConfig{}};
  // 80 x 25 cells of two bytes take 4000 bytes, rounded up to 4096.
  EXPECT_EQ(pc.pageSize(), 4096u);
  pc.setMode(3);
  pc.loadFont8x8();
  EXPECT_EQ(pc.pageSize(), 8192u);  // 8000 bytes rounded up
  // All eight cursors are set before one is read, so pages sharing a cursor would all show page
  // 7's row 7, column 17.
  for (std::uint8_t page = 0; page < 8; ++page) pc.setCursorPosition(page, page, 10 + page);
  for (std::uint8_t page = 0; page < 8; ++page) {
    EXPECT_EQ(pc.cursorPosition(page).row, page);
    EXPECT_EQ(pc.cursorPosition(page).column, 10 + page);
  }
  pc.setCursorPosition(1, 0, 0);
  pc.writeCharacters(1, 'P', 0x70, 1);
  // Page 1 starts one page size into the segment, and the character byte comes before its
  // attribute.
  EXPECT_EQ(pc.videoMemory(kColourSegment)[8192], 'P');
  EXPECT_EQ(pc.character(0, 0), 0x20);  // page 0 untouched
  pc.selectPage(2);
  EXPECT_EQ(pc.activePage(), 2);
  // The cursor of the page now shown, set to row 2 by the loop above; selecting a page does not
  // move it.
  EXPECT_EQ(pc.cursor().row, 2);
}

TEST(EmulatedPcVideo, WriteCharactersRunsOnFromTheCursorAndClips) {
  EmulatedPc pc{PcConfig{}};
  pc.setMode(3);
  pc.setCursorPosition(0, 0, 78);
  // Two characters fill columns 78 and 79, and the third runs on to row 1, column 0.
  pc.writeCharacters(0, 'A', 0x02, 3);
  EXPECT_EQ(pc.character(0, 78), 'A');
  EXPECT_EQ(pc.character(0, 79), 'A');
  EXPECT_EQ(pc.character(1, 0), 'A');
  EXPECT_EQ(pc.attribute(1, 0), 0x02);
  EXPECT_EQ(pc.character(1, 1), 0x20);
  EXPECT_EQ(pc.cursorPosition(0).column, 78);  // the cursor stays

  // Past the end of the screen nothing is written: the next page stays blank.
  pc.setCursorPosition(0, 24, 79);
  // The cursor is on cell 24 * 80 + 79 = 1999, the last of 2000, so one of the 65535 characters
  // lands. Byte 4096 is the first of page 1.
  pc.writeCharacters(0, 'B', 0x07, 0xFFFF);
  EXPECT_EQ(pc.character(24, 79), 'B');
  EXPECT_EQ(pc.videoMemory(kColourSegment)[4096], 0x20);
  // A cursor off the screen, or a page beyond the memory, writes nothing.
  pc.setCursorPosition(0, 200, 200);
  pc.writeCharacters(0, 'C', 0x07, 10);
  pc.loadFont8x8();
  pc.setCursorPosition(7, 49, 79);  // page 7 of 80 x 50 lies beyond 32 KB
  pc.writeCharacters(7, 'D', 0x07, 10);
  // Both far corners lie off the screen. This call and the writes before it have no expectation of
  // their own: the test needs them to return without harm.
  pc.scrollUp(1, 0x07, 0, 0, 255, 255);
  EXPECT_EQ(pc.videoMemory(kMonoSegment).size(), 32768u);
  // A segment that holds no text memory gives an empty view, not an error.
  EXPECT_TRUE(pc.videoMemory(0xA000).empty());
}

TEST(EmulatedPcVideo, ScrollUpMovesTheWindowAndBlanksItsBottom) {
  EmulatedPc pc{PcConfig{}};
  pc.setMode(3);
  // Row 0 is filled with 'a' and so on to 'y' in row 24, so a letter tells which row a line came
  // from.
  for (std::uint8_t row = 0; row < 25; ++row) {
    pc.setCursorPosition(0, row, 0);
    pc.writeCharacters(0, 'a' + row, 0x02, 80);
  }
  // Rows 0 to 23 move up by one: row 22 gets the 'x' of row 23, and row 23 is blanked with the
  // attribute of the call, 0x17.
  pc.scrollUp(1, 0x17, 0, 0, 23, 79);
  EXPECT_EQ(pc.character(0, 0), 'b');
  EXPECT_EQ(pc.character(22, 79), 'x');
  EXPECT_EQ(pc.character(23, 0), 0x20);
  EXPECT_EQ(pc.attribute(23, 0), 0x17);
  EXPECT_EQ(pc.character(24, 0), 'y');  // outside the window
  // A count of 0 blanks the whole window instead of moving it.
  pc.scrollUp(0, 0x07, 0, 0, 24, 79);
  ExpectAllBlank(pc);
}

TEST(EmulatedPcVideo, StatusPorts) {
  // 3DAh bit 0 alternates on every adapter, so retrace waits end.
  for (Adapter adapter : {Adapter::Vga, Adapter::Cga, Adapter::Ega}) {
    EmulatedPc pc(Adapted(adapter, MonitorKind::Colour200));
    // Reading the port is what flips the bit, so each read counts: the second must differ from the
    // first and the third must equal it.
    std::uint8_t first = pc.readPort(0x3DA) & 1;
    EXPECT_NE(pc.readPort(0x3DA) & 1, first);
    EXPECT_EQ(pc.readPort(0x3DA) & 1, first);
  }
  // Gives how many further reads it takes until bit 7 differs from the first read, or 0 if it
  // stays the same for 32768 reads. Only the Hercules card is expected to change it, which is how
  // programs tell it from an MDA.
  auto bit7Changes = [](Adapter adapter) {
    EmulatedPc pc(Adapted(adapter, MonitorKind::Monochrome));
    std::uint8_t first = pc.readPort(0x3BA) & 0x80;
    for (int i = 0; i < 32768; ++i)
      if ((pc.readPort(0x3BA) & 0x80) != first) return i + 1;
    return 0;
  };
  EXPECT_EQ(bit7Changes(Adapter::Mda), 0);
  EXPECT_EQ(bit7Changes(Adapter::Ega), 0);
  int reads = bit7Changes(Adapter::Hercules);
  EXPECT_GT(reads, 0);
  EXPECT_LT(reads, 10);
}

TEST(EmulatedPcVideo, AdapterAnswers) {
  struct Case {
    Adapter adapter;
    MonitorKind monitorKind;
    std::uint8_t mode;
    std::uint8_t crtc;
    // The service answers 0x1A in AL where the BIOS has it. With 0 the code means nothing, and the
    // test does not look at it.
    std::uint8_t combinationAl, combinationCode;
    // A BL of 0x10 is the request's own value left unchanged, the sign that there is no EGA BIOS;
    // BH and CL are then not checked.
    std::uint8_t egaBl, egaBh, egaCl;
    std::uint8_t functionalityAl;
    bool mode12h;
    bool hercules;
  };
  const Case cases[] = {
      {Adapter::Vga, MonitorKind::AnalogColour, 3, 0xD4, 0x1A, 0x08, 3, 0, 0x09, 0x1B, true, false},
      {Adapter::Ega, MonitorKind::Colour350, 3, 0xD4, 0, 0, 3, 0, 0x09, 0, false, false},
      {Adapter::Ega, MonitorKind::Colour200, 3, 0xD4, 0, 0, 3, 0, 0x07, 0, false, false},
      {Adapter::Ega, MonitorKind::Monochrome, 7, 0xB4, 0, 0, 3, 1, 0x0B, 0, false, false},
      {Adapter::Cga, MonitorKind::Colour200, 3, 0xD4, 0, 0, 0x10, 0, 0, 0, false, false},
      {Adapter::Mda, MonitorKind::Monochrome, 7, 0xB4, 0, 0, 0x10, 0, 0, 0, false, false},
      {Adapter::Hercules, MonitorKind::Monochrome, 7, 0xB4, 0, 0, 0x10, 0, 0, 0, false, true},
      {Adapter::Mcga, MonitorKind::AnalogColour, 3, 0xD4, 0x1A, 0x0C, 0x10, 0, 0, 0x1B, false,
       false},
      {Adapter::Mcga, MonitorKind::AnalogMono, 3, 0xD4, 0x1A, 0x0B, 0x10, 0, 0, 0x1B, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.adapter) * 10 + static_cast<int>(c.monitorKind));
    EmulatedPc pc(Adapted(c.adapter, c.monitorKind));
    // No mode has been set yet: this is the mode the PC starts in, 7 for the monochrome rows.
    EXPECT_EQ(pc.videoState().mode, c.mode);
    // The low byte of the CRT controller's port, 3D4h for colour or 3B4h for monochrome. The
    // display segment must agree with it.
    EXPECT_EQ(pc.crtcPortLow(), c.crtc);
    EXPECT_EQ(pc.displaySegment(), c.crtc == 0xB4 ? kMonoSegment : kColourSegment);
    auto combination = pc.displayCombination();
    EXPECT_EQ(combination.al, c.combinationAl);
    if (c.combinationAl == 0x1A) {
      EXPECT_EQ(combination.activeCode, c.combinationCode);
    }
    auto ega = pc.egaInformation();
    EXPECT_EQ(ega.bl, c.egaBl);
    if (c.egaBl != 0x10) {
      EXPECT_EQ(ega.bh, c.egaBh);
      EXPECT_EQ(ega.cl, c.egaCl);
    }
    auto functionality = pc.functionality();
    EXPECT_EQ(functionality.al, c.functionalityAl);
    if (c.functionalityAl == 0x1B) {
      EXPECT_EQ(functionality.activeDisplayCode, c.combinationCode);
      EXPECT_EQ(functionality.supportsMode12h, c.mode12h);
    }
    EXPECT_EQ(pc.herculesPresent(), c.hercules);
    // Bits 4 and 5 of the equipment list give the initial video mode: 3 for 80 x 25 monochrome, 2
    // for 80 x 25 colour.
    EXPECT_EQ((pc.equipmentList() >> 4) & 3, c.mode == 7 ? 3 : 2);
  }
}

TEST(EmulatedPcVideo, CursorShapeAndPalette) {
  EmulatedPc pc{PcConfig{}};
  EXPECT_TRUE(pc.cursorShown());
  pc.setCursorShape(0x27, 0x07);
  EXPECT_FALSE(pc.cursorShown());
  EXPECT_EQ(pc.cursorPosition(0).firstLine, 0x27);
  pc.setCursorShape(7, 7);
  EXPECT_TRUE(pc.cursorShown());

  // Sixteen colour registers, then the border.
  const std::array<std::uint8_t, 17> grey{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1};
  pc.setPalette(grey);
  pc.setPaletteLoading(1);
  pc.setMode(3);
  EXPECT_EQ(pc.palette(), grey);  // kept while loading is off
  // A 0 turns loading on again, so the next mode set replaces the grey registers.
  pc.setPaletteLoading(0);
  pc.setMode(3);
  EXPECT_NE(pc.palette(), grey);
}

TEST(EmulatedPcDos, TeletypeOntoTheScreen) {
  PcConfig config;
  config.cursorRow = 24;
  EmulatedPc pc(config);
  pc.setCursorPosition(0, 0, 0);
  pc.writeCharacters(0, 'T', 0x07, 1);
  pc.setCursorPosition(0, 24, 0);
  // The backspace only moves the cursor, so 'c' overwrites 'b' in column 1. CR and LF scroll "ac"
  // up to row 23, "XY" lands on row 24, and the bell takes no cell: the cursor ends in column 2.
  const std::string text = "ab\bc\r\nXY\a";
  pc.writeHandle(1, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  // The LF on the last row scrolled the whole screen.
  EXPECT_EQ(pc.character(0, 0), 0x20);
  EXPECT_EQ(pc.character(23, 0), 'a');
  EXPECT_EQ(pc.character(23, 1), 'c');
  EXPECT_EQ(pc.character(24, 0), 'X');
  EXPECT_EQ(pc.character(24, 1), 'Y');
  EXPECT_EQ(pc.cursorPosition(0).row, 24);
  EXPECT_EQ(pc.cursorPosition(0).column, 2);
  pc.directConsoleOutput('Z');
  EXPECT_EQ(pc.character(24, 2), 'Z');
  // Output to the console goes to the screen alone; nothing is captured unless the handle is
  // redirected.
  EXPECT_TRUE(pc.capturedOutput().empty());
}

TEST(EmulatedPcDos, RedirectedHandlesUseTheFiles) {
  PcConfig config;
  config.inputRedirected = true;
  config.outputRedirected = true;
  config.standardInput = "q\n";
  EmulatedPc pc(config);
  EXPECT_FALSE(pc.isConsole(0));
  EXPECT_FALSE(pc.isConsole(1));
  EXPECT_EQ(pc.readStandardInput(), std::optional<std::uint8_t>('q'));
  EXPECT_EQ(pc.readStandardInput(), std::optional<std::uint8_t>('\n'));
  // The end of the input is lasting: a second read past it gives nothing again.
  EXPECT_EQ(pc.readStandardInput(), std::nullopt);
  EXPECT_EQ(pc.readStandardInput(), std::nullopt);
  const std::uint8_t bytes[] = {'h', 'i'};
  pc.writeHandle(1, bytes);
  // Direct console output follows the redirection as well, in order after the bytes of the handle,
  // and leaves the screen blank.
  pc.directConsoleOutput('!');
  EXPECT_EQ(pc.capturedOutput(), "hi!");
  EXPECT_EQ(pc.character(0, 0), 0x20);

  EmulatedPc plain{PcConfig{}};
  EXPECT_TRUE(plain.isConsole(0));
  EXPECT_TRUE(plain.isConsole(1));
}

TEST(EmulatedPcDos, CommandTailDateCtrlCAndVectors) {
  PcConfig config;
  config.commandTail = " 1993";
  config.date = {2024, 2, 29};
  EmulatedPc pc(config);
  // The tail ends with a carriage return, and no length byte comes before it.
  EXPECT_EQ(pc.commandTail(), (std::vector<std::uint8_t>{' ', '1', '9', '9', '3', 0x0D}));
  EXPECT_EQ(pc.currentDate().year, 2024);
  EXPECT_EQ(pc.currentDate().day, 29);

  config.commandTail = std::string(300, 'x');
  auto tail = EmulatedPc(config).commandTail();
  // 126 characters and the carriage return: with its length byte, DOS keeps the tail in 128 bytes.
  ASSERT_EQ(tail.size(), 127u);
  EXPECT_EQ(tail.back(), 0x0D);

  EXPECT_FALSE(pc.ctrlCChecking());
  pc.setCtrlCChecking(true);
  EXPECT_TRUE(pc.ctrlCChecking());

  int calls = 0;
  EXPECT_FALSE(pc.interruptVector(0));
  pc.raiseInterrupt(0);  // the default does nothing here
  // Set after the first raise, so the count of 1 comes from the second raise alone, and the
  // handler has run by the time that call returns.
  pc.setInterruptVector(0, [&] { ++calls; });
  pc.raiseInterrupt(0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(pc.interruptVector(0));
  pc.disableInterrupts();
  EXPECT_FALSE(pc.interruptsEnabled());
  pc.enableInterrupts();
  EXPECT_TRUE(pc.interruptsEnabled());
}

TEST(EmulatedPcKeyboard, ScriptedKeysAndGreyKeys) {
  PcConfig config;
  config.keys = {{'a', 0x1E}, {0xE0, 0x48}};
  EmulatedPc pc(config);
  // The argument true asks for the enhanced service, which passes 0xE0 through for the grey keys;
  // the plain service below turns it into 0 for the same key.
  EXPECT_EQ(pc.keyWaiting(true), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(pc.keyWaiting(true), (BiosKey{'a', 0x1E}));  // left waiting
  EXPECT_EQ(pc.readKey(true), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(pc.keyWaiting(false), (BiosKey{0x00, 0x48}));  // the plain service
  EXPECT_EQ(pc.readKey(true), (BiosKey{0xE0, 0x48}));
  EXPECT_EQ(pc.keyWaiting(true), std::nullopt);
  // With the script used up a poll finds nothing, but a read would wait for ever, so it throws.
  EXPECT_THROW(pc.readKey(true), std::runtime_error);
}

TEST(EmulatedPcKeyboard, FlushDropsOnlyAKeyLookedAt) {
  PcConfig config;
  config.keys = {{'1', 2}, {'2', 3}, {'3', 4}};
  EmulatedPc pc(config);
  pc.flushKeyboard();  // nothing looked at yet: nothing dropped
  // '1' had not been looked at, so the flush inside this call leaves it to be read. '2' is peeked
  // at next, so the second call drops it and gives '3'.
  EXPECT_EQ(pc.flushAndReadKey(), '1');
  ASSERT_TRUE(pc.keyWaiting(true));  // '2' seen, not taken
  EXPECT_EQ(pc.flushAndReadKey(), '3');
}

TEST(EmulatedPcKeyboard, EndlessPollingOfAnEmptyScriptFails) {
  ScriptedKeyboard keyboard({});
  EXPECT_THROW(
      {
        for (long i = 0; i <= ScriptedKeyboard::kEmptyPeekLimit; ++i) keyboard.peek();
      },
      std::runtime_error);
  EXPECT_THROW(keyboard.take(), std::runtime_error);
}

// Keeps the start screen text in one string and counts the other calls, so tests can compare
// totals before and after a step.
class RecordingMonitor : public Monitor {
 public:
  void displayChanged(const ScreenView&) override { ++changes; }
  void startScreenText(std::span<const std::uint8_t> text) override {
    // The parameter hides the member of the same name, hence this->.
    this->text.append(text.begin(), text.end());
  }
  void present(const ScreenView&) override { ++presents; }
  std::string text;
  int changes = 0;
  int presents = 0;
};

TEST(EmulatedPcMonitor, StartScreenTextUntilTheFirstModeSet) {
  RecordingMonitor monitor;
  ScriptedKeyboard keyboard({{'k', 0x25}});
  MemoryFiles files("");
  PcConfig config;
  config.cursorRow = 23;
  // The monitor, keyboard and files are declared before the PC that uses them, so they outlive it.
  EmulatedPc pc(config, monitor, keyboard, files);
  pc.setCursorPosition(0, 23, 5);
  pc.writeCharacters(0, 'H', 0x07, 1);
  pc.setCursorPosition(0, 23, 6);
  pc.writeCharacters(0, 'i', 0x07, 1);
  pc.setCursorPosition(0, 24, 0);      // a later row
  pc.scrollUp(1, 0x07, 0, 0, 23, 79);  // a scroll
  pc.setCursorPosition(0, 2, 0);       // an earlier row: nothing
  const std::uint8_t tty[] = {'o', '\r', '\n', 'k'};
  pc.writeHandle(1, tty);
  // "Hi" comes from the two writes, the first line end from the move to row 24, the second from
  // the scroll, and the rest from the handle as written.
  EXPECT_EQ(monitor.text, "Hi\r\n\r\no\r\nk");
  EXPECT_EQ(monitor.changes, 0);

  EXPECT_EQ(pc.readKey(true).character, 'k');
  EXPECT_EQ(monitor.presents, 0);  // the key was waiting: no sync
  // The script is empty now, so this read has to wait: the screen is presented once before the
  // keyboard throws.
  EXPECT_THROW(pc.flushAndReadKey(), std::runtime_error);
  EXPECT_EQ(monitor.presents, 1);
  // Polls that find nothing show nothing until the program counts as
  // waiting; then the screen is shown before the keyboard sleeps, and here
  // nothing could end that sleep.
  for (int i = 0; i < EmulatedPc::kIdlePolls; ++i) EXPECT_FALSE(pc.keyWaiting(true));
  EXPECT_EQ(monitor.presents, 1);
  EXPECT_THROW(pc.keyWaiting(true), std::runtime_error);
  EXPECT_EQ(monitor.presents, 2);

  pc.setMode(3);
  pc.loadFont8x8();
  pc.selectPage(1);
  pc.selectPage(1);  // no change: not told again
  // The mode set, the font load and the first page selection.
  EXPECT_EQ(monitor.changes, 3);
  // After the mode set, characters change video memory only; the start screen text stays as it
  // was.
  pc.writeCharacters(0, 'X', 0x07, 1);
  EXPECT_EQ(monitor.text, "Hi\r\n\r\no\r\nk");
  EXPECT_TRUE(pc.capturedOutput().empty());  // external files
}

// A keyboard on which a key is typed while it sleeps; it notes what the
// monitor had been shown when each sleep began.
class SleepingKeyboard : public Keyboard {
 public:
  explicit SleepingKeyboard(const RecordingMonitor& monitor) : monitor_(monitor) {}
  std::optional<BiosKey> peek() override { return typed; }
  // Needs a typed key: call it only after peek() has given one.
  BiosKey take() override {
    BiosKey key = *typed;
    typed.reset();
    return key;
  }
  void flush() override { typed.reset(); }
  void wait() override {
    // Noted before a key can be typed, so the entry is the count at the start of the sleep. The
    // first sleep ends without a key, the second types 'w', and so on in turn.
    presentsAtWait.push_back(monitor_.presents);
    if (presentsAtWait.size() % 2 == 0) typed = BiosKey{'w', 0x11};  // every second sleep
  }
  std::optional<BiosKey> typed;
  std::vector<int> presentsAtWait;

 private:
  const RecordingMonitor& monitor_;
};

TEST(EmulatedPcKeyboard, TheScreenIsShownBeforeEachSleep) {
  RecordingMonitor monitor;
  SleepingKeyboard keyboard(monitor);
  MemoryFiles files("");
  EmulatedPc pc(PcConfig{}, monitor, keyboard, files);
  int polls = 0;
  std::optional<BiosKey> key;
  while (!key) {
    key = pc.keyWaiting(true);
    ++polls;
  }
  // Busy polls first; then each empty poll shows the screen and sleeps, and
  // a key typed during a sleep is the answer of the poll that slept.
  EXPECT_EQ(polls, EmulatedPc::kIdlePolls + 2);
  // The first poll that slept found nothing and the second got the key, each after one more
  // present.
  EXPECT_EQ(keyboard.presentsAtWait, (std::vector<int>{1, 2}));
  EXPECT_EQ(pc.readKey(true), (BiosKey{'w', 0x11}));
  // A read that must wait shows the screen first, every time it sleeps.
  EXPECT_EQ(pc.readKey(true), (BiosKey{'w', 0x11}));
  // The read before this one took the key already typed and did not sleep. This one slept twice,
  // as only every second sleep brings a key.
  EXPECT_EQ(keyboard.presentsAtWait, (std::vector<int>{1, 2, 3, 4}));
  // The key was taken: the program polls in a loop again before it sleeps.
  for (int i = 0; i < EmulatedPc::kIdlePolls; ++i) EXPECT_FALSE(pc.keyWaiting(true));
  EXPECT_EQ(keyboard.presentsAtWait.size(), 4u);
}

// Redirected standard input whose wait is cut short twice (a continue, a
// change of size) before its byte comes.
class InterruptedInput : public StandardFiles {
 public:
  explicit InterruptedInput(const RecordingMonitor& monitor) : monitor_(monitor) {}
  std::optional<std::uint8_t> readInput() override { return 'r'; }
  bool waitForInput() override {
    presentsAtWait.push_back(monitor_.presents);
    // False for the first two waits, which sends the caller back to wait again, and true from the
    // third on.
    return presentsAtWait.size() > 2;
  }
  void write(int, std::span<const std::uint8_t>) override {}
  std::vector<int> presentsAtWait;

 private:
  const RecordingMonitor& monitor_;
};

TEST(EmulatedPcDos, RedirectedInputShowsTheScreenAgainAfterEachCutShortWait) {
  RecordingMonitor monitor;
  ScriptedKeyboard keyboard({});
  InterruptedInput files(monitor);
  PcConfig config;
  config.inputRedirected = true;
  EmulatedPc pc(config, monitor, keyboard, files);
  EXPECT_EQ(pc.readStandardInput(), std::optional<std::uint8_t>('r'));
  // One present before each of the three waits, not one for the whole read.
  EXPECT_EQ(files.presentsAtWait, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace zuvuza
