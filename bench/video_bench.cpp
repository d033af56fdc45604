// The direct video routines on a headless VGA at 80 x 50, after detection,
// with untimed cell access.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "pc/emulated_pc.h"
#include "video/video.h"

namespace zuvuza {
namespace {

class Sheet {
 public:
  // The font is loaded after the mode is set and detection comes last, so that it finds the 80 x
  // 50 screen.
  Sheet() : pc(PcConfig{}), video(pc, pc) {
    pc.setMode(3);
    pc.loadFont8x8();
    video.DetectDisplay();
  }
  // Declared before video, whose constructor takes it: members are built in this order.
  EmulatedPc pc;
  Video video;
};

void PutTextRow(benchmark::State& state) {
  Sheet sheet;
  std::array<std::uint8_t, 24> row{};
  row.fill(0xC4);
  const std::int16_t attribute = 2;
  // PutText leaves the cursor here, so each iteration writes the same 24 cells.
  sheet.pc.setCursorPosition(0, 4, 3);
  for (auto _ : state) {
    sheet.video.PutText(row, attribute);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * row.size());
}
BENCHMARK(PutTextRow);

void SaveRestoreMonthBlock(benchmark::State& state) {
  Sheet sheet;
  // Rows 2 to 13 and columns 4 to 27 make 12 x 24 = 288 cells, with one spare.
  std::array<std::uint16_t, 289> buffer{};
  const std::int16_t top = 2, left = 4, bottom = 13, right = 27;
  for (auto _ : state) {
    sheet.video.SaveBlock(top, left, bottom, right, buffer);
    benchmark::ClobberMemory();
    sheet.video.RestoreBlock(top, left, bottom, right, buffer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * 288);
}
BENCHMARK(SaveRestoreMonthBlock);

}  // namespace
}  // namespace zuvuza
