// The month window: one month of a year in a framed 12 x 24 window, with an
// optional highlighted day, drawn straight into video memory; and its hide
// mode, which puts back the cells that the last window shown covered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "console/console.h"
#include "console/item_list.h"
#include "video/video.h"

namespace zuvuza {

// Cells of the save buffer: the 288 cells of one window and one more that is
// never read or written.
inline constexpr std::size_t kCellBufferCells = 289;

// The attribute a highlighted day is written with: background bits 4 to 6 as
// the foreground, foreground bits 0 to 2 as the background, intensity and
// blink cleared (02h gives 20h, 1Eh gives 61h, -1 gives 77h).
std::int16_t InverseAttr(std::int16_t attribute);

using CellBuffer = std::unique_ptr<std::uint16_t[]>;
// Gives a buffer of `cells` 16-bit cells, or nullptr when no memory is left.
using CellAllocator = std::function<CellBuffer(std::size_t cells)>;
// The allocator of the program's run: plain new, without throwing.
CellBuffer NewCellBuffer(std::size_t cells);

// The month windows of one run: the routine that shows or hides a window, and
// the buffer holding the cells under the window shown last.
class MonthWindows {
 public:
  MonthWindows(Console& console, Video& video, ItemList& items,
               CellAllocator allocate = NewCellBuffer);
  MonthWindows(const MonthWindows&) = delete;
  MonthWindows& operator=(const MonthWindows&) = delete;

  // Shows month `month` of `year` with its top border on row `top` and its
  // left border in column `left`, highlighting `day` if it is a day of the
  // month; or, with `show` 0, puts back the cells saved by the last show.
  // Month, day, year, top and left are copied at entry. The frame and the
  // indent before the first day are written with the caller's `frameAttr`,
  // everything else with the caller's `textAttr`, which holds the highlight
  // attribute only while the highlighted day is written. The cursor ends
  // where it was at entry, hidden.
  //
  // Each show releases the previous buffer and obtains a new one before it
  // saves anything; none to be had is error 7, with nothing saved or drawn.
  // A hide when no buffer is held (never shown, or hidden already) is
  // ignored: it touches neither the screen nor the cursor.
  void MonthWindow(std::int16_t& month, std::int16_t& day, std::int16_t& year, std::int16_t& top,
                   std::int16_t& left, std::int16_t& frameAttr, std::int16_t& textAttr,
                   std::int16_t& show);

  // The buffer of the window shown last; null before the first show and
  // after a hide.
  const std::uint16_t* cellBuffer() const { return cellBuffer_.get(); }

 private:
  void DrawFrame(std::int16_t top, std::int16_t left, std::int16_t& frameAttr);
  void DrawMonth(std::int16_t month, std::int16_t day, std::int16_t year, std::int16_t top,
                 std::int16_t left, std::int16_t& frameAttr, std::int16_t& textAttr);
  // Moves the cursor `count` columns to the right on its row.
  void MoveRight(std::int16_t count);

  Console& console_;
  Video& video_;
  ItemList& items_;
  CellAllocator allocate_;
  CellBuffer cellBuffer_;
};

}  // namespace zuvuza
