// Calendar arithmetic: day numbers, weekdays, month lengths and month names.
//
// Day numbers come from one closed formula with an every-fourth-year leap
// rule and no century rule; year 0 and negative years are ordinary years.
// Only differences of day numbers and their remainders modulo 7 mean
// anything (1 January 1993 is day 34031).
#pragma once

#include <cstdint>

#include "console/item_list.h"
#include "console/text_value.h"

namespace zuvuza {

inline constexpr std::int16_t kJanuary = 1;
inline constexpr std::int16_t kDecember = 12;
// The month after December, in the same year; the arithmetic treats it as
// January of the following year.
inline constexpr std::int16_t kMonthAfterDecember = 13;

struct MonthOfYear {
  std::int16_t month;
  std::int16_t year;

  bool operator==(const MonthOfYear&) const = default;
};

// Day number of the first day of `month` (1 to 13) of `year`; any other
// month raises error 5.
std::int32_t DayNumber(std::int16_t month, std::int16_t year);
// Weekday code of a day: 1 Monday ... 7 Sunday.
std::int16_t Weekday(std::int32_t dayNumber);
// The month that follows `month` (1 to 12), in the form DayNumber accepts:
// December is followed by month 13 of the same year. Any other month raises
// error 5.
MonthOfYear NextMonth(std::int16_t month, std::int16_t year);
// Number of days of `month` (1 to 12) of `year`; any other month raises
// error 5.
std::int16_t MonthLength(std::int16_t month, std::int16_t year);

// Name of `month` read from the program's item list: the list is rewound to
// the first month-name line and `month` items are read, so the position is
// left after the name. A month below 1 raises error 5; one above 12 reads
// past the twelfth name, which is error 4.
TextValue MonthName(ItemList& items, std::int16_t month);

}  // namespace zuvuza
