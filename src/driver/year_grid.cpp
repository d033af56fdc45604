#include "driver/year_grid.h"

#include "console/console.h"

namespace zuvuza {

void YearGrid(Console& /*console*/, std::int16_t& /*year*/) {
  // The month windows are drawn here once the month window exists.
}

}  // namespace zuvuza
