/*
 * Shows one month in a framed window and can put back the screen cells beneath it. A show saves
 * those cells, then draws the frame and writes title, weekday header and days over its blank
 * inside; a hide copies the saved cells back and drops them. One buffer serves all windows, so a
 * second show gives up what the first had saved. PutText writes at the cursor without moving it,
 * so the drawing code places the cursor before each piece of text.
 */
#include "calendar/month_window.h"

#include <new>
#include <string_view>
#include <utility>

#include "calendar/calendar.h"
#include "console/error.h"

namespace zuvuza {
namespace {

// Code page 437 line-drawing characters of the frame.
constexpr std::string_view kTopLeft = "\xC9";
constexpr std::string_view kHorizontal = "\xCD";
constexpr std::string_view kTopRight = "\xBB";
constexpr std::string_view kVertical = "\xBA";
constexpr std::string_view kLeftTee = "\xCC";
constexpr std::string_view kRightTee = "\xB9";
constexpr std::string_view kBottomLeft = "\xC8";
constexpr std::string_view kBottomRight = "\xBC";
constexpr std::string_view kBlank = " ";
constexpr std::string_view kWeekdayHeader = " Su Mo Tu We Th Fr Sa";

constexpr std::int16_t kHeight = 12;
constexpr std::int16_t kWidth = 24;
constexpr std::int16_t kInside = kWidth - 2;
constexpr std::int16_t kTitleLength = 10;  // the month's name, padded

// A frame row: its first character, `inside` between, its last character.
TextValue FrameRow(std::string_view first, const TextValue& inside, std::string_view last) {
  return JoinText(JoinText(TextValue(first), inside), TextValue(last));
}

}  // namespace

std::int16_t InverseAttr(std::int16_t attribute) {
  const std::int32_t a = attribute;
  // Intensity moves from bit 3 to bit 7, where the last mask drops it: 1Eh gives 01h + E0h = E1h,
  // then 61h.
  const std::int32_t inverse = ((a & 0x70) / 16 + (a & 0x0F) * 16) & 0x7F;
  return static_cast<std::int16_t>(inverse);
}

CellBuffer NewCellBuffer(std::size_t cells) {
  // The parentheses set the cells to zero; a failed allocation gives null, which MonthWindow turns
  // into error 7.
  return CellBuffer(new (std::nothrow) std::uint16_t[cells]());
}

MonthWindows::MonthWindows(Console& console, Video& video, ItemList& items, CellAllocator allocate)
    : console_(console), video_(video), items_(items), allocate_(std::move(allocate)) {}

void MonthWindows::MonthWindow(std::int16_t& month, std::int16_t& day, std::int16_t& year,
                               std::int16_t& top, std::int16_t& left, std::int16_t& frameAttr,
                               std::int16_t& textAttr, std::int16_t& show) {
  // The arguments are references and DrawMonth changes textAttr for a while, so a caller's
  // variable passed for two of them could otherwise change midway.
  const std::int16_t m = month;
  const std::int16_t d = day;
  const std::int16_t y = year;
  const std::int16_t t = top;
  const std::int16_t l = left;
  const std::int16_t b = static_cast<std::int16_t>(t + kHeight - 1);
  const std::int16_t r = static_cast<std::int16_t>(l + kWidth - 1);
  const bool showing = show != 0;

  // Nothing was saved, so there is nothing to put back.
  if (!showing && !cellBuffer_) return;

  const std::int16_t savedRow = console_.CursorRow();
  const std::int16_t savedColumn = console_.CursorColumn(0);

  if (showing) {
    // Released first, so that the old and new buffers never take up memory together. If the
    // allocation fails, the null buffer makes a later hide do nothing.
    cellBuffer_.reset();
    cellBuffer_ = allocate_(kCellBufferCells);
    if (!cellBuffer_) RaiseError(kOutOfMemory);
    // Must come before DrawFrame, which overwrites these cells.
    video_.SaveBlock(t, l, b, r, {cellBuffer_.get(), kCellBufferCells});
    DrawFrame(t, l, frameAttr);
    DrawMonth(m, d, y, t, l, frameAttr, textAttr);
  } else {
    // The position of the show is not remembered: a hide must pass the same top and left, or the
    // cells land elsewhere.
    video_.RestoreBlock(t, l, b, r, {cellBuffer_.get(), kCellBufferCells});
    cellBuffer_.reset();
  }

  console_.PlaceCursor(savedRow, savedColumn, 0);
}

// Rows from the top: border, title, rule, weekday header, rule, six week rows, border. Six are
// enough, since an indent of at most 6 days and 31 days fill 37 of 42 places.
void MonthWindows::DrawFrame(std::int16_t top, std::int16_t left, std::int16_t& frameAttr) {
  const TextValue horizontal(kHorizontal);
  const TextValue blank(kBlank);
  TextValue text;

  console_.PlaceCursor(top, left);
  AssignText(text, FrameRow(kTopLeft, RepeatFirst(kInside, horizontal), kTopRight));
  video_.PutText(text.bytes(), frameAttr);

  for (std::int16_t i = 1; i < kHeight; ++i) {
    // PutText left the cursor in the window's left column.
    console_.PlaceCursor(static_cast<std::int16_t>(top + i));
    if (i == 1 || i == 3) {
      AssignText(text, FrameRow(kVertical, RepeatFirst(kInside, blank), kVertical));
    } else if (i == 2 || i == 4) {
      AssignText(text, FrameRow(kLeftTee, RepeatFirst(kInside, horizontal), kRightTee));
    } else if (i < kHeight - 1) {
      AssignText(text, FrameRow(kVertical, Blanks(kInside), kVertical));
    } else {
      AssignText(text, FrameRow(kBottomLeft, RepeatFirst(kInside, horizontal), kBottomRight));
    }
    video_.PutText(text.bytes(), frameAttr);
  }
}

void MonthWindows::DrawMonth(std::int16_t month, std::int16_t day, std::int16_t year,
                             std::int16_t top, std::int16_t left, std::int16_t& frameAttr,
                             std::int16_t& textAttr) {
  TextValue name;
  TextValue text;
  // A month outside 1 to 12 raises its error here, when the frame is already drawn and the buffer
  // held.
  AssignText(name, MonthName(items_, month));
  const std::int32_t first = DayNumber(month, year);

  console_.PlaceCursor(static_cast<std::int16_t>(top + 1), static_cast<std::int16_t>(left + 3), 0);
  // Adding ten blanks and cutting to ten pads the name, so the year starts in the same column for
  // every month.
  AssignText(
      text,
      JoinText(JoinText(JoinText(TextValue(kBlank),
                                 LeftPart(JoinText(name, Blanks(kTitleLength)), kTitleLength)),
                        IntegerText(year)),
               Blanks(4)));
  video_.PutText(text.bytes(), textAttr);

  console_.PlaceCursor(static_cast<std::int16_t>(top + 3), static_cast<std::int16_t>(left + 1));
  AssignText(text, TextValue(kWeekdayHeader));
  video_.PutText(text.bytes(), textAttr);

  // Weeks run from Sunday, code 7, to Saturday, code 6.
  std::int16_t weekday = Weekday(first);
  std::int16_t row = static_cast<std::int16_t>(top + 5);
  const std::int16_t firstColumn = static_cast<std::int16_t>(left + 1);
  console_.PlaceCursor(row, firstColumn);
  // Three columns for each day since Sunday: 1 January 1993 is a Friday, code 5, so 15 columns are
  // skipped and the day falls under Fr. A Sunday needs no indent.
  if (weekday != 7) {
    const auto indent = static_cast<std::int16_t>(3 * weekday);
    AssignText(text, Blanks(indent));
    video_.PutText(text.bytes(), frameAttr);
    MoveRight(indent);
  }

  const std::int16_t days = MonthLength(month, year);
  std::int16_t inverse = InverseAttr(textAttr);

  // A day outside the month, such as 0, matches no pass and nothing is highlighted.
  for (std::int16_t i = 1; i <= days; ++i) {
    // The gap is written apart from the number, so that the highlight covers just the two digit
    // columns.
    AssignText(text, Blanks(1));
    video_.PutText(text.bytes(), textAttr);
    MoveRight(1);

    // The caller's variable holds the highlight only while the day is written.
    if (i == day) std::swap(textAttr, inverse);
    // Right-aligned in two columns: 5 gives a blank and 5, 31 stays 31.
    AssignText(text, RightPart(JoinText(TextValue(kBlank), IntegerText(i)), 2));
    video_.PutText(text.bytes(), textAttr);
    if (i == day) std::swap(textAttr, inverse);
    MoveRight(2);

    ++weekday;
    // The code counts on past 7 and each multiple of 7 follows a Saturday: from Friday, 5, it
    // reaches 7 after day 2, so day 3 opens the next row.
    if (weekday % 7 == 0) {
      ++row;
      console_.PlaceCursor(row, firstColumn);
    }
  }
}

void MonthWindows::MoveRight(std::int16_t count) {
  console_.PlaceCursor(kOmitted, static_cast<std::int16_t>(console_.CursorColumn(0) + count));
}

}  // namespace zuvuza
