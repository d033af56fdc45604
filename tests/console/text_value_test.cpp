/*
 * Checks the text values and the functions that make them: cutting, joining, repeating, number and
 * date texts, and the command tail. Texts hold arbitrary bytes, zero included, and at most 32767
 * of them; a longer result or a negative count is an illegal function call. The command tail and
 * the date come from a fake platform whose fields each test sets before the call, and which counts
 * how often it was asked.
 */
#include "console/text_value.h"

#include <gtest/gtest.h>

#include <string>

#include "console/error.h"
#include "support/error_of.h"
#include "support/tail_date_platform.h"

namespace zuvuza {
namespace {

using testing::ErrorOf;
using testing::TailAndDatePlatform;

using namespace std::string_literals;

TextValue T(std::string_view s) {
  return TextValue(s);
}

TEST(TextValue, HoldsAnyBytesUpToTheLimit) {
  // The s suffix keeps the leading zero byte; a plain literal would give an empty text.
  const std::string all = "\0\x01\r\n\xff "s;
  const TextValue t(all);
  EXPECT_EQ(t.length(), 6);
  EXPECT_EQ(t.view(), all);
  EXPECT_EQ(t[5], 0x20);
  // Indexing gives unsigned bytes, so FF does not come back as -1.
  EXPECT_EQ(t[4], 0xFF);
  EXPECT_EQ(TextValue(std::string(32767, 'x')).length(), 32767);
  EXPECT_EQ(ErrorOf([] { TextValue(std::string(32768, 'x')); }), kIllegalFunctionCall);
  EXPECT_TRUE(TextValue().empty());
  EXPECT_EQ(TextLength(TextValue()), 0);
}

TEST(TextValue, AssigningCopiesAndLeavesTheSourceAlone) {
  TextValue source = T("May");
  TextValue variable = T("December");
  AssignText(variable, source);
  EXPECT_EQ(variable.view(), "May");
  // Changing the source afterwards must not reach the variable, so the two may not share storage
  // that is altered in place.
  AssignText(source, T("x"));
  EXPECT_EQ(variable.view(), "May");
  AssignText(variable, TextValue());
  EXPECT_TRUE(variable.empty());
  AssignText(variable, variable);
  EXPECT_TRUE(variable.empty());
}

struct TailCase {
  std::string tail;  // as DOS leaves it, CR included
  std::string expected;
};

TEST(CommandTail, SkipsLeadingSpacesAndRaisesLetters) {
  // Only spaces are skipped at the front; a tab stays, and so do trailing spaces. The tail ends at
  // the first carriage return or zero byte, whichever comes first.
  const TailCase cases[] = {
      {"  1993\r", "1993"},
      {" 1993 \r", "1993 "},
      {" abcd\r", "ABCD"},
      {" 1e03\r", "1E03"},
      {"\t1993\r", "\t1993"},
      {"\r", ""},
      {"", ""},
      {"    \r", ""},
      {" a\tb c\r", "A\tB C"},
      {" 19\x00"
       "93\r"s,
       "19"},
      {" 19\r93\r", "19"},
      {" z{`\x82\xe9\r", "Z{`\x82\xe9"},  // only a to z change
  };
  for (const auto& c : cases) {
    TailAndDatePlatform platform;
    platform.tail.assign(c.tail.begin(), c.tail.end());
    EXPECT_EQ(CommandTail(platform).view(), c.expected) << c.tail;
  }
}

TEST(CommandTail, ReadsAnewAndOnlyWhatThePrefixHolds) {
  TailAndDatePlatform platform;
  const std::string s = " abc\r";
  platform.tail.assign(s.begin(), s.end());
  EXPECT_EQ(CommandTail(platform).view(), "ABC");
  EXPECT_EQ(CommandTail(platform).view(), "ABC");
  // Each call reads the tail again, so nothing is kept from the first.
  EXPECT_EQ(platform.tailReads, 2);

  // Without a CR in its 127 bytes the tail ends where the prefix ends.
  platform.tail.assign(40000, 'q');
  EXPECT_EQ(CommandTail(platform).view(), std::string(127, 'Q'));
}

struct DateCase {
  DosDate date;
  std::string expected;
};

TEST(DateText, IsMonthDayCenturyYear) {
  // Each part keeps its last digits: month 255 gives 55 and day 100 gives 00. Years count modulo
  // 10000 and upwards from below zero, so -1 gives 9999 and -32768 gives 10000 - 2768 = 7232. The
  // text thus has ten characters for any of these dates.
  const DateCase cases[] = {
      {{2000, 12, 31}, "12-31-2000"},   {{1980, 1, 1}, "01-01-1980"},
      {{1993, 3, 5}, "03-05-1993"},     {{1999, 10, 9}, "10-09-1999"},
      {{2099, 12, 31}, "12-31-2099"},   {{2150, 6, 1}, "06-01-2150"},
      {{1066, 10, 14}, "10-14-1066"},   {{5, 2, 3}, "02-03-0005"},
      {{0, 2, 3}, "02-03-0000"},        {{-1, 2, 3}, "02-03-9999"},
      {{-32768, 2, 3}, "02-03-7232"},   {{32767, 2, 3}, "02-03-2767"},
      {{1993, 255, 100}, "55-00-1993"},
  };
  for (const auto& c : cases) {
    TailAndDatePlatform platform;
    platform.date = c.date;
    const TextValue text = DateText(platform);
    EXPECT_EQ(text.view(), c.expected) << c.date.year;
    EXPECT_EQ(text.length(), 10);
  }
}

TEST(DateText, AsksForTheDateAtEveryCall) {
  TailAndDatePlatform platform;
  platform.date = {1993, 12, 31};
  const TextValue before = DateText(platform);
  platform.date = {1994, 1, 1};
  EXPECT_NE(DateText(platform), before);
  EXPECT_EQ(platform.dateReads, 2);
  EXPECT_EQ(RightPart(DateText(platform), 4).view(), "1994");
}

struct PartCase {
  std::string text;
  std::int16_t count;
  std::string left;
  std::string right;
};

TEST(Parts, CutFromEitherEnd) {
  // A count beyond the length gives the whole text, and zero bytes are counted like others.
  const PartCase cases[] = {
      {"12-31-2000", 4, "12-3", "2000"}, {"abc", 0, "", ""}, {"abc", 3, "abc", "abc"},
      {"abc", 32767, "abc", "abc"},      {"", 5, "", ""},    {"a\0c"s, 2, "a\0"s, "\0c"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeftPart(T(c.text), c.count).view(), c.left) << c.text << " " << c.count;
    EXPECT_EQ(RightPart(T(c.text), c.count).view(), c.right) << c.text << " " << c.count;
  }
  for (const std::int16_t bad : {-1, -32768}) {
    EXPECT_EQ(ErrorOf([&] { LeftPart(T("abc"), bad); }), kIllegalFunctionCall);
    // The count is checked even when the text is empty.
    EXPECT_EQ(ErrorOf([&] { RightPart(TextValue(), bad); }), kIllegalFunctionCall);
  }
}

TEST(Parts, BuildTheMonthWindowsLines) {
  // IntegerText already puts a space before 5, so the join is two spaces and a 5, and the last two
  // characters line up with "17".
  EXPECT_EQ(RightPart(JoinText(T(" "), IntegerText(5)), 2).view(), " 5");
  EXPECT_EQ(RightPart(JoinText(T(" "), IntegerText(17)), 2).view(), "17");
  EXPECT_EQ(LeftPart(JoinText(T("May"), Blanks(10)), 10).view(), "May       ");
}

TEST(Blanks, GivesSpaces) {
  EXPECT_EQ(Blanks(0).view(), "");
  EXPECT_EQ(Blanks(3).view(), "   ");
  EXPECT_EQ(Blanks(32767).view(), std::string(32767, ' '));
  EXPECT_EQ(ErrorOf([] { Blanks(-1); }), kIllegalFunctionCall);
}

TEST(RepeatFirst, RepeatsOnlyTheFirstCharacter) {
  EXPECT_EQ(RepeatFirst(4, T("\xcd")).view(), "\xcd\xcd\xcd\xcd");
  EXPECT_EQ(RepeatFirst(3, T("ab")).view(), "aaa");
  EXPECT_EQ(RepeatFirst(0, T("a")).view(), "");
  EXPECT_EQ(RepeatFirst(2, T("\0"s)).view(), "\0\0"s);
  // An empty text has no first character, which is an error even when nothing is to be repeated.
  EXPECT_EQ(ErrorOf([] { RepeatFirst(0, TextValue()); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { RepeatFirst(-1, TextValue()); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { RepeatFirst(-1, T("a")); }), kIllegalFunctionCall);
}

TEST(IntegerText, SignThenDigits) {
  // A space takes the place of the sign for zero and above. -32768 has no positive 16-bit
  // counterpart, so its digits cannot come from simply negating it in that type.
  const std::pair<std::int16_t, std::string> cases[] = {
      {0, " 0"},         {7, " 7"},          {-1, "-1"},   {1993, " 1993"},
      {32767, " 32767"}, {-32768, "-32768"}, {-10, "-10"}, {100, " 100"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(IntegerText(value).view(), expected) << value;
  }
}

TEST(JoinText, PutsTheSecondAfterTheFirst) {
  EXPECT_EQ(JoinText(T("Jan"), T("uary")).view(), "January");
  EXPECT_EQ(JoinText(TextValue(), T("x")).view(), "x");
  EXPECT_EQ(JoinText(T("x"), TextValue()).view(), "x");
  EXPECT_EQ(JoinText(TextValue(), TextValue()).view(), "");
  const TextValue a(std::string(20000, 'a'));
  const TextValue b(std::string(12767, 'b'));
  // 20000 + 12767 is exactly the limit, and one more character in the next check exceeds it.
  EXPECT_EQ(JoinText(a, b).length(), 32767);
  EXPECT_EQ(ErrorOf([&] { JoinText(a, JoinText(b, T("c"))); }), kIllegalFunctionCall);
  // Each inner join is legal at 32767, but together they make 65534, which would be -2 in signed
  // 16 bits and slip past a length check done in that type.
  EXPECT_EQ(ErrorOf([&] { JoinText(JoinText(a, b), JoinText(a, b)); }), kIllegalFunctionCall);
}

}  // namespace
}  // namespace zuvuza
