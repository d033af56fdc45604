#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include "console/error.h"
#include "console/text_value.h"
#include "driver/year_sheet.h"
#include "support/error_of.h"
#include "whole_program.h"

namespace zuvuza {
namespace {

using testing::ErrorOf;
using testing::ExpectGolden;
using testing::RunYearSheet;
using testing::WholeRun;

// The year text's conversion, without a whole run.
struct YearCase {
  const char* text;
  int year;  // or the error number, when error is set
  bool error = false;
};

void PrintTo(const YearCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

// A test name for a year text: letters and digits as they are, the other
// characters as words.
std::string NameOf(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == '-') {
      name += "Minus";
    } else if (c == '.') {
      name += "Point";
    } else if (c == '&') {
      name += "Amp";
    } else if (c == '%') {
      name += "Percent";
    } else {
      name += "X" + std::to_string(static_cast<unsigned char>(c));
    }
  }
  return name;
}

class YearOfTextTest : public ::testing::TestWithParam<YearCase> {};

TEST_P(YearOfTextTest, RoundsHalvesToEvenAndChecksTheRange) {
  const YearCase& c = GetParam();
  if (!c.error) {
    EXPECT_EQ(YearOfText(TextValue(c.text)), c.year) << c.text;
    return;
  }
  EXPECT_EQ(ErrorOf([&] { YearOfText(TextValue(c.text)); }), c.year) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Years, YearOfTextTest,
    ::testing::Values(YearCase{"1993", 1993}, YearCase{"0093", 93}, YearCase{"12.5", 12},
                      YearCase{"13.5", 14}, YearCase{"-0.5", 0}, YearCase{"-1.5", -2},
                      YearCase{"-999", -999}, YearCase{"0000", 0}, YearCase{"ABCD", 0},
                      YearCase{"32e3", 32000}, YearCase{"&H7D", 125}, YearCase{"&HFFFF", -1},
                      YearCase{"33e3", kOverflow, true}, YearCase{"-4e4", kOverflow, true},
                      YearCase{"1.5%", kTypeMismatch, true}, YearCase{"&H-1", kOverflow, true}),
    [](const auto& info) { return NameOf(info.param.text); });

// The year text's conversion at the edges of the 16-bit range, with longer
// texts than the command line passes.
TEST(YearOfText, KeepsTheSixteenBitRange) {
  EXPECT_EQ(YearOfText(TextValue("32767.4")), 32767);
  EXPECT_EQ(YearOfText(TextValue("-32768.5")), -32768);
  for (const char* text : {"32767.5", "-32768.6", "1E300"}) {
    EXPECT_EQ(ErrorOf([&] { YearOfText(TextValue(text)); }), kOverflow) << text;
  }
}

constexpr BiosKey kKeyA{'a', 0x1E};
constexpr BiosKey kF1{0x00, 0x3B};

PcConfig Config(std::string tail) {
  PcConfig config;
  config.commandTail = std::move(tail);
  config.date = DosDate{2026, 12, 22};
  config.cursorRow = 1;  // below the prompt put on the start screen
  config.keys = {kKeyA};
  return config;
}

// The start screen shows the command that started the program.
void TypedCommand(EmulatedPc& pc) {
  const std::string prompt = "C:\\>zuvuza";
  auto memory = pc.videoMemory(kColourSegment);
  for (std::size_t i = 0; i < prompt.size(); ++i) memory[2 * i] = prompt[i];
}

// The error line names the failing call's place, which moves with the code.
std::string MaskAddress(std::string image) {
  static constexpr std::string_view kLead = "at address ";
  for (std::size_t at = image.find(kLead); at != std::string::npos;
       at = image.find(kLead, at + 1)) {
    const std::size_t digits = at + kLead.size();
    if (image.size() >= digits + 9 && image[digits + 4] == ':') {
      image.replace(digits, 9, "####:####");
    }
  }
  return image;
}

struct RunCase {
  const char* name;
  std::string tail;
  int status;
  const char* waiting;  // golden of the screen at the key wait, if any
  const char* final;    // golden of the screen after the run, if any
  // Changes to the PC's start-up beyond the command tail, if any.
  void (*setup)(PcConfig&) = nullptr;
  // What the redirected standard output must hold (error address masked).
  const char* output = nullptr;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name << " (tail \"" << c.tail << "\")";
}

class WholeProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(WholeProgramTest, EndsWithTheScreensAndStatusExpected) {
  const RunCase& c = GetParam();
  PcConfig config = Config(c.tail);
  if (c.setup != nullptr) c.setup(config);
  const WholeRun run = RunYearSheet(config, TypedCommand);
  EXPECT_EQ(run.status, c.status);
  if (c.waiting != nullptr) {
    ASSERT_TRUE(run.waiting) << "the program never waited for a key";
    ExpectGolden(*run.waiting, c.waiting);
  }
  if (c.final != nullptr) ExpectGolden(MaskAddress(run.final), c.final);
  if (c.output != nullptr) {
    EXPECT_EQ(MaskAddress(run.output), c.output);
  } else {
    EXPECT_EQ(run.output, "") << "standard output is the screen";
  }
}

void OutputRedirected(PcConfig& config) {
  config.outputRedirected = true;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WholeProgramTest,
    ::testing::Values(
        // Sheets: the driver's rows on the 80 x 50 screen, the start-up
        // display back after the key.
        RunCase{"NoArgument", "", 0, "sheet_2026", "restored"},
        RunCase{"Year1993", "1993", 0, "sheet_1993", "restored"},
        RunCase{"LeadingBlanks", "  1993", 0, "sheet_1993", "restored"},
        RunCase{"Year1998", "1998", 0, "sheet_1998", "restored"},
        RunCase{"Year2000", "2000", 0, "sheet_2000", "restored"},
        RunCase{"Year2100", "2100", 0, "sheet_2100", "restored"},
        RunCase{"HalfDown", "12.5", 0, "sheet_12", "restored"},
        RunCase{"HalfUp", "13.5", 0, "sheet_14", "restored"},
        RunCase{"Negative", "-999", 0, "sheet_-999", "restored"},
        RunCase{"Zero", "0000", 0, "sheet_0", "restored"},
        RunCase{"NoNumber", "ABCD", 0, "sheet_0", "restored"},
        RunCase{"Exponent", "32e3", 0, "sheet_32000", "restored"},
        // Any key ends the wait, two-character keys too.
        RunCase{"FunctionKey", "1993", 0, nullptr, "restored",
                [](PcConfig& config) { config.keys = {kF1}; }},
        // The end of redirected standard input ends the wait.
        RunCase{"EndOfRedirectedInput", "1993", 0, "sheet_1993", "restored",
                [](PcConfig& config) {
                  config.keys.clear();
                  config.inputRedirected = true;
                }},
        // The usage line below the command, on the screen as found.
        RunCase{"TwoCharacters", "93", 0, nullptr, "usage"},
        RunCase{"FiveCharacters", "19933", 0, nullptr, "usage"},
        RunCase{"TrailingBlank", "1993 ", 0, nullptr, "usage"},
        RunCase{"BlankInside", "19 3", 0, "sheet_193", "restored"},
        // Error stops before the display is switched.
        RunCase{"Overflow", "33e3", 255, nullptr, "overflow"},
        RunCase{"NegativeOverflow", "-4e4", 255, nullptr, "overflow"},
        RunCase{"TypeMark", "1.5%", 255, nullptr, "type_mismatch"},
        RunCase{"NegativeHex", "&H-1", 255, nullptr, "overflow"},
        // An EGA cannot show fifty rows.
        RunCase{"Ega", "1993", 255, nullptr, "ega",
                [](PcConfig& config) {
                  config.adapter = Adapter::Ega;
                  config.monitorKind = MonitorKind::Colour350;
                }},
        // Redirected standard output takes the console's text: the usage
        // line, the date and the banner, the error line without the prompt.
        RunCase{"RedirectedUsageLine", "93", 0, nullptr, "start", OutputRedirected,
                "The Format should be (zuvuza 1993).\r\n"},
        RunCase{"RedirectedDateAndBanner", "1993", 0, nullptr, nullptr, OutputRedirected,
                "12-22-2026zuvuza year calendar - press any key to quit"},
        RunCase{"RedirectedErrorLine", "1.5%", 255, nullptr, "start", OutputRedirected,
                "\r\nType mismatch in module ZUVUZA   at address ####:####\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuvuza
