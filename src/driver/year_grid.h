// The year grid: the twelve month windows of the year, four rows of three.
#pragma once

#include <cstdint>

namespace zuvuza {

class Console;

// Draws January to December of `year`, which every window reads and none
// writes.
void YearGrid(Console& console, std::int16_t& year);

}  // namespace zuvuza
