// The terminal cannot show what the program needs. The run ends, the
// terminal is restored, and the message (what failed, and why) goes to
// standard error with a status other than 0.
#pragma once

#include <stdexcept>

namespace zuvuza {

struct TerminalFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace zuvuza
