#include "pc/video_adapter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zuvuza {
namespace {

// The kind of monitor each adapter can actually drive; anything else given
// for an adapter falls back to its usual one.
MonitorKind UsableMonitor(Adapter adapter, MonitorKind kind) {
  switch (adapter) {
    case Adapter::Vga:
    case Adapter::Mcga:
      return kind == MonitorKind::AnalogMono ? MonitorKind::AnalogMono : MonitorKind::AnalogColour;
    case Adapter::Ega:
      if (kind == MonitorKind::Colour200 || kind == MonitorKind::Monochrome) return kind;
      return MonitorKind::Colour350;
    case Adapter::Cga:
      return MonitorKind::Colour200;
    case Adapter::Mda:
    case Adapter::Hercules:
      return MonitorKind::Monochrome;
  }
  return kind;
}

std::uint8_t ModeColumns(std::uint8_t mode) {
  switch (mode) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
      return 40;
    default:
      return 80;
  }
}

std::uint8_t ModeRows(std::uint8_t mode) {
  return mode == 0x11 || mode == 0x12 ? 30 : 25;
}

// Fills memory with one cell, character then attribute, over and over: the
// first cell, then the filled part copied after itself until all is filled.
void FillCells(std::span<std::uint8_t> memory, std::uint8_t character, std::uint8_t attribute) {
  if (memory.size() < 2) return;
  memory[0] = character;
  memory[1] = attribute;
  std::size_t filled = 2;
  const std::size_t size = memory.size() & ~std::size_t{1};
  while (filled < size) {
    const std::size_t n = std::min(filled, size - filled);
    std::memcpy(memory.data() + filled, memory.data(), n);
    filled += n;
  }
}

}  // namespace

VideoAdapter::VideoAdapter(const PcConfig& config, Monitor& monitor)
    : config_(config), monitor_(monitor) {
  config_.monitorKind = UsableMonitor(config_.adapter, config_.monitorKind);
  mode_ = monochromeOnly() ? 7 : config_.startMode;
  columns_ = ModeColumns(mode_);
  // The start size as configured, as far as a page of it fits the memory.
  int maxRows = static_cast<int>(kSegmentBytes / (columns_ * 2u));
  rows_ = static_cast<std::uint8_t>(std::clamp<int>(config_.startRows, 1, maxRows));
  if (config_.adapter == Adapter::Vga)
    scanLines_ = rows_ == 43 ? 350 : 400;
  else
    scanLines_ = modeScanLines();
  page_ = config_.startPage % kPages;
  cursors_[page_] = {config_.cursorRow, config_.cursorColumn};
  firstLine_ = config_.cursorFirstLine;
  lastLine_ = config_.cursorLastLine;
  palette_ = kStandardPalette;
  if (textMode()) {
    FillCells(shown(), 0x20, 0x07);
  }
}

bool VideoAdapter::textMode() const {
  return mode_ <= 3 || mode_ == 7;
}

bool VideoAdapter::monochromeOnly() const {
  return config_.monitorKind == MonitorKind::Monochrome;
}

int VideoAdapter::modeScanLines() const {
  switch (config_.adapter) {
    case Adapter::Vga:
      return nextScanLines_;
    case Adapter::Ega:
      return config_.monitorKind == MonitorKind::Colour200 ? 200 : 350;
    case Adapter::Cga:
      return 200;
    case Adapter::Mda:
    case Adapter::Hercules:
      return 350;
    case Adapter::Mcga:
      return 400;
  }
  return 400;
}

int VideoAdapter::characterHeight() const {
  return std::max(1, scanLines_ / std::max<int>(1, rows_));
}

bool VideoAdapter::cursorShown() const {
  CursorInfo info = cursorPosition(page_);
  return (info.firstLine & 0x20) == 0 && (info.firstLine & 0x1F) < characterHeight();
}

ScreenView VideoAdapter::screenView() const {
  ScreenView view;
  view.mode = mode_;
  view.rows = rows_;
  view.columns = columns_;
  view.startScreen = startScreen_;
  view.cells = pageCells(page_);
  view.cursor = cursorPosition(page_);
  view.cursorShown = cursorShown();
  return view;
}

std::size_t VideoAdapter::pageSize() const {
  std::size_t bytes = std::size_t{rows_} * columns_ * 2;
  return (bytes + 255) / 256 * 256;
}

void VideoAdapter::Make(Segment& segment) {
  segment = std::make_unique<std::array<std::uint8_t, kSegmentBytes>>();
}

std::array<std::uint8_t, VideoAdapter::kSegmentBytes>& VideoAdapter::shown() const {
  return Made(mode_ == 7 ? mono_ : colour_);
}

std::optional<std::size_t> VideoAdapter::cellOffset(int page, int row, int column) const {
  if (page < 0 || page >= kPages || row < 0 || row >= rows_ || column < 0 || column >= columns_)
    return std::nullopt;
  std::size_t offset = page * pageSize() + (std::size_t(row) * columns_ + column) * 2;
  if (offset + 1 >= kSegmentBytes) return std::nullopt;
  return offset;
}

std::span<const std::uint8_t> VideoAdapter::pageCells(std::uint8_t page) const {
  std::size_t start = std::min(page * pageSize(), kSegmentBytes);
  std::size_t length = std::min(std::size_t{rows_} * columns_ * 2, kSegmentBytes - start);
  return std::span<const std::uint8_t>(shown()).subspan(start, length);
}

void VideoAdapter::reportText(std::uint8_t character, std::size_t count) {
  if (!startScreen_ || count == 0) return;
  std::vector<std::uint8_t> text(count, character);
  monitor_.startScreenText(text);
}

void VideoAdapter::reportNewLines(int count) {
  if (!startScreen_) return;
  static constexpr std::uint8_t kNewLine[] = {'\r', '\n'};
  for (int i = 0; i < count; ++i) monitor_.startScreenText(kNewLine);
}

void VideoAdapter::moveCursor(int page, int row, int column) {
  if (page < 0 || page >= kPages) return;
  auto& cursor = cursors_[page];
  if (page == page_ && row > cursor[0]) reportNewLines(row - cursor[0]);
  cursor = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
}

void VideoAdapter::resetPalette() {
  palette_ = kStandardPalette;
}

// AH=00h SET MODE: a monochrome display knows mode 7 alone. AL bit 7 keeps
// video memory as it is.
void VideoAdapter::setMode(std::uint8_t mode) {
  bool keepMemory = (mode & 0x80) != 0;
  mode_ = monochromeOnly() ? 7 : static_cast<std::uint8_t>(mode & 0x7F);
  columns_ = ModeColumns(mode_);
  rows_ = ModeRows(mode_);
  scanLines_ = modeScanLines();
  page_ = 0;
  cursors_ = {};
  firstLine_ = mode_ == 7 ? 11 : 6;
  lastLine_ = mode_ == 7 ? 12 : 7;
  if (textMode() && !keepMemory) {
    FillCells(shown(), 0x20, 0x07);
  }
  if (paletteLoading_) resetPalette();
  startScreen_ = false;
  monitor_.displayChanged(screenView());
}

// AH=01h SET CURSOR SHAPE
void VideoAdapter::setCursorShape(std::uint8_t firstLine, std::uint8_t lastLine) {
  firstLine_ = firstLine;
  lastLine_ = lastLine;
}

// AH=02h SET CURSOR POSITION: stored as given; writes clip to the screen.
void VideoAdapter::setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  moveCursor(page, row, column);
}

// AH=03h READ CURSOR POSITION AND SHAPE
CursorInfo VideoAdapter::cursorPosition(std::uint8_t page) const {
  CursorInfo info;
  if (page < kPages) {
    info.row = cursors_[page][0];
    info.column = cursors_[page][1];
  } else {
    info.row = 0;
    info.column = 0;
  }
  info.firstLine = firstLine_;
  info.lastLine = lastLine_;
  return info;
}

// AH=05h SELECT ACTIVE PAGE: the page shown and written; the monitor hears
// of it only when the page changes.
void VideoAdapter::selectPage(std::uint8_t page) {
  if (page >= kPages || page == page_) return;
  page_ = page;
  monitor_.displayChanged(screenView());
}

// AH=06h SCROLL UP the window of the active page; 0 lines, or as many as
// the window has, blank it.
void VideoAdapter::scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top,
                            std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
  if (!textMode()) return;
  int last = std::min<int>(bottom, rows_ - 1);
  int rightmost = std::min<int>(right, columns_ - 1);
  if (top > last || left > rightmost) return;
  int height = last - top + 1;
  int shift = (lines == 0 || lines >= height) ? height : lines;
  auto& cells = shown();
  const int width = rightmost - left + 1;
  // The cells of a row of the window that lie in the memory, from its left
  // column on.
  const auto rowCells = [&](int row) -> std::pair<std::size_t, int> {
    auto offset = cellOffset(page_, row, left);
    if (!offset) return {0, 0};
    return {*offset, std::min<int>(width, static_cast<int>((kSegmentBytes - *offset) / 2))};
  };
  for (int row = top; row <= last; ++row) {
    auto [to, count] = rowCells(row);
    if (count == 0) continue;
    int moved = 0;
    if (row + shift <= last) {
      auto [from, available] = rowCells(row + shift);
      moved = std::min(count, available);
      std::memmove(&cells[to], &cells[from], std::size_t(moved) * 2);
    }
    FillCells(std::span<std::uint8_t>(cells).subspan(to + std::size_t(moved) * 2,
                                                     std::size_t(count - moved) * 2),
              0x20, attribute);
  }
  if (lines != 0) reportNewLines(std::min<int>(lines, height));
}

// AH=09h WRITE CHARACTER AND ATTRIBUTE count times from the cursor of a page,
// row after row, up to the end of the screen; the cursor stays.
void VideoAdapter::writeCharacters(std::uint8_t page, std::uint8_t character,
                                   std::uint8_t attribute, std::uint16_t count) {
  if (!textMode() || page >= kPages) return;
  auto [row, column] = cursors_[page];
  if (row >= rows_ || column >= columns_) return;
  int start = row * columns_ + column;
  int end = std::min<int>(start + count, rows_ * columns_);
  auto& cells = shown();
  int written = 0;
  for (int cell = start; cell < end; ++cell) {
    auto offset = cellOffset(page, cell / columns_, cell % columns_);
    if (!offset) break;
    cells[*offset] = character;
    cells[*offset + 1] = attribute;
    ++written;
  }
  if (page == page_) reportText(character, written);
}

// AH=0Fh VIDEO STATE
VideoStateInfo VideoAdapter::videoState() const {
  return {mode_, columns_, page_};
}

// AX=1002h SET ALL PALETTE REGISTERS (EGA and VGA)
void VideoAdapter::setPalette(std::span<const std::uint8_t, 17> registers) {
  if (config_.adapter != Adapter::Ega && config_.adapter != Adapter::Vga) return;
  std::copy(registers.begin(), registers.end(), palette_.begin());
}

// AX=1112h LOAD 8x8 CHARACTER SET (EGA and VGA): as many rows as the scan
// lines hold.
void VideoAdapter::loadFont8x8() {
  if (config_.adapter != Adapter::Ega && config_.adapter != Adapter::Vga) return;
  if (!textMode()) return;
  int maxRows = static_cast<int>(kSegmentBytes / (columns_ * 2u));
  rows_ = static_cast<std::uint8_t>(std::min(scanLines_ / 8, maxRows));
  monitor_.displayChanged(screenView());
}

// AX=1130h FONT INFORMATION: DL rows - 1 (EGA, VGA, MCGA).
std::optional<std::uint8_t> VideoAdapter::fontInformation() const {
  switch (config_.adapter) {
    case Adapter::Ega:
    case Adapter::Vga:
    case Adapter::Mcga:
      return static_cast<std::uint8_t>(rows_ - 1);
    default:
      return std::nullopt;
  }
}

// AH=12h BL=10h EGA INFORMATION: BL memory (3: 256 KB), BH mono, CL switches.
EgaInformation VideoAdapter::egaInformation() const {
  EgaInformation info;
  if (config_.adapter == Adapter::Ega) {
    info.bl = 3;
    switch (config_.monitorKind) {
      case MonitorKind::Colour200:
        info.bh = 0;
        info.cl = 0x07;
        break;
      case MonitorKind::Monochrome:
        info.bh = 1;
        info.cl = 0x0B;
        break;
      default:
        info.bh = 0;
        info.cl = 0x09;
        break;
    }
  } else if (config_.adapter == Adapter::Vga) {
    info.bl = 3;
    info.bh = mode_ == 7 ? 1 : 0;
    info.cl = config_.monitorKind == MonitorKind::AnalogMono ? 0x0B : 0x09;
  }
  return info;
}

// AH=12h BL=30h SELECT SCAN LINES for the next text mode set (VGA):
// AL 0 200, 1 350, 2 400 lines.
void VideoAdapter::selectScanLines(std::uint8_t al) {
  if (config_.adapter != Adapter::Vga) return;
  static constexpr int kLines[] = {200, 350, 400};
  if (al < 3) nextScanLines_ = kLines[al];
}

// AH=12h BL=31h DEFAULT PALETTE LOADING: AL 1 off, 0 on (VGA, MCGA).
void VideoAdapter::setPaletteLoading(std::uint8_t al) {
  if (config_.adapter != Adapter::Vga && config_.adapter != Adapter::Mcga) return;
  if (al <= 1) paletteLoading_ = al == 0;
}

// AX=1A00h READ DISPLAY COMBINATION (VGA, MCGA); AL stays 00h elsewhere.
DisplayCombination VideoAdapter::displayCombination() const {
  bool mono = config_.monitorKind == MonitorKind::AnalogMono;
  if (config_.adapter == Adapter::Vga) return {0x1A, std::uint8_t(mono ? 0x07 : 0x08), 0};
  if (config_.adapter == Adapter::Mcga) return {0x1A, std::uint8_t(mono ? 0x0B : 0x0C), 0};
  return {};
}

// AH=1Bh FUNCTIONALITY STATE (VGA, MCGA)
Functionality VideoAdapter::functionality() const {
  auto combination = displayCombination();
  if (combination.al != 0x1A) return {};
  return {0x1B, combination.activeCode, config_.adapter == Adapter::Vga};
}

void VideoAdapter::teletype(std::uint8_t character) {
  std::uint8_t row = cursors_[page_][0];
  std::uint8_t column = cursors_[page_][1];
  auto newLine = [&] {
    if (row + 1 < rows_) {
      ++row;
    } else {
      scrollUp(1, 0x07, 0, 0, static_cast<std::uint8_t>(rows_ - 1),
               static_cast<std::uint8_t>(columns_ - 1));
      row = static_cast<std::uint8_t>(rows_ - 1);
    }
  };
  switch (character) {
    case 0x07:  // BEL: a beep, nothing to see
      return;
    case 0x08:  // BS
      if (column > 0) --column;
      break;
    case 0x0A:  // LF
      newLine();
      break;
    case 0x0D:  // CR
      column = 0;
      break;
    default:
      if (textMode()) {
        if (auto offset = cellOffset(page_, row, column)) shown()[*offset] = character;
      }
      reportText(character, 1);
      if (++column >= columns_) {
        column = 0;
        newLine();
      }
      break;
  }
  moveCursor(page_, row, column);
}

// Byte 0040:0063: 3B4h for the monochrome mode, else 3D4h.
std::uint8_t VideoAdapter::crtcPortLow() const {
  return mode_ == 7 ? 0xB4 : 0xD4;
}

std::uint8_t VideoAdapter::equipmentVideoBits() const {
  if (mode_ == 7) return 3;
  return ModeColumns(mode_) == 40 ? 1 : 2;
}

std::span<std::uint8_t> VideoAdapter::memory(std::uint16_t segment) {
  if (segment == kMonoSegment) return Made(mono_);
  if (segment == kColourSegment) return Made(colour_);
  return {};
}

// Status ports. Bit 0 (and bit 3) of each alternate from read to read, so
// every retrace wait ends; bit 7 of 3BAh changes every few reads on a
// Hercules card only. 3BAh answers only in the monochrome mode.
std::uint8_t VideoAdapter::readPort(std::uint16_t port) {
  if (port == 0x3DA) {
    ++colourStatusReads_;
    return (colourStatusReads_ & 1) ? 0x09 : 0x00;
  }
  if (port == 0x3BA) {
    if (mode_ != 7) return 0xFF;
    ++monoStatusReads_;
    std::uint8_t value = (monoStatusReads_ & 1) ? 0x09 : 0x00;
    if (config_.adapter == Adapter::Hercules && ((monoStatusReads_ / 4) & 1)) value |= 0x80;
    return value;
  }
  return 0xFF;
}

}  // namespace zuvuza
