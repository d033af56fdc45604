// The command tail and the date, as the text operations ask DOS for them,
// counting each request.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace zuvuza::testing {

class TailAndDatePlatform : public DosTailAndDate {
 public:
  std::vector<std::uint8_t> tail;
  DosDate date;
  int tailReads = 0;
  int dateReads = 0;

  std::vector<std::uint8_t> commandTail() override {
    ++tailReads;
    return tail;
  }
  DosDate currentDate() override {
    ++dateReads;
    return date;
  }
};

}  // namespace zuvuza::testing
