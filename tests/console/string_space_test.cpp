// Out of string space: allocations are made to fail while a test asks so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "console/error.h"
#include "console/item_list.h"
#include "console/text_value.h"
#include "support/error_of.h"
#include "support/tail_date_platform.h"

namespace {

// Allocations of at least this many bytes fail; 0 lets every one succeed.
std::size_t failFrom = 0;

}  // namespace

// The replacements pair malloc with free; g++ cannot see that the pairs
// match once they are inlined into the library's own calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace zuvuza {
namespace {

using testing::ErrorOf;

// Makes large allocations fail for the life of the object.
struct NoLargeAllocations {
  explicit NoLargeAllocations(std::size_t from = 200) { failFrom = from; }
  ~NoLargeAllocations() { failFrom = 0; }
};

TEST(StringSpace, EveryTextMakerRaisesError14) {
  const std::string bytes(1000, 'a');
  const TextValue big(bytes);
  const TextValue one(std::string_view("x"));
  TextValue variable;
  const std::function<void()> makers[] = {
      [&] { TextValue{std::string_view(bytes)}; },
      [&] { TextValue copy(big); },
      [&] { AssignText(variable, big); },
      [&] { variable = big; },
      [] { Blanks(1000); },
      [&] { RepeatFirst(1000, one); },
      [&] { JoinText(big, one); },
      [&] { LeftPart(big, 900); },
      [&] { RightPart(big, 900); },
  };
  for (std::size_t i = 0; i < std::size(makers); ++i) {
    EXPECT_EQ(ErrorOf([&] {
                NoLargeAllocations guard;
                makers[i]();
              }),
              kOutOfStringSpace)
        << "maker " << i;
  }
  EXPECT_TRUE(variable.empty());
}

TEST(StringSpace, CommandTailAndReadItemRaiseError14) {
  testing::TailAndDatePlatform platform;
  platform.tail.assign(126, 'a');
  platform.tail.push_back('\r');
  EXPECT_EQ(ErrorOf([&] {
              NoLargeAllocations guard(128);
              CommandTail(platform);
            }),
            kOutOfStringSpace);

  std::string stored = "\x01";
  stored += '\0';
  stored += std::string(1000, 'i');
  stored += '\0';
  stored += "\xff\xff\x01";
  ItemList list(stored);
  TextValue item;
  EXPECT_EQ(ErrorOf([&] {
              NoLargeAllocations guard;
              list.ReadItem(item);
            }),
            kOutOfStringSpace);
}

}  // namespace
}  // namespace zuvuza
