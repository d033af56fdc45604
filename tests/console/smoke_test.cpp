/*
 * Raises one error and checks that the exception carries its number and a nonzero source line.
 */
#include <gtest/gtest.h>

#include "console/error.h"

namespace zuvuza {
namespace {

TEST(RaiseError, CarriesNumberAndPlace) {
  try {
    RaiseError(kOverflow);
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kOverflow);
    EXPECT_GT(e.where.line(), 0u);
    return;
  }
  FAIL() << "RaiseError returned";
}

}  // namespace
}  // namespace zuvuza
