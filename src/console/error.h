// Run-time errors. A failure anywhere raises one; nothing but the run's own
// top level catches it, and that performs the error stop.
#pragma once

#include <source_location>

namespace zuvuza {

// Error numbers the program can raise.
inline constexpr int kSyntaxError = 2;
inline constexpr int kOutOfData = 4;
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;

// Deliberately not a std::exception: only the run's top level may catch it.
struct RunTimeError {
  int number;
  std::source_location where;
};

// Stops the run with error `number`, remembering the failing call's place.
[[noreturn]] inline void RaiseError(int number,
                                    std::source_location where = std::source_location::current()) {
  throw RunTimeError{number, where};
}

}  // namespace zuvuza
