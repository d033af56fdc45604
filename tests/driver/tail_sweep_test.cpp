// Every four-character command tail over the characters that matter to the
// year's conversion, run as a whole program: each run ends in a sheet, in the
// usage line, or in an overflow or type-mismatch stop before the display was
// switched, and which one it is, and the sheet's year, follow from a reading
// of the year text written here apart from the program's conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "console/error.h"
#include "driver/year_sheet.h"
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
  void wait() override {}  // a key is always waiting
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

// What a year text must give: its reading as a number, by the rules of the
// text-to-number conversion for the characters of the alphabet, and the
// year's rounding, written here apart from the program's conversion. The
// numbers of four characters are small: their values are kept exactly, as
// a whole mantissa and a power of ten.
struct Expected {
  int error = 0;  // 6 or 13, or 0 for a sheet
  int year = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The year of a whole number, or an overflow outside the 16-bit range.
Expected YearOf(long long value) {
  if (value < -32768 || value > 32767) return {kOverflow, 0};
  return {0, static_cast<int>(value)};
}

// mantissa x 10^power, rounded to a whole number with halves to the even one.
Expected YearOf(bool negative, long long mantissa, int power) {
  if (mantissa == 0) return {0, 0};
  long long whole = mantissa;
  if (power > 0) {
    if (power > 5) return {kOverflow, 0};  // at least a million
    for (int i = 0; i < power; ++i) whole *= 10;
  } else if (power < 0) {
    if (power < -18) return {0, 0};  // far below a half
    long long divisor = 1;
    for (int i = 0; i < -power; ++i) divisor *= 10;
    whole = mantissa / divisor;
    const long long twice = 2 * (mantissa % divisor);
    if (twice > divisor || (twice == divisor && whole % 2 != 0)) ++whole;
  }
  return YearOf(negative ? -whole : whole);
}

// Based notation: the text after the ampersand.
Expected Based(std::string_view text) {
  std::size_t at = 0;
  int base = 8;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'O')) {
    base = text[at] == 'H' ? 16 : 8;
    ++at;
  }
  bool sign = false, negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    sign = true;
    negative = text[at] == '-';
    ++at;
  }
  long long value = 0;
  int digits = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit = -1;
    if (IsDigit(c)) digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
    ++digits;
  }
  if ((sign && digits == 0) || (negative && value != 0)) return {kOverflow, 0};
  const char mark = at < text.size() ? text[at] : '\0';
  if (mark == '@') return {kTypeMismatch, 0};
  // Four characters hold at most three octal or two hexadecimal digits: the
  // value is below 8000h and keeps its sign in 16 bits as in 32.
  return YearOf(value);
}

// Decimal notation from `start`, the first character after the leading
// blanks.
Expected Decimal(std::string_view text, std::size_t start) {
  std::size_t at = start;
  const auto passBlanks = [&] {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  };
  const auto next = [&] { return at < text.size() ? text[at] : '\0'; };
  passBlanks();
  bool negative = false;
  if (next() == '+' || next() == '-') {
    negative = next() == '-';
    ++at;
    passBlanks();
  }
  long long mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (;; ++at, passBlanks()) {
    if (IsDigit(next())) {
      mantissa = mantissa * 10 + (next() - '0');
      ++digits;
      if (point) ++decimals;
    } else if (next() == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool exponent = false;
  int exponentValue = 0;
  bool exponentNegative = false;
  if (next() == 'E' || next() == 'D') {
    exponent = true;
    ++at;
    passBlanks();
    if (next() == '+' || next() == '-') {
      exponentNegative = next() == '-';
      ++at;
      passBlanks();
    }
    for (; IsDigit(next()); ++at, passBlanks()) exponentValue = exponentValue * 10 + (next() - '0');
  }
  const bool wholeDigits = digits > 0 && !point && !exponent;
  switch (next()) {
    case '%':
      // Four characters hold no whole number outside the 16-bit range.
      if (at != start && !wholeDigits) return {kTypeMismatch, 0};
      break;
    case '&':
      if (!wholeDigits) return {kTypeMismatch, 0};
      break;
    case '@':
      if (exponent) return {kTypeMismatch, 0};
      break;
    default:
      break;
  }
  if (digits == 0) return {0, 0};
  return YearOf(negative, mantissa, (exponentNegative ? -exponentValue : exponentValue) - decimals);
}

Expected Expect(std::string_view text) {
  // Letters count in either case.
  std::string yearText(text);
  for (char& c : yearText) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::size_t start = 0;
  while (start < yearText.size() &&
         (yearText[start] == ' ' || yearText[start] == '\t' || yearText[start] == '\n')) {
    ++start;
  }
  if (start < yearText.size() && yearText[start] == '&') {
    return Based(std::string_view(yearText).substr(start + 1));
  }
  return Decimal(yearText, start);
}

// The reading on texts whose results the conversion's description gives.
TEST(TailSweepReading, GivesTheValuesTheConversionDescribes) {
  struct Case {
    const char* text;
    Expected expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"1993", {0, 1993}},
           {"0093", {0, 93}},
           {"19 3", {0, 193}},
           {"-123", {0, -123}},
           {"+199", {0, 199}},
           {"1E03", {0, 1000}},
           {"1D03", {0, 1000}},
           {"12E+", {0, 12}},
           {"19.5", {0, 20}},
           {".5E1", {0, 5}},
           {"12AB", {0, 12}},
           {"ABCD", {0, 0}},
           {"", {0, 0}},
           {"-", {0, 0}},
           {"&HFF", {0, 255}},
           {"&O17", {0, 15}},
           {"&777", {0, 511}},
           {"&H-1", {kOverflow, 0}},
           {"199%", {0, 199}},
           {"1.5%", {kTypeMismatch, 0}},
           {"1E2@", {kTypeMismatch, 0}},
           {"1.5#", {0, 2}},
           {"12.5", {0, 12}},
           {"13.5", {0, 14}},
           {"-0.5", {0, 0}},
           {"-1.5", {0, -2}},
           {"32e3", {0, 32000}},
           {"33e3", {kOverflow, 0}},
           {"-4e4", {kOverflow, 0}},
           {"E5%", {kTypeMismatch, 0}},
           {"-.@", {0, 0}},
           {"&%", {0, 0}},
           {"&@", {kTypeMismatch, 0}},
           {"& H1", {0, 0}},
           {"\t&H1", {0, 1}},
           {"1 &", {0, 1}},
           {"1.0&", {kTypeMismatch, 0}},
       }) {
    const Expected got = Expect(c.text);
    EXPECT_EQ(got.error, c.expected.error) << '"' << c.text << '"';
    EXPECT_EQ(got.year, c.expected.year) << '"' << c.text << '"';
  }
}

std::string TailOf(std::size_t index) {
  std::string tail(4, ' ');
  for (int place = 3; place >= 0; --place) {
    tail[place] = kAlphabet[index % kAlphabet.size()];
    index /= kAlphabet.size();
  }
  return tail;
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
    const Expected expected = Expect(blanks == std::string::npos ? "2026" : tail);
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
