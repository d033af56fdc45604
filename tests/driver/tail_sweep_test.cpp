// Every four-character command tail over the characters that matter to the
// year's conversion, run as a whole program: each run ends in a sheet, in the
// usage line, or in an overflow or type-mismatch stop before the display was
// switched, and which one it is follows from the conversion itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "console/error.h"
#include "console/text_value.h"
#include "driver/driver.h"
#include "pc/emulated_pc.h"
#include "pc/memory_files.h"

namespace zuvuza {
namespace {

// Digits, signs, the decimal point, the exponent letters, the based-notation
// marks, the type marks, blank, tab, a letter that is no digit, and a lower
// case letter that the command tail turns into a mark.
constexpr std::string_view kAlphabet = "0159+-.ED&HO%!#@ \tAh";
constexpr std::size_t kTails = 20 * 20 * 20 * 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
// Under the sanitizers, whose runs are some twenty times slower, every 37th
// tail: 37 is prime to 20, so each character still turns up in each place.
constexpr std::size_t kStride = kSanitized ? 37 : 1;

// What the monitor saw of one run.
class RunMonitor : public Monitor {
 public:
  void displayChanged(const ScreenView& screen) override {
    ++changes;
    if (screen.columns == 80 && screen.rows == 50) sheetSize = true;
  }
  void startScreenText(std::span<const std::uint8_t> text) override {
    startText.append(text.begin(), text.end());
  }
  int changes = 0;
  bool sheetSize = false;
  std::string startText;
};

// A key for every wait; the first look at the keyboard hashes the screen.
class SheetKeyboard : public Keyboard {
 public:
  void attach(const EmulatedPc& pc) { pc_ = &pc; }
  std::optional<BiosKey> peek() override {
    if (!screen) {
      const auto cells = pc_->shownCells();
      screen = std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
      // The characters of row 3, which holds the first row of titles.
      titles.clear();
      for (int column = 0; column < pc_->columns(); ++column)
        titles.push_back(static_cast<char>(pc_->character(2, column)));
    }
    return BiosKey{'x', 0x2D};
  }
  BiosKey take() override { return BiosKey{'x', 0x2D}; }
  void flush() override {}
  std::optional<std::uint64_t> screen;
  std::string titles;

 private:
  const EmulatedPc* pc_ = nullptr;
};

struct TailRun {
  int status = -1;
  int changes = 0;
  bool sheetSize = false;
  std::string startText;
  std::optional<std::uint64_t> screen;  // at the key wait
  std::string titles;                   // row 3 at the key wait
};

TailRun RunTail(const std::string& tail) {
  PcConfig config;
  config.commandTail = tail;
  config.date = DosDate{2026, 12, 22};
  RunMonitor monitor;
  SheetKeyboard keyboard;
  MemoryFiles files("");
  EmulatedPc pc(config, monitor, keyboard, files);
  keyboard.attach(pc);
  TailRun run;
  run.status = runProgram(pc);
  EXPECT_EQ(pc.mode(), 3) << '"' << tail << '"';
  EXPECT_EQ(pc.rows(), 25) << '"' << tail << '"';
  run.changes = monitor.changes;
  run.sheetSize = monitor.sheetSize;
  run.startText = std::move(monitor.startText);
  run.screen = keyboard.screen;
  run.titles = std::move(keyboard.titles);
  return run;
}

// What a year text must give, from the conversion and the rounding alone.
struct Expected {
  int error = 0;  // 6 or 13, or 0 for a sheet
  int year = 0;
};

Expected Expect(const std::string& yearText) {
  double value = 0;
  try {
    value = TextToNumber(TextValue(yearText));
  } catch (const RunTimeError& e) {
    return {e.number, 0};
  }
  const double rounded = std::nearbyint(value);
  if (rounded < -32768.0 || rounded > 32767.0) return {kOverflow, 0};
  return {0, static_cast<int>(rounded)};
}

std::string TailOf(std::size_t index) {
  std::string tail(4, ' ');
  for (int place = 3; place >= 0; --place) {
    tail[place] = kAlphabet[index % kAlphabet.size()];
    index /= kAlphabet.size();
  }
  return tail;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

TEST(TailSweep, EveryFourCharacterTailEndsInASheetTheUsageLineOrAnEarlyStop) {
  static_assert(kAlphabet.size() == 20);
  const std::string usage = std::string(kUsageLine) + "\r\n";
  std::map<int, std::uint64_t> sheetOfYear;
  std::map<int, std::string> firstTailOfYear;
  std::size_t sheets = 0, usages = 0, stops = 0, failures = 0;

  for (std::size_t index = 0; index < kTails && failures < 20; index += kStride) {
    const std::string tail = TailOf(index);
    const TailRun run = RunTail(tail);
    const std::size_t blanks = tail.find_first_not_of(' ');
    const std::string shown = "\"" + tail + "\"";
    const auto fail = [&](const std::string& what) {
      ADD_FAILURE() << shown << ": " << what << " (status " << run.status << ", " << run.changes
                    << " display changes)";
      ++failures;
    };

    if (blanks != 0 && blanks != std::string::npos) {
      // Leading blanks are dropped: three characters or fewer.
      ++usages;
      if (run.status != 0 || run.changes != 0 || run.startText != usage)
        fail("not the usage line alone");
      continue;
    }
    // Four blanks are no argument: the sheet of the date's year.
    const Expected expected = Expect(blanks == std::string::npos ? "2026" : Upper(tail));
    if (expected.error != 0) {
      ++stops;
      const std::string message =
          expected.error == kOverflow ? "\r\nOverflow in" : "\r\nType mismatch in";
      if (run.status != 255 || run.changes != 0 || !run.startText.starts_with(message))
        fail("not an error stop " + std::to_string(expected.error) + " before the switch");
      continue;
    }
    ++sheets;
    if (run.status != 0 || !run.sheetSize || !run.screen) {
      fail("no sheet of year " + std::to_string(expected.year));
      continue;
    }
    // One year, one sheet, whatever the text that gave it.
    const auto [known, fresh] = sheetOfYear.emplace(expected.year, *run.screen);
    if (fresh) {
      firstTailOfYear[expected.year] = tail;
      // The January window's title names the year: a blank or the minus
      // sign, then the digits.
      const std::string title = std::string("January   ") + (expected.year < 0 ? "" : " ") +
                                std::to_string(expected.year) + " ";
      if (run.titles.find(title) == std::string::npos)
        fail("the titles \"" + run.titles + "\" do not name year " + std::to_string(expected.year));
    } else if (known->second != *run.screen) {
      fail("the sheet of year " + std::to_string(expected.year) + " differs from that of \"" +
           firstTailOfYear[expected.year] + "\"");
    }
  }
  // Every outcome occurs, and sheets of many years among them.
  EXPECT_GT(sheets, 0u);
  EXPECT_GT(usages, 0u);
  EXPECT_GT(stops, 0u);
  EXPECT_GT(sheetOfYear.size(), 50u);
  RecordProperty("tails", static_cast<int>(sheets + usages + stops));
}

}  // namespace
}  // namespace zuvuza
