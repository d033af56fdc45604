// Run-time errors. A failure anywhere raises one; nothing but the run's own
// top level catches it, and that performs the error stop.
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace zuvuza {

// The place of a call in the program's source. std::source_location where
// the library has it; clang 14 with libstdc++ 12 lacks the built-in that it
// needs, so the same interface is made from the older built-ins there.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          unsigned line = __builtin_LINE()) noexcept {
    SourceLocation place;
    place.file_ = file;
    place.function_ = function;
    place.line_ = line;
    return place;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return 0; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
};
#endif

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
  SourceLocation where;
};

// Stops the run with error `number`, remembering the failing call's place.
[[noreturn]] inline void RaiseError(int number, SourceLocation where = SourceLocation::current()) {
  throw RunTimeError{number, where};
}

}  // namespace zuvuza
