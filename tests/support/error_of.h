// Helpers for expecting run-time errors.
#pragma once

#include <functional>
#include <optional>

#include "console/error.h"

namespace zuvuza::testing {

// The number of the run-time error that `action` raises, or nothing.
inline std::optional<int> ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return std::nullopt;
}

}  // namespace zuvuza::testing
