#include "calendar/calendar.h"

#include "console/error.h"

namespace zuvuza {
namespace {

// Tag of the first of the two month-name lines of the item list.
constexpr std::uint16_t kMonthNamesTag = 163;

// Quotient rounded toward minus infinity, for a positive divisor.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b < 0) ? q - 1 : q;
}

void RequireMonth(std::int16_t month, std::int16_t last) {
  if (month < kJanuary || month > last) RaiseError(kIllegalFunctionCall);
}

}  // namespace

std::int32_t DayNumber(std::int16_t month, std::int16_t year) {
  RequireMonth(month, kMonthAfterDecember);
  // January and February count as months 14 and 15 of the previous year, so
  // that the leap day falls at the end of the counted year.
  std::int64_t mm = month + 1;
  std::int64_t yy = year;
  if (month <= 2) {
    mm = month + 13;
    yy = year - 1;
  }
  // floor(yy * 365.25) and floor(mm * 30.6) in whole numbers. mm is 4 to 15
  // here, where 306 * mm / 10 gives the days before the month exactly
  // (153, 306 and 459 for mm = 5, 10 and 15, never one less).
  const std::int64_t yearDays = 365 * yy + FloorDiv(yy, 4);
  const std::int64_t monthDays = 306 * mm / 10;
  return static_cast<std::int32_t>(yearDays - 693975 + monthDays);
}

std::int16_t Weekday(std::int32_t dayNumber) {
  // Day 0 is a Monday; the remainder is taken toward minus infinity so that
  // negative day numbers give codes 1 to 7 as well.
  const std::int64_t d = dayNumber;
  return static_cast<std::int16_t>(d - 7 * FloorDiv(d, 7) + 1);
}

MonthOfYear NextMonth(std::int16_t month, std::int16_t year) {
  RequireMonth(month, kDecember);
  return {static_cast<std::int16_t>(month + 1), year};
}

std::int16_t MonthLength(std::int16_t month, std::int16_t year) {
  const MonthOfYear next = NextMonth(month, year);
  return static_cast<std::int16_t>(DayNumber(next.month, next.year) - DayNumber(month, year));
}

TextValue MonthName(ItemList& items, std::int16_t month) {
  if (month < kJanuary) RaiseError(kIllegalFunctionCall);
  items.RewindItems(kMonthNamesTag);
  TextValue name;
  for (std::int16_t i = 0; i < month; ++i) items.ReadItem(name);
  return name;
}

}  // namespace zuvuza
