// No memory anywhere in a run, in the program or in the devices that show
// its screen, ends as the error stop "Out of memory", never by terminate.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "console/console.h"
#include "console_screen_fixture.h"
#include "pc/emulated_pc.h"
#include "pc/memory_files.h"
#include "pc/scripted_keyboard.h"

namespace zuvuza {
namespace {

// A monitor that runs out of memory at its first `failures` presents.
class FailingMonitor : public Monitor {
 public:
  explicit FailingMonitor(int failures) : failures_(failures) {}
  void present(const ScreenView& screen) override {
    if (failures_ > 0) {
      --failures_;
      throw std::bad_alloc();
    }
    lastRow2.clear();
    for (int column = 0; column < screen.columns; ++column)
      lastRow2 += static_cast<char>(screen.character(1, column));
    lastRow2.erase(lastRow2.find_last_not_of(' ') + 1);
  }
  std::string lastRow2;  // the second row at the last present that worked

 private:
  int failures_;
};

// A key is typed whenever the keyboard sleeps.
class KeyAtEachWait : public Keyboard {
 public:
  std::optional<BiosKey> peek() override { return typed_; }
  BiosKey take() override {
    BiosKey key = *typed_;
    typed_.reset();
    ++taken;
    return key;
  }
  void flush() override { typed_.reset(); }
  void wait() override { typed_ = BiosKey{'\r', 0x1C}; }
  int taken = 0;

 private:
  std::optional<BiosKey> typed_;
};

TEST(OutOfMemory, InTheProgramIsTheErrorStop) {
  PcConfig config;
  config.outputRedirected = true;  // the line goes to the file, no prompt
  EmulatedPc pc(config);
  int status = runProgram(pc, [](Console&) { throw std::bad_alloc(); });
  EXPECT_EQ(status, 255);
  const std::string& out = pc.capturedOutput();
  ASSERT_GT(out.size(), 4u);
  EXPECT_TRUE(
      testing::IsErrorLine(std::string_view(out).substr(2, out.size() - 4), "Out of memory"))
      << out;
}

TEST(OutOfMemory, InTheMonitorDuringAKeyWaitIsTheErrorStop) {
  FailingMonitor monitor(1);  // the screen shown before the first sleep
  KeyAtEachWait keyboard;
  MemoryFiles files("");
  EmulatedPc pc(PcConfig{}, monitor, keyboard, files);
  int status = runProgram(pc, [](Console& console) {
    while (console.PollKey().empty()) {
    }
  });
  EXPECT_EQ(status, 255);
  // The error stop's line and prompt were shown, and the prompt's key taken.
  EXPECT_TRUE(testing::IsErrorLine(monitor.lastRow2, "Out of memory")) << monitor.lastRow2;
  EXPECT_EQ(keyboard.taken, 1);
}

TEST(OutOfMemory, EvenInTheErrorStopEndsTheRunWithItsStatus) {
  FailingMonitor monitor(1000);
  ScriptedKeyboard keyboard({});
  MemoryFiles files("");
  EmulatedPc pc(PcConfig{}, monitor, keyboard, files);
  int status = runProgram(pc, [](Console& console) {
    while (console.PollKey().empty()) {
    }
  });
  EXPECT_EQ(status, 255);
}

}  // namespace
}  // namespace zuvuza
