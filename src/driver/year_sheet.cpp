/*
 * Takes the year from the command tail, or from today's date when the tail is empty, then draws
 * the sheet and waits for a key. The length check comes before the conversion, so a malformed tail
 * ends the run with the screen mode unchanged.
 */
#include "driver/year_sheet.h"

#include <cmath>

#include "console/console.h"
#include "console/error.h"
#include "console/text_to_number.h"
#include "console/text_value.h"
#include "driver/year_grid.h"

namespace zuvuza {

std::int16_t YearOfText(const TextValue& yearText) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  const double rounded = std::nearbyint(TextToNumber(yearText));
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(kOverflow);
  return static_cast<std::int16_t>(rounded);
}

void YearSheet(Console& console) {
  DosTailAndDate& dos = console.platform();

  TextValue yearText;
  AssignText(yearText, CommandTail(dos));
  if (TextLength(yearText) == 0) AssignText(yearText, RightPart(DateText(dos), 4));
  if (TextLength(yearText) != 4) {
    console.PrintText(TextValue(kUsageLine), true);
    console.EndProgram();
  }
  std::int16_t year = YearOfText(yearText);

  console.SetTextSize(80, 50);
  console.ClearScreen();
  console.PlaceCursor(1, 35);
  console.PrintText(DateText(dos), false);

  YearGrid(console, year);

  // The 44-character banner leaves 36 of 80 columns, 18 on either side, hence column 19.
  console.PlaceCursor(50, 19);
  console.PrintText(TextValue(kBanner), false);
  while (console.PollKey().empty()) {
  }
  console.ClearScreen();
  console.EndProgram();
}

int runProgram(Platform& platform) {
  return runProgram(platform, [](Console& console) { YearSheet(console); });
}

}  // namespace zuvuza
