/*
 * Checks that the size request is allowed when no environment variable is set, and is turned off
 * when the lookup finds a KONSOLE_VERSION.
 */
#include "terminal/facts.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvuza {
namespace {

TEST(TerminalFacts, NoSizeRequestInKonsole) {
  auto none = [](const char*) -> const char* { return nullptr; };
  auto konsole = [](const char* name) -> const char* {
    return std::string(name) == "KONSOLE_VERSION" ? "221203" : nullptr;
  };
  EXPECT_TRUE(FactsOf(none).sizeRequest);
  EXPECT_FALSE(FactsOf(konsole).sizeRequest);
}

}  // namespace
}  // namespace zuvuza
