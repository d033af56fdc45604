// The year sheet driver: reads and checks the year, prepares the 80 x 50
// screen, shows the date, the twelve month windows and the banner, waits for
// a key and ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace zuvuza {

class Console;
class Platform;
class TextValue;

inline constexpr std::string_view kUsageLine = "The Format should be (zuvuza 1993).";
inline constexpr std::string_view kBanner = "zuvuza year calendar - press any key to quit";

// The year of a four-character year text: the text's number rounded to the
// nearest integer, halves to the even one; error 6 outside -32768 to 32767.
std::int16_t YearOfText(const TextValue& yearText);

// The driver's run, from the command tail to the end of the program.
[[noreturn]] void YearSheet(Console& console);

// Runs the year sheet program on the platform and gives its exit status.
int runProgram(Platform& platform);

}  // namespace zuvuza
