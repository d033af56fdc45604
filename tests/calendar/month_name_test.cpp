#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar/calendar.h"
#include "console/error.h"
#include "console/item_list.h"
#include "console/text_value.h"
#include "support/error_of.h"

namespace zuvuza {
namespace {

constexpr std::string_view kNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

using testing::ErrorOf;

// The error a month's lookup stops the run with, if any.
std::optional<int> ErrorNumber(ItemList& items, std::int16_t month) {
  return ErrorOf([&] { MonthName(items, month); });
}

TEST(MonthName, EveryMonthWithoutBlanks) {
  ItemList items;
  // Backwards, so that each lookup has to start again from the first name.
  for (std::int16_t m = 12; m >= 1; --m) {
    EXPECT_EQ(MonthName(items, m).view(), kNames[m - 1]) << m;
  }
}

TEST(MonthName, LeavesThePositionAfterTheName) {
  ItemList items;
  EXPECT_EQ(MonthName(items, 6).view(), "June");
  TextValue next;
  items.ReadItem(next);
  EXPECT_EQ(next.view(), "July");
}

TEST(MonthName, ReadingPastDecemberIsOutOfData) {
  ItemList items;
  items.RewindItems(163);
  TextValue name;
  for (int i = 0; i < 12; ++i) items.ReadItem(name);
  EXPECT_EQ(name.view(), "December");
  EXPECT_EQ(ErrorOf([&] { items.ReadItem(name); }), kOutOfData)
      << "a thirteenth read gave " << name.view();
  EXPECT_EQ(ErrorNumber(items, 13), kOutOfData);
  EXPECT_EQ(ErrorNumber(items, 32767), kOutOfData);
}

TEST(MonthName, MonthBelowJanuaryIsIllegal) {
  ItemList items;
  EXPECT_EQ(ErrorNumber(items, 0), kIllegalFunctionCall);
  EXPECT_EQ(ErrorNumber(items, -1), kIllegalFunctionCall);
  // The list is untouched: a read still starts from the first name.
  TextValue first;
  items.ReadItem(first);
  EXPECT_EQ(first.view(), "January");
}

}  // namespace
}  // namespace zuvuza
