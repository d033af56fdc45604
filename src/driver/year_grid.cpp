#include "driver/year_grid.h"

#include "calendar/month_window.h"
#include "console/console.h"
#include "console/item_list.h"
#include "video/video.h"

namespace zuvuza {
namespace {

// The arguments of one window's call; each call has its own.
struct WindowArguments {
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t frameAttr = 0;
  std::int16_t textAttr = 0;
  std::int16_t show = 0;
};

constexpr std::int16_t kMonths = 12;
constexpr std::int16_t kGridColumns = 3;
constexpr std::int16_t kWindowHeight = 12;
constexpr std::int16_t kWindowWidth = 24;
constexpr std::int16_t kGreen = 2;

}  // namespace

void YearGrid(Console& console, std::int16_t& year) {
  // The run's direct video output, item list and month windows: the grid is
  // drawn once per run.
  Platform& platform = console.platform();
  Video video(platform, platform);
  ItemList items;
  MonthWindows windows(console, video, items);

  WindowArguments arguments[kMonths];
  for (std::int16_t m = 1; m <= kMonths; ++m) {
    WindowArguments& a = arguments[m - 1];
    a.month = m;
    a.day = 0;  // no day highlighted
    a.top = static_cast<std::int16_t>(2 + kWindowHeight * ((m - 1) / kGridColumns));
    a.left = static_cast<std::int16_t>(4 + kWindowWidth * ((m - 1) % kGridColumns));
    a.frameAttr = KeepAttr;  // frames over the cleared screen's attributes
    a.textAttr = kGreen;
    a.show = 4;
    windows.MonthWindow(a.month, a.day, year, a.top, a.left, a.frameAttr, a.textAttr, a.show);
  }
}

}  // namespace zuvuza
