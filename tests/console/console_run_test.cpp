/*
 * Checks what happens around a program's run: polling keys, turning traps and raised errors into
 * error stops, and leaving the PC as it was found. Most tests pass a body to runProgram, which
 * returns 0 for a normal end and 255 for an error stop. Variables outside the body record how far
 * it got, since an error or the end of input leaves it early.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_screen_fixture.h"
#include "pc/emulated_pc.h"

namespace zuvuza {
namespace {

// A key is a character and a scan code. With character 0, or E0h or F0h beside a scan code, the
// poll gives a zero byte and the scan code; otherwise it gives the character alone. So E0h with
// scan code 48h is the Up key, while E0h with scan code 0 is the letter itself.
TEST(PollKey, KeyTable) {
  struct Case {
    const char* name;
    BiosKey key;
    bool enhanced;
    // A std::string, because some results contain zero bytes. Those are built with an explicit
    // length of 2; without it the text would end at the first zero.
    std::string expected;
  };
  const Case cases[] = {
      {"a", {'a', 0x1E}, true, "a"},
      {"Enter", {0x0D, 0x1C}, true, "\x0D"},
      {"F1", {0x00, 0x3B}, true, std::string("\0\x3B", 2)},
      {"Up", {0x00, 0x48}, true, std::string("\0\x48", 2)},
      {"grey Up", {0xE0, 0x48}, true, std::string("\0\x48", 2)},
      {"grey Up, plain keyboard", {0xE0, 0x48}, false, std::string("\0\x48", 2)},
      {"F0h key", {0xF0, 0x35}, true, std::string("\0\x35", 2)},
      {"Ctrl+Break", {0x00, 0x00}, true, std::string("\0\0", 2)},
      {"Ctrl+C", {0x03, 0x2E}, true, "\x03"},
      {"alpha", {0xE0, 0x00}, true, "\xE0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcConfig config;
    config.enhancedKeyboard = c.enhanced;
    config.keys = {c.key};
    EmulatedPc pc(config);
    Console console(pc);
    EXPECT_EQ(console.state().enhancedKeyboard, c.enhanced);
    EXPECT_EQ(console.PollKey().view(), c.expected);
    EXPECT_TRUE(console.PollKey().empty());  // consumed; nothing waits
  }
}

// Each poll takes one byte. The third finds no input left and ends the run with status 0 instead
// of returning, so only two results are stored and the line after the loop is not reached.
TEST(PollKey, RedirectedInputOneBytePerPollThenTheEnd) {
  PcConfig config;
  config.inputRedirected = true;
  config.standardInput = "q\x1B";
  config.keys = {{'k', 0x25}};  // the keyboard is not read
  EmulatedPc pc(config);
  std::vector<std::string> polled;
  bool pastTheEnd = false;
  int status = runProgram(pc, [&](Console& console) {
    for (int i = 0; i < 3; ++i) polled.emplace_back(console.PollKey().view());
    pastTheEnd = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(pastTheEnd);
  EXPECT_EQ(polled, (std::vector<std::string>{"q", "\x1B"}));
  EXPECT_EQ(pc.keyWaiting(true), (BiosKey{'k', 0x25}));
}

// During the run DOS's Ctrl+C checking is off and the break interrupt has a handler that lets the
// program go on. Both keys then arrive as ordinary input. Ctrl+Break polls as two zero bytes,
// which is not empty, so the loop counts it too.
TEST(PollKey, CtrlCAndCtrlBreakDoNotEndTheRun) {
  PcConfig config;
  config.keys = {{0x03, 0x2E}, {0x00, 0x00}};
  config.ctrlCChecking = true;
  EmulatedPc pc(config);
  int polls = 0;
  int status = runProgram(pc, [&](Console& console) {
    EXPECT_FALSE(pc.ctrlCChecking());
    pc.raiseInterrupt(kCtrlBreakVector);  // what DOS does on Ctrl+C
    while (!console.PollKey().empty()) ++polls;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(polls, 2);
  EXPECT_TRUE(pc.ctrlCChecking());
  // The handlers are gone after the run. The cast prints the vector as a number, where a
  // std::uint8_t would print as a character.
  for (std::uint8_t vector :
       {kDivideFaultVector, kOverflowVector, kCtrlBreakVector, kCriticalErrorVector})
    EXPECT_FALSE(pc.interruptVector(vector)) << int(vector);
}

// Whether `output` is the error stop's line between its two CR LFs.
bool IsErrorOutput(const std::string& output, std::string_view message) {
  // The length test comes first for a reason: a lone CR LF both starts and ends with CR LF, and
  // its size minus 4 would wrap round.
  return output.size() > 4 && output.starts_with("\r\n") && output.ends_with("\r\n") &&
         testing::IsErrorLine(std::string_view(output).substr(2, output.size() - 4), message);
}

TEST(ErrorStop, TrapsBecomeErrorStops) {
  struct Case {
    std::uint8_t vector;
    const char* message;
  };
  for (Case c : {Case{kDivideFaultVector, "Division by zero"}, Case{kOverflowVector, "Overflow"}}) {
    PcConfig config;
    config.outputRedirected = true;  // the line goes to the file, no prompt
    EmulatedPc pc(config);
    // The interrupt has to be raised inside the body, since the handlers are in place only during
    // a run.
    int status = runProgram(pc, [&](Console&) { pc.raiseInterrupt(c.vector); });
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(IsErrorOutput(pc.capturedOutput(), c.message)) << pc.capturedOutput();
  }
}

TEST(ErrorStop, WithRedirectedOutputTheLineGoesToTheFile) {
  PcConfig config;
  config.adapter = Adapter::Ega;
  config.monitorKind = MonitorKind::Colour350;
  config.outputRedirected = true;
  EmulatedPc pc(config);  // no keys: a prompt would throw
  // An EGA cannot show 50 rows, which supplies the error.
  int status = runProgram(pc, [](Console& console) { console.SetTextSize(80, 50); });
  EXPECT_EQ(status, 255);
  EXPECT_TRUE(IsErrorOutput(pc.capturedOutput(), "Illegal function call")) << pc.capturedOutput();
  EXPECT_TRUE(pc.showsStartScreen());
}

TEST(ErrorStop, RedirectedInputAloneAlsoSkipsThePrompt) {
  PcConfig config;
  config.inputRedirected = true;
  EmulatedPc pc(config);
  EXPECT_EQ(runProgram(pc, [](Console&) { RaiseError(kOutOfMemory); }), 255);
  // The message starts with a line break, so it lands on row index 1. The prompt would be at index
  // 3, which stays blank.
  EXPECT_EQ(pc.character(1, 0), 'O');
  EXPECT_EQ(pc.character(2, 0), ' ');
  EXPECT_EQ(pc.character(3, 0), ' ');
}

TEST(ErrorStop, LineBreaksMoveTheConsoleCursorWithoutScrolling) {
  PcConfig config;
  config.cursorRow = 24;
  // This key answers the prompt.
  config.keys = {{' ', 0x39}};
  EmulatedPc pc(config);
  int status = runProgram(pc, [](Console& console) {
    console.PrintText(TextValue("x"), false);
    RaiseError(kTypeMismatch);
  });
  EXPECT_EQ(status, 255);
  // The display scrolled with the teletype output; the console cursor stayed
  // on the window's bottom row, and the display's cursor is put back there.
  EXPECT_EQ(pc.character(23, 0), 'P');
  EXPECT_EQ(pc.character(21, 0), 'T');
  EXPECT_EQ(pc.character(20, 0), 'x');
  EXPECT_EQ(pc.cursor().row, 23);
  EXPECT_EQ(pc.cursor().column, 0);
}

TEST(ErrorStop, MessageTable) {
  EXPECT_EQ(MessageTable(5), "Illegal function call");
  EXPECT_EQ(MessageTable(14), "Out of string space");
  EXPECT_EQ(MessageTable(431), "No currently active form");
  // Zero, negative numbers and numbers without a message of their own share one text.
  for (int number : {0, 1, 3, 12, 255, 1000, -1})
    EXPECT_EQ(MessageTable(number), "Unprintable error");
}

// The two locations are in one file but on different lines: the part before the colon stays the
// same and the part after it differs.
TEST(ErrorStop, CodeAddressNamesTheCallAndIsStable) {
  SourceLocation first = SourceLocation::current();
  SourceLocation second = SourceLocation::current();
  std::string address = CodeAddress(first);
  EXPECT_TRUE(testing::IsCodeAddress(address)) << address;
  EXPECT_EQ(address, CodeAddress(first));
  EXPECT_NE(address, CodeAddress(second));
  EXPECT_EQ(address.substr(0, 4), CodeAddress(second).substr(0, 4));  // same file
}

TEST(RunProgram, NothingSurvivesFromOneRunToTheNext) {
  PcConfig config;
  // The first run's prompt takes the only key. The second run ends normally and needs none.
  config.keys = {{' ', 0x39}};
  EmulatedPc pc(config);
  EXPECT_EQ(runProgram(pc,
                       [](Console& console) {
                         console.SetTextSize(80, 50);
                         console.PlaceCursor(50, 1, 1);
                         RaiseError(kTypeMismatch);
                       }),
            255);
  // The same PC is used again. Size, cursor visibility and exit status must be fresh even though
  // the first run changed them and ended in an error.
  int status = runProgram(pc, [&](Console& console) {
    const ConsoleState& state = console.state();
    EXPECT_EQ(state.exitStatus, 0);
    EXPECT_FALSE(state.screenUsed);
    EXPECT_FALSE(state.cursorVisible);
    EXPECT_FALSE(state.shapeGiven.has_value());
    EXPECT_EQ(state.rows, 25);
    EXPECT_TRUE(pc.interruptVector(kDivideFaultVector));
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(pc.interruptVector(kDivideFaultVector));
}

}  // namespace
}  // namespace zuvuza
