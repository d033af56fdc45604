// An emulated PC that records the names of the video BIOS requests that
// change the screen, so tests can check their order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/emulated_pc.h"

namespace zuvuza::testing {

// Each override notes its name and then passes the call to EmulatedPc, so the PC's state changes
// as usual and a test can check both order and result. Calls made while the base class is being
// constructed reach no override, so the list starts empty.
class RecordingPlatform : public EmulatedPc {
 public:
  using EmulatedPc::EmulatedPc;

  // A reference that can be changed, so a test can clear the list between steps.
  std::vector<std::string>& calls() { return calls_; }

  void setMode(std::uint8_t mode) override {
    note("setMode " + std::to_string(mode));
    EmulatedPc::setMode(mode);
  }
  void setCursorShape(std::uint8_t first, std::uint8_t last) override {
    // The numbers are noted in decimal: a first line of 0x27 reads "39".
    note("setCursorShape " + std::to_string(first) + " " + std::to_string(last));
    EmulatedPc::setCursorShape(first, last);
  }
  void setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override {
    // The position is left out, so expected lists hold wherever the cursor goes.
    note("setCursorPosition");
    EmulatedPc::setCursorPosition(page, row, column);
  }
  void selectPage(std::uint8_t page) override {
    note("selectPage " + std::to_string(page));
    EmulatedPc::selectPage(page);
  }
  void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                std::uint8_t bottom, std::uint8_t right) override {
    note("scrollUp " + std::to_string(lines));
    EmulatedPc::scrollUp(lines, attribute, top, left, bottom, right);
  }
  void writeCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override {
    // Only the count is noted; page, character and attribute have to be checked on the screen.
    note("writeCharacters " + std::to_string(count));
    EmulatedPc::writeCharacters(page, character, attribute, count);
  }
  void setPalette(std::span<const std::uint8_t, 17> registers) override {
    note("setPalette");
    EmulatedPc::setPalette(registers);
  }
  void loadFont8x8() override {
    note("loadFont8x8");
    EmulatedPc::loadFont8x8();
  }
  void selectScanLines(std::uint8_t al) override {
    note("selectScanLines " + std::to_string(al));
    EmulatedPc::selectScanLines(al);
  }
  void setPaletteLoading(std::uint8_t al) override {
    note("setPaletteLoading " + std::to_string(al));
    EmulatedPc::setPaletteLoading(al);
  }

 private:
  // Copies the text, so callers may pass a temporary string.
  void note(std::string_view call) { calls_.emplace_back(call); }

  std::vector<std::string> calls_;
};

}  // namespace zuvuza::testing
