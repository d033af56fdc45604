// The video BIOS and the display adapter of the emulated PC: the mode, the
// screen size, the pages and their cursors, the cursor shape, the palette,
// video memory of both segments and the display status ports. Every access
// stays inside the modelled memory: what falls outside is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "pc/pc_config.h"
#include "platform/devices.h"

namespace zuvuza {

class VideoAdapter {
 public:
  static constexpr std::size_t kSegmentBytes = 32 * 1024;
  static constexpr int kPages = 8;

  // The monitor is told of every change of the display, with a view of it.
  VideoAdapter(const PcConfig& config, Monitor& monitor);

  // ---- INT 10h ----
  void setMode(std::uint8_t mode);                                                   // AH=00h
  void setCursorShape(std::uint8_t firstLine, std::uint8_t lastLine);                // AH=01h
  void setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column);  // AH=02h
  CursorInfo cursorPosition(std::uint8_t page) const;                                // AH=03h
  void selectPage(std::uint8_t page);                                                // AH=05h
  void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                std::uint8_t bottom, std::uint8_t right);  // AH=06h
  void writeCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count);                     // AH=09h
  VideoStateInfo videoState() const;                             // AH=0Fh
  void setPalette(std::span<const std::uint8_t, 17> registers);  // AX=1002h
  void loadFont8x8();                                            // AX=1112h
  std::optional<std::uint8_t> fontInformation() const;           // AX=1130h
  EgaInformation egaInformation() const;                         // AH=12h BL=10h
  void selectScanLines(std::uint8_t al);                         // AH=12h BL=30h
  void setPaletteLoading(std::uint8_t al);                       // AH=12h BL=31h
  DisplayCombination displayCombination() const;                 // AX=1A00h
  Functionality functionality() const;                           // AH=1Bh
  // Teletype output at the cursor of the active page (what DOS writes to the
  // console): CR, LF with scrolling of the whole screen, BS, BEL, others as
  // characters keeping the attribute of their cell.
  void teletype(std::uint8_t character);

  // ---- BIOS data area, memory, ports ----
  std::uint8_t crtcPortLow() const;         // 0040:0063
  std::uint8_t equipmentVideoBits() const;  // bits 4-5 of the equipment list
  std::span<std::uint8_t> memory(std::uint16_t segment);
  std::uint8_t readPort(std::uint16_t port);

  // ---- State ----
  std::uint8_t mode() const { return mode_; }
  std::uint8_t columns() const { return columns_; }
  std::uint8_t rows() const { return rows_; }
  std::uint8_t activePage() const { return page_; }
  bool showsStartScreen() const { return startScreen_; }
  std::uint16_t displaySegment() const { return mode_ == 7 ? kMonoSegment : kColourSegment; }
  // Bytes of one page of the displayed segment: columns * rows * 2 rounded
  // up to a multiple of 256 (4096 for 80 x 25, 8192 for 80 x 50).
  std::size_t pageSize() const;
  // The cells of a page of the displayed segment, clipped to the memory.
  std::span<const std::uint8_t> pageCells(std::uint8_t page) const;
  const std::array<std::uint8_t, 17>& palette() const { return palette_; }
  // Scan lines of one character row.
  int characterHeight() const;
  // The shown page as a monitor sees it.
  ScreenView screenView() const;
  // Whether the cursor shape of the active page shows it: CH bit 5 clear
  // and its first line not beyond the last line of a character.
  bool cursorShown() const;

 private:
  bool textMode() const;
  bool monochromeOnly() const;
  int modeScanLines() const;
  // Memory of the displayed segment; the byte offset of a cell of a page, or
  // nothing when the cell lies outside the screen or the memory.
  std::array<std::uint8_t, kSegmentBytes>& shown() const;
  std::optional<std::size_t> cellOffset(int page, int row, int column) const;
  void moveCursor(int page, int row, int column);
  void reportText(std::uint8_t character, std::size_t count);
  void reportNewLines(int count);
  void resetPalette();

  PcConfig config_;
  Monitor& monitor_;
  // Each segment is made, all zero, when first used: memory that a run
  // never touches is never cleared.
  using Segment = std::unique_ptr<std::array<std::uint8_t, kSegmentBytes>>;
  static std::array<std::uint8_t, kSegmentBytes>& Made(Segment& segment) {
    if (!segment) Make(segment);
    return *segment;
  }
  static void Make(Segment& segment);
  mutable Segment mono_;
  mutable Segment colour_;
  std::uint8_t mode_ = 3;
  std::uint8_t columns_ = 80;
  std::uint8_t rows_ = 25;
  std::uint8_t page_ = 0;
  std::array<std::array<std::uint8_t, 2>, kPages> cursors_{};  // row, column
  std::uint8_t firstLine_ = 6;
  std::uint8_t lastLine_ = 7;
  int scanLines_ = 400;      // of the current mode
  int nextScanLines_ = 400;  // for the next text mode set (VGA)
  bool paletteLoading_ = true;
  std::array<std::uint8_t, 17> palette_{};
  bool startScreen_ = true;
  std::uint32_t colourStatusReads_ = 0;
  std::uint32_t monoStatusReads_ = 0;
};

}  // namespace zuvuza
