#include "video/video.h"

namespace zuvuza {
namespace {

constexpr std::uint8_t kMonoCrtc = 0xB4;  // CRTC byte of a controller at 3B4h
constexpr std::uint16_t kMonoStatusPort = 0x3BA;
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr int kMonoProbeReads = 32768;  // reads of 3BAh after the first one
constexpr std::uint8_t kCombinationAnswered = 0x1A;
constexpr std::uint8_t kAnalogMono = 0x07;  // VGA display codes
constexpr std::uint8_t kAnalogColour = 0x08;
constexpr std::uint8_t kMcgaAnalogMono = 0x0B;
constexpr std::uint8_t kEgaNotAnswered = 0x10;

// Columns x 2 held in 8 bits: modes of up to 127 columns are addressed right.
std::uint8_t RowStride(const VideoStateInfo& info) {
  return static_cast<std::uint8_t>(info.columns * 2);
}

// Row term: an 8-bit row index times the 8-bit stride, a 16-bit product;
// the sum with the column term is 16-bit.
std::uint16_t CellOffset(std::uint8_t row, std::uint8_t stride, std::uint16_t columnBytes) {
  return static_cast<std::uint16_t>(row * stride + columnBytes);
}

}  // namespace

Video::Video(VideoBios& bios, DisplayHardware& hardware) : bios_(bios), hardware_(hardware) {}

void Video::DetectDisplay() {
  if (state_.DisplayKind != DisplayKind::Undetected) return;
  state_.VideoSegment = kColourSegment;
  const bool mono = hardware_.crtcPortLow() == kMonoCrtc;
  if (mono) {
    state_.VideoSegment = kMonoSegment;
    // Some monochrome adapters move bit 7 of their status port; with a steady
    // bit the BIOS requests decide.
    const std::uint8_t first = hardware_.readPort(kMonoStatusPort) & 0x80;
    for (int i = 0; i < kMonoProbeReads; ++i) {
      if ((hardware_.readPort(kMonoStatusPort) & 0x80) != first) {
        state_.DisplayKind = DisplayKind::Hercules;
        return;
      }
    }
  }
  const DisplayCombination combination = bios_.displayCombination();
  if (combination.al == kCombinationAnswered) {
    if (combination.activeCode == kAnalogMono) {
      state_.DisplayKind = mono ? DisplayKind::VgaMonoMode : DisplayKind::VgaAnalogMono;
      return;
    }
    if (combination.activeCode == kAnalogColour) {
      state_.DisplayKind = mono ? DisplayKind::VgaMonoMode : DisplayKind::VgaAnalogColour;
      return;
    }
  }
  const EgaInformation ega = bios_.egaInformation();
  if (ega.bl != kEgaNotAnswered) {
    const bool switchesBothSet = (ega.cl & 0x06) == 0x06;
    if (!switchesBothSet) {
      state_.DisplayKind = ega.bh == 0 ? DisplayKind::EgaColour : DisplayKind::EgaMono;
      return;
    }
    if (ega.bh == 0) {
      state_.DisplayKind = DisplayKind::EgaColour200;
      return;
    }
  }
  if (mono) {
    state_.DisplayKind = DisplayKind::Mda;
    return;
  }
  // The second request counts as unanswered only when AL is left at 0.
  const DisplayCombination second = bios_.displayCombination();
  if (second.al == 0) {
    state_.RetracePort = kColourStatusPort;
    state_.DisplayKind = DisplayKind::Cga;
    return;
  }
  state_.RetracePort = 0;
  state_.DisplayKind = second.activeCode == kMcgaAnalogMono ? DisplayKind::McgaAnalogMono
                                                            : DisplayKind::McgaAnalogColour;
}

void Video::PutText(std::span<const std::uint8_t> text, const std::int16_t& attribute) {
  if (state_.VideoSegment == 0) DetectDisplay();
  const VideoStateInfo info = bios_.videoState();
  const CursorInfo cursor = bios_.cursorPosition(info.activePage);
  // Page 0 whatever page is active: addressing starts at offset 0.
  std::uint16_t offset =
      CellOffset(cursor.row, RowStride(info), static_cast<std::uint16_t>(cursor.column * 2));
  if (text.empty()) return;
  const auto attr = static_cast<std::uint8_t>(attribute);
  const bool keep = attr == static_cast<std::uint8_t>(KeepAttr);
  const std::span<std::uint8_t> cells = memory();
  if (state_.RetracePort == 0 && std::size_t{offset} + text.size() * 2 <= cells.size()) {
    // Untimed and wholly inside the memory without wrapping: a plain copy.
    std::uint8_t* cell = cells.data() + offset;
    for (const std::uint8_t character : text) {
      cell[0] = character;
      if (!keep) cell[1] = attr;
      cell += 2;
    }
    return;
  }
  for (const std::uint8_t character : text) {
    const std::size_t at = offset;
    if (at + 1 < cells.size()) {
      timedAccess([&] {
        cells[at] = character;
        if (!keep) cells[at + 1] = attr;
      });
    }
    offset = static_cast<std::uint16_t>(offset + 2);
  }
}

void Video::SaveBlock(const std::int16_t& top, const std::int16_t& left, const std::int16_t& bottom,
                      const std::int16_t& right, std::span<std::uint16_t> buffer) {
  forEachBlockCell(top, left, bottom, right, buffer.size(),
                   [&](std::span<std::uint8_t> cells, std::size_t at, std::size_t k) {
                     buffer[k] = static_cast<std::uint16_t>(cells[at] | cells[at + 1] << 8);
                   });
}

void Video::RestoreBlock(const std::int16_t& top, const std::int16_t& left,
                         const std::int16_t& bottom, const std::int16_t& right,
                         std::span<const std::uint16_t> buffer) {
  forEachBlockCell(top, left, bottom, right, buffer.size(),
                   [&](std::span<std::uint8_t> cells, std::size_t at, std::size_t k) {
                     cells[at] = static_cast<std::uint8_t>(buffer[k]);
                     cells[at + 1] = static_cast<std::uint8_t>(buffer[k] >> 8);
                   });
}

// The rectangle is height x width cells, each count formed in 8 bits, so a
// bottom row above the top row (or a right column left of the left one)
// wraps to a large count rather than to a negative one; a count of 0 copies
// nothing. Buffer cell k is the screen cell k div width rows and k mod width
// columns from the top-left one. The copy stops where the buffer ends, and a
// screen cell outside the modelled video memory is skipped, its buffer cell
// neither read nor written; nothing outside either is ever touched.
template <typename Copy>
void Video::forEachBlockCell(std::int16_t top, std::int16_t left, std::int16_t bottom,
                             std::int16_t right, std::size_t bufferCells, Copy copy) {
  if (state_.VideoSegment == 0) DetectDisplay();
  const std::uint8_t stride = RowStride(bios_.videoState());
  const std::uint16_t start = CellOffset(static_cast<std::uint8_t>(top - 1), stride,
                                         static_cast<std::uint16_t>((left - 1) * 2));
  const auto height = static_cast<std::uint8_t>(bottom - top + 1);
  const auto width = static_cast<std::uint8_t>(right - left + 1);
  const std::span<std::uint8_t> cells = memory();
  std::size_t k = 0;
  for (std::uint8_t row = 0; row < height; ++row) {
    // Each row starts one stride after the one before, 16-bit.
    std::uint16_t offset = static_cast<std::uint16_t>(start + row * stride);
    if (state_.RetracePort == 0 && k + width <= bufferCells &&
        std::size_t{offset} + std::size_t{width} * 2 <= cells.size()) {
      // Untimed, the whole row in the buffer and in the memory: no checks.
      for (std::uint8_t column = 0; column < width; ++column, ++k, offset += 2)
        copy(cells, offset, k);
      continue;
    }
    for (std::uint8_t column = 0; column < width; ++column, ++k) {
      if (k == bufferCells) return;
      const std::size_t at = offset;
      if (at + 1 < cells.size()) timedAccess([&] { copy(cells, at, k); });
      offset = static_cast<std::uint16_t>(offset + 2);
    }
  }
}

// A timed access falls at the start of a retrace: wait for the running one to
// end, then for the next to begin, with interrupts off from then until the
// cell has been accessed.
template <typename Access>
void Video::timedAccess(Access access) {
  const std::uint16_t port = state_.RetracePort;
  if (port == 0) {
    access();
    return;
  }
  while ((hardware_.readPort(port) & 0x01) != 0) {
  }
  hardware_.disableInterrupts();
  while ((hardware_.readPort(port) & 0x01) == 0) {
  }
  access();
  hardware_.enableInterrupts();
}

std::span<std::uint8_t> Video::memory() {
  return hardware_.videoMemory(state_.VideoSegment);
}

}  // namespace zuvuza
