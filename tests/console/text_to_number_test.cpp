/*
 * Converts texts to doubles and compares them with exact values or expected error numbers. The
 * tables pass through ExpectValues and ExpectErrors, which both call Number. Between them they
 * cover decimal and based notation, blanks, rounding, range limits and the type mark that may
 * close a number. Reading stops quietly at the first character that does not fit, so many
 * malformed texts still have a value, and errors are kept for overflow and for marks that do not
 * suit the number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/error.h"
#include "console/text_to_number.h"
#include "console/text_value.h"
#include "support/error_of.h"

namespace zuvuza {
namespace {

using testing::ErrorOf;
using namespace std::string_literals;

double Number(std::string_view text) {
  return TextToNumber(TextValue(text));
}

struct ValueCase {
  std::string text;
  double expected;
};

void ExpectValues(const std::vector<ValueCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    // Not-a-number equals nothing, so a value that was not assigned cannot pass the comparison
    // below.
    double value = std::nan("");
    const auto error = ErrorOf([&] { value = Number(c.text); });
    // A fatal failure leaves this helper, so the rest of the table is skipped after an unexpected
    // error.
    ASSERT_FALSE(error) << "error " << *error;
    EXPECT_EQ(value, c.expected);
    // Negative zero compares equal to zero, so the sign bit needs its own check; "-0" must give
    // plain zero.
    EXPECT_FALSE(std::signbit(value) && value == 0.0) << "negative zero";
  }
}

void ExpectErrors(int number, const std::vector<std::string>& texts) {
  for (const auto& text : texts) {
    EXPECT_EQ(ErrorOf([&] { Number(text); }), number) << "text \"" << text << "\"";
  }
}

TEST(TextToNumber, ReadsDecimalNotation) {
  // D marks an exponent just as E does. An exponent without usable digits counts as zero: "12E+"
  // is 12 and "1E+-3" is 1.
  ExpectValues({
      {"1993", 1993},
      {"0093", 93},
      {"-123", -123},
      {"+199", 199},
      {"1E03", 1000},
      {"1D03", 1000},
      {"1e03", 1000},
      {"1d+03", 1000},
      {"12E+", 12},
      {"12e", 12},
      {"19.5", 19.5},
      {".5E1", 5},
      {"5.", 5},
      {"12AB", 12},
      {"1,99", 1},
      {"1.2.3", 1.2},
      {"25E-2", 0.25},
      {"1E2.5", 100},
      {"1E+-3", 1},
      {"12-3", 12},
      {"0.000123", 0.000123},
      {"-0.5", -0.5},
      {"007.50", 7.5},
      {"1\x00"
       "2"s,
       1},
  });
}

TEST(TextToNumber, PassesOverBlanksInDecimalOnly) {
  // Blanks, carriage returns included, may stand between any parts of a decimal number. In based
  // notation they may come before the ampersand but end the number after it, so "&H1 0" is 1.
  ExpectValues({
      {"19 3", 193},
      {" \t\n1993", 1993},
      {"\r1993", 1993},
      {"1\r9\n9\t3 ", 1993},
      {"- 1 . 5 E 1", -15},
      {"1 e - 2", 0.01},
      {"  &H10", 16},
      {"& H10", 0},
      {"&H1 0", 1},
      {"&H 10", 0},
  });
}

TEST(TextToNumber, GivesZeroWithoutDigits) {
  // A zero with a huge exponent stays zero and does not overflow.
  ExpectValues({
      {"", 0},
      {"   ", 0},
      {"\r\n\t", 0},
      {"ABCD", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"E5", 0},
      {"-E5", 0},
      {".E", 0},
      {"-0", 0},
      {"0E999999", 0},
      {"-.0", 0},
  });
}

TEST(TextToNumber, KeepsNineteenSignificantDigits) {
  // Leading zeros do not use up any of the nineteen digits. In the last case 101 digits stand
  // before the point: nineteen are kept and the other 82 become a factor of 10 to the 82nd.
  ExpectValues({
      {"1234567890123456789", 1234567890123456789.0},
      // A twentieth digit before the point counts as a factor of ten, whatever it is.
      {"12345678901234567899", 12345678901234567890.0},
      {"12345678901234567891", 12345678901234567890.0},
      {"000000000000000000001234567890123456789", 1234567890123456789.0},
      // Further digits after the point are dropped, not rounded in.
      {"0.12345678901234567899999", 0.1234567890123456789},
      {"0." + std::string(23, '0') + "12345678901234567899", 1.234567890123456789e-24},
      {"1" + std::string(100, '0'), 1e100},
      {"1" + std::string(100, '9'), 1.999999999999999999e100},
  });
}

TEST(TextToNumber, RoundsToTheNearestDouble) {
  // Halfway cases go to the even neighbour: 9007199254740993 lies between ...992 and ...994 and
  // gives ...992. Results too small for a double become zero without an error, and
  // 2.4703282292062328E-324 is just over half the smallest double, so it rounds up.
  ExpectValues({
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // halfway, to even
      {"9007199254740995", 9007199254740996.0},
      {"1.7976931348623157E308", std::numeric_limits<double>::max()},
      {"1.797693134862315807E308", std::numeric_limits<double>::max()},
      {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062328E-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062327E-324", 0},
      {"-1E-400", 0},
      {"1E-99999999999999", 0},
      {"2.2250738585072014E-308", std::numeric_limits<double>::min()},
  });
}

TEST(TextToNumber, FailsWithOverflowOnHugeMagnitudes) {
  // Digits and exponent are judged together: 0.01E311 is 1E309, which is too large. In "1E400%"
  // the overflow wins over the unsuitable mark.
  ExpectErrors(kOverflow, {
                              "1E309",
                              "-1E309",
                              "1.797693134862315808E308",
                              "1E99999999999",
                              "1E400%",
                              "0.01E311",
                              "1" + std::string(100, '0') + "E209",
                          });
}

TEST(TextToNumber, ReadsBasedNotation) {
  // Without a letter the digits are octal, so &777 is 7*64 + 7*8 + 7 = 511. Values up to FFFF wrap
  // as signed 16-bit numbers and larger ones as signed 32-bit, so &HFFFF is -1 but &H10000 is
  // 65536. A closing & keeps &HFFFF at 65535.
  ExpectValues({
      {"&HFF", 255},
      {"&hff", 255},
      {"&O17", 15},
      {"&o17", 15},
      {"&777", 511},
      {"&", 0},
      {"&H", 0},
      {"&O", 0},
      {"&H-0", 0},
      {"&-0", 0},
      {"&H+10", 16},
      {"&+7", 7},
      {"&H8000", -32768},
      {"&HFFFF", -1},
      {"&H7FFF", 32767},
      {"&H10000", 65536},
      {"&HFFFF&", 65535},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&HFFFFFFFF", -1},
      {"&37777777777", -1},
      {"&18", 1},
      {"&H1G", 1},
      {"&H00000000000000001", 1},
      {"&HFFFF#", -1},
      {"&HFFFF!", -1},
      {"&H10%", 16},
      {"&HFFFF%", -1},
      {"&H7FFFFFFF&", 2147483647},
      {"&%", 0},
      {"&&", 0},
      {"&H 5", 0},
  });
}

TEST(TextToNumber, FailsWithOverflowInBasedNotation) {
  // &H100000000 and &40000000000 are both 2 to the 32nd, one more than fits. A sign with no digits
  // after it also overflows, while a bare "&H" is zero.
  ExpectErrors(kOverflow, {"&H-1", "&-1", "&H100000000", "&40000000000", "&H-", "&H+", "&-", "&H+%",
                           "&H123456789"});
}

TEST(TextToNumber, ChecksTypeMarks) {
  // A mark counts only where reading stopped, so in "1993x%" it is not looked at. A mark alone, or
  // after blanks, gives zero.
  ExpectValues({
      {"199%", 199},
      {"-32768%", -32768},
      {"32767 %", 32767},
      {"%", 0},
      {"  %", 0},
      {"\t\n%", 0},
      {"+5%", 5},
      {"1.5#", 1.5},
      {"1E2!", 100},
      {"1.5!", 1.5},
      {"#", 0},
      {"70000&", 70000},
      {"-2147483648&", -2147483648.0},
      {"2147483647&", 2147483647},
      {"1.5@", 1.5},
      {"1.2345@", 1.2345},
      {"@", 0},
      {"-.@", 0},
      {"922337203685477.5807@", 922337203685477.5807},
      {"-922337203685477.5808@", -922337203685477.5808},
      {"1993x%", 1993},
      {"1,5%", 1},
  });
  // The marks % and & refuse a point or an exponent, even in "1.0&". The @ mark allows up to four
  // decimals but no exponent, and its range reaches one step further below zero than above. With
  // &, a based value may not pass 2147483647.
  ExpectErrors(kTypeMismatch, {
                                  "1.5%",
                                  "1E2@",
                                  "1E2%",
                                  "32768%",
                                  "-32769%",
                                  "-%",
                                  ".%",
                                  "\r%",
                                  "E5%",
                                  "1.0&",
                                  "2147483648&",
                                  "\r&H10",  // after a carriage return the ampersand is a mark
                                  "1.23456@",
                                  "1E0@",
                                  "922337203685477.5808@",
                                  "-922337203685477.5809@",
                                  "&H10000%",
                                  "&H80000000&",
                                  "&HFFFFFFFF&",
                                  "&H1@",
                                  "&@",
                                  "12345678901234567890%",
                              });
}

TEST(TextToNumber, ExaminesAtMost128CharactersOfALongText) {
  const std::string fits = "1.5" + std::string(124, ' ') + "%";  // 128 characters
  const std::string over = "1.5" + std::string(125, ' ') + "%";  // 129
  // The mark is examined when it lies within the 128 characters.
  ExpectErrors(kTypeMismatch, {fits, std::string(200, ' ') + fits, std::string(120, ' ') + "1.5%",
                               "\n\t " + fits});
  // Leading spaces, tabs and newlines are not counted towards the 128. In the third case the 9 is
  // character 129; were it read, the blanks would be passed over and the result would be 79.
  ExpectValues({
      {over, 1.5},
      {std::string(200, ' ') + over, 1.5},
      {std::string(200, '\t') + "7" + std::string(127, ' ') + "9", 7},
      {std::string(130, ' '), 0},
      // A carriage return is no leading blank, so it is the first examined.
      {"\r" + fits, 1.5},
  });
}

}  // namespace
}  // namespace zuvuza
