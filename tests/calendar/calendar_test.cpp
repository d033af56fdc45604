/*
 * Checks the calendar routines against worked literals, rules that must hold over the year range,
 * and the Gregorian calendar of std::chrono. DayNumber gives the first of a month as a running
 * count with every fourth year a leap year, and Weekday reduces that count to 1 (Monday) to 7
 * (Sunday). The two calendars therefore agree from March 1900 to February 2100, and a separate
 * test pins the drift beyond.
 */
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/error.h"
#include "support/error_of.h"

namespace zuvuza {
namespace {

namespace chr = std::chrono;

using testing::ErrorOf;

// dayNumber and weekday belong to the first of the month: 34031 for January 1993 leaves 4 on
// division by 7, hence weekday 5, a Friday.
struct Worked {
  std::int16_t month;
  std::int16_t year;
  std::int32_t dayNumber;
  std::int16_t weekday;
  std::int16_t days;
};

// 1900 and 2100 pin the 29-day February; years 0 and -1 carry the count below zero.
constexpr Worked kWorked[] = {
    {1, 1993, 34031, 5, 31}, {2, 1993, 34062, 1, 28}, {12, 1993, 34365, 3, 31},
    {2, 1992, 33696, 6, 29}, {2, 2000, 36618, 2, 29}, {1, 1900, 62, 7, 31},
    {2, 1900, 93, 3, 29},    {2, 2100, 73143, 1, 29}, {1, 0, -693913, 5, 31},
    {1, -1, -694278, 4, 31}, {2, -1, -694247, 7, 28},
};

TEST(Calendar, WorkedValues) {
  for (const Worked& w : kWorked) {
    SCOPED_TRACE(::testing::Message() << w.month << "/" << w.year);
    EXPECT_EQ(DayNumber(w.month, w.year), w.dayNumber);
    EXPECT_EQ(Weekday(w.dayNumber), w.weekday);
    EXPECT_EQ(MonthLength(w.month, w.year), w.days);
  }
  // December is followed by month 13 of the same year, which is January of
  // the next.
  EXPECT_EQ(NextMonth(12, 1993), (MonthOfYear{13, 1993}));
  // December's 34365 plus its 31 days; both spellings of January must land here.
  EXPECT_EQ(DayNumber(13, 1993), 34396);
  EXPECT_EQ(DayNumber(1, 1994), 34396);
}

TEST(Calendar, NextMonthStepsWithinTheYear) {
  for (std::int16_t m = 1; m <= 12; ++m) {
    EXPECT_EQ(NextMonth(m, -7), (MonthOfYear{static_cast<std::int16_t>(m + 1), -7}));
  }
}

// April, September and February of the following year are the months whose
// offsets (153, 306, 459) a factor a hair below 30.6 would make one too small.
TEST(Calendar, MonthOffsetsAtMultiplesOfFive) {
  // An offset one too small would show on both sides: March would come out as 30 days and April as
  // 31.
  EXPECT_EQ(DayNumber(4, 1993) - DayNumber(3, 1993), 31);
  EXPECT_EQ(DayNumber(5, 1993) - DayNumber(4, 1993), 30);
  EXPECT_EQ(DayNumber(9, 1993) - DayNumber(8, 1993), 31);
  EXPECT_EQ(DayNumber(10, 1993) - DayNumber(9, 1993), 30);
  EXPECT_EQ(DayNumber(2, 1994) - DayNumber(1, 1994), 31);
  EXPECT_EQ(DayNumber(3, 1994) - DayNumber(2, 1994), 28);
}

TEST(Calendar, WholeYearRange) {
  // Stops at 32766 because y + 1 must still fit a 16-bit year.
  for (int y = -32767; y <= 32766; ++y) {
    const auto year = static_cast<std::int16_t>(y);
    ASSERT_EQ(DayNumber(13, year), DayNumber(1, static_cast<std::int16_t>(y + 1))) << y;
  }
  for (int y = -32767; y <= 32767; ++y) {
    const auto year = static_cast<std::int16_t>(y);
    ASSERT_EQ(MonthLength(12, year), 31) << y;
    // Every fourth year is a leap year, negative ones and centuries included.
    ASSERT_EQ(MonthLength(2, year), (y % 4 == 0) ? 29 : 28) << y;
    for (std::int16_t m : {4, 6, 9, 11}) ASSERT_EQ(MonthLength(m, year), 30) << m << "/" << y;
    for (std::int16_t m : {1, 3, 5, 7, 8, 10}) ASSERT_EQ(MonthLength(m, year), 31) << m << "/" << y;
  }
  EXPECT_EQ(DayNumber(1, -32767), -12662059);
  EXPECT_EQ(DayNumber(13, 32767), 11274599);
}

// C++ remainders take the sign of the dividend, so negative counts need a floored one: -8 leaves
// 6, not -1, and gives 7.
TEST(Calendar, WeekdayOfNegativeDayNumbers) {
  EXPECT_EQ(Weekday(0), 1);
  EXPECT_EQ(Weekday(-1), 7);
  EXPECT_EQ(Weekday(-7), 1);
  EXPECT_EQ(Weekday(-8), 7);
  EXPECT_EQ(Weekday(INT32_MIN), 6);
  EXPECT_EQ(Weekday(INT32_MAX), 2);
}

unsigned GregorianWeekday(int month, int year) {
  return chr::weekday{chr::sys_days{chr::year{year} / month / 1}}.iso_encoding();
}

TEST(Calendar, AgreesWithGregorianFromMarch1900ToFebruary2100) {
  for (int y = 1900; y <= 2100; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // The calendars part after 28 February in 1900 and 2100. Firsts of months are compared, so
      // February 2100 still agrees while February 1900 does not yet.
      if ((y == 1900 && m < 3) || (y == 2100 && m > 2)) continue;
      SCOPED_TRACE(::testing::Message() << m << "/" << y);
      const auto month = static_cast<std::int16_t>(m);
      const auto year = static_cast<std::int16_t>(y);
      EXPECT_EQ(static_cast<unsigned>(Weekday(DayNumber(month, year))), GregorianWeekday(m, y));
      const chr::year_month_day_last last{chr::year{y} / chr::month(m) / chr::last};
      const unsigned gregorianDays = static_cast<unsigned>(last.day());
      // February 2100 keeps its weekday but has a leap day.
      const unsigned expected = (y == 2100 && m == 2) ? 29 : gregorianDays;
      EXPECT_EQ(static_cast<unsigned>(MonthLength(month, year)), expected);
    }
  }
}

// Outside that span the weekdays drift by a day for each century year not
// divisible by 400: earlier before it, later after it.
TEST(Calendar, DriftsFromGregorianOutsideThatSpan) {
  struct Drift {
    int month;
    int year;
    int days;
  };
  constexpr Drift kDrifts[] = {
      {2, 1900, -1}, {1, 1900, -1}, {6, 1850, -1}, {6, 1750, -2}, {6, 1650, -3},
      {6, 1550, -3}, {3, 2100, +1}, {6, 2150, +1}, {6, 2250, +2}, {6, 2500, +4},
  };
  EXPECT_EQ(Weekday(DayNumber(1, 1900)), 7);
  for (const Drift& d : kDrifts) {
    SCOPED_TRACE(::testing::Message() << d.month << "/" << d.year);
    const int ours =
        Weekday(DayNumber(static_cast<std::int16_t>(d.month), static_cast<std::int16_t>(d.year)));
    const int gregorian = static_cast<int>(GregorianWeekday(d.month, d.year));
    // Compares modulo 7, as weekdays wrap: for January 1900 ours is 7 and the Gregorian 1, so 7 -
    // 1 + 1 = 7 reduces to 0.
    EXPECT_EQ(((ours - gregorian - d.days) % 7 + 7) % 7, 0)
        << "ours " << ours << ", Gregorian " << gregorian;
  }
}

// DayNumber takes month 13, as NextMonth(12, year) yields it, but NextMonth and MonthLength stop
// at 12.
TEST(Calendar, MonthsOutsideTheYearAreIllegal) {
  EXPECT_EQ(ErrorOf([] { DayNumber(0, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { DayNumber(14, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { DayNumber(-32768, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { NextMonth(13, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { NextMonth(0, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { MonthLength(13, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { MonthLength(0, 1993); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { DayNumber(13, 1993); }), std::nullopt);
}

}  // namespace
}  // namespace zuvuza
