// The year sheet on a headless emulated VGA: the twelve month windows drawn
// on a screen already at 80 x 50, and the whole program from start-up to its
// end after one key.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "console/console.h"
#include "driver/year_grid.h"
#include "driver/year_sheet.h"
#include "pc/emulated_pc.h"

namespace zuvuza {
namespace {

// The grid alone: each iteration draws January to December once more, on
// the 80 x 50 screen that the driver prepares.
void YearGridOfTwelveWindows(benchmark::State& state) {
  EmulatedPc pc(PcConfig{});
  Console console(pc);
  console.SetTextSize(80, 50);
  console.ClearScreen();
  std::int16_t year = 1993;
  for (auto _ : state) {
    YearGrid(console, year);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(YearGridOfTwelveWindows);

// A whole run: a fresh PC, start-up, the year text, 80 x 50, the date, the
// grid, the banner, the key, the clearing and the restored display.
void WholeRunOfTheSheet(benchmark::State& state) {
  PcConfig config;
  config.commandTail = "1993";
  config.keys = {BiosKey{'x', 0x2D}};
  for (auto _ : state) {
    EmulatedPc pc(config);
    if (runProgram(pc) != 0) state.SkipWithError("the run did not end with status 0");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(WholeRunOfTheSheet);

}  // namespace
}  // namespace zuvuza
