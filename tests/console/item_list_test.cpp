/*
 * Reads comma-separated items out of a list stored as bytes and checks each text or error that
 * comes back. Most tests build a list, from its built-in month lines or from bytes made by Stored,
 * then call ReadOne until the data runs out. The list keeps its reading place between calls, so
 * the order of reads and rewinds within a test matters, and a fresh list starts at its first line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/error.h"
#include "console/item_list.h"
#include "console/text_value.h"
#include "support/error_of.h"

namespace zuvuza {
namespace {

using testing::ErrorOf;
using namespace std::string_literals;

const std::vector<std::string> kMonths = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};

std::string ReadOne(ItemList& list) {
  TextValue item;
  list.ReadItem(item);
  return std::string(item.view());
}

// A stored form from (tag, text) lines.
std::string Stored(const std::vector<std::pair<std::uint16_t, std::string>>& lines) {
  std::string out;
  for (const auto& [tag, text] : lines) {
    // The tag goes low byte first: 163 is stored as A3 00.
    out += static_cast<char>(tag & 0xFF);
    out += static_cast<char>(tag >> 8);
    out += text;
    out += '\0';
  }
  // The end is a tag of FFFF followed by a 01 byte.
  return out + "\xff\xff\x01";
}

TEST(ItemList, StoresTheTwoMonthLines) {
  const std::string expected =
      "\xa3\x00 January, February, March, April, May, June\x00"
      "\xa4\x00 July, August, September, October, November, December\x00"
      "\xff\xff\x01"s;
  // The expected text needs its s suffix, since a plain literal would be cut at the first zero
  // byte.
  EXPECT_EQ(ItemList().stored(), expected);
}

TEST(ItemList, GivesTheTwelveMonthsThenOutOfData) {
  ItemList list;
  list.RewindItems(163);
  for (const auto& month : kMonths) EXPECT_EQ(ReadOne(list), month);
  EXPECT_EQ(ErrorOf([&] { ReadOne(list); }), kOutOfData);
  // A failed read does not move past the end, so a second one fails alike until a rewind.
  EXPECT_EQ(ErrorOf([&] { ReadOne(list); }), kOutOfData);
  list.RewindItems(163);
  EXPECT_EQ(ReadOne(list), "January");
}

TEST(ItemList, ReadsFromTheFirstLineWhenNeverRewound) {
  ItemList list;
  EXPECT_EQ(ReadOne(list), "January");
  EXPECT_EQ(ReadOne(list), "February");
}

TEST(ItemList, RewindsToTheFirstLineWithTagAtLeastTheGiven) {
  const std::pair<std::uint16_t, std::string> cases[] = {
      {0, "January"},
      {1, "January"},
      {163, "January"},
      {164, "July"},
  };
  for (const auto& [tag, first] : cases) {
    ItemList list;
    list.RewindItems(tag);
    EXPECT_EQ(ReadOne(list), first) << tag;
  }
  // The last month line has tag 164, so these find no line. FFFF equals the end mark's tag, which
  // must not be taken for a line.
  for (const std::uint16_t tag : {165, 1000, 0xFFFF}) {
    ItemList list;
    list.RewindItems(tag);
    EXPECT_EQ(ErrorOf([&] { ReadOne(list); }), kOutOfData) << tag;
  }
}

struct ItemCase {
  std::string line;
  std::vector<std::string> items;
};

TEST(ItemList, SplitsItemsAndTrimsOnlyTrailingSpaces) {
  // Spaces, tabs and newlines are skipped before an item, but just spaces are cut after it. A
  // carriage return belongs to the item. Commas separate, so "a," holds two items and an empty
  // line holds one.
  const ItemCase cases[] = {
      {" a , b\t,c  ", {"a", "b\t", "c"}},
      {"\t\n x y ,z", {"x y", "z"}},
      {"\ra ,b\r", {"\ra", "b\r"}},
      {"\"  quoted, with comma \" , next", {"  quoted, with comma ", "next"}},
      {"\"unclosed", {"unclosed"}},
      {"a,,b", {"a", "", "b"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {"MiXeD\xe9", {"MiXeD\xe9"}},
      {"a\x01"
       "b",
       {"a\x01"
        "b"}},
  };
  for (const auto& c : cases) {
    ItemList list(Stored({{10, c.line}}));
    for (const auto& expected : c.items) EXPECT_EQ(ReadOne(list), expected) << c.line;
    EXPECT_EQ(ErrorOf([&] { ReadOne(list); }), kOutOfData) << c.line;
  }
}

TEST(ItemList, GoesOnToTheNextLine) {
  // The empty line still yields one empty item. Rewinding to 3 lands on tag 7, the next one
  // present.
  ItemList list(Stored({{1, "a,b"}, {2, ""}, {7, " c"}}));
  EXPECT_EQ(ReadOne(list), "a");
  EXPECT_EQ(ReadOne(list), "b");
  EXPECT_EQ(ReadOne(list), "");
  EXPECT_EQ(ReadOne(list), "c");
  list.RewindItems(3);
  EXPECT_EQ(ReadOne(list), "c");
  list.RewindItems(2);
  EXPECT_EQ(ReadOne(list), "");
}

TEST(ItemList, FailsOnWhatFollowsAQuotedItem) {
  ItemList list(Stored({{1, "\"a\" x, b"}}));
  TextValue item(std::string_view("old"));
  EXPECT_EQ(ErrorOf([&] { list.ReadItem(item); }), kSyntaxError);
  // The failed read leaves the caller's value as it was.
  EXPECT_EQ(item.view(), "old");

  // A carriage return is no blank between items.
  ItemList returned(Stored({{1, "\"a\" \r, b"}}));
  EXPECT_EQ(ErrorOf([&] { ReadOne(returned); }), kSyntaxError);

  ItemList fine(Stored({{1, "\"a\"  ,\"b\""}}));
  EXPECT_EQ(ReadOne(fine), "a");
  EXPECT_EQ(ReadOne(fine), "b");
}

TEST(ItemList, StopsAtTheEndMarkByteAndAtAMissingEnd) {
  // A 01 byte at the start of an item ends the data, whereas inside an item it is ordinary text.
  // The literal is split because "\x01a" would be read as one longer hex escape.
  ItemList early(Stored({{1,
                          "\x01"
                          "after"}}));
  EXPECT_EQ(ErrorOf([&] { ReadOne(early); }), kOutOfData);

  // Stored forms cut short anywhere read no further than their bytes.
  const std::string whole = Stored({{1, "a, b"}});
  for (std::size_t n = 0; n < whole.size(); ++n) {
    ItemList cut(whole.substr(0, n));
    const auto error = ErrorOf([&] {
      // The whole form has two items, so four reads must run into an error at every cut.
      for (int i = 0; i < 4; ++i) ReadOne(cut);
    });
    EXPECT_TRUE(error == kOutOfData || error == kSyntaxError) << n;
    ItemList rewound(whole.substr(0, n));
    rewound.RewindItems(2);
    EXPECT_EQ(ErrorOf([&] { ReadOne(rewound); }), kOutOfData) << n;
  }
}

}  // namespace
}  // namespace zuvuza
