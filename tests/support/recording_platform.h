// A platform that passes every request on to an emulated PC and records the
// names of the video BIOS requests, so tests can check their order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/emulated_pc.h"

namespace zuvuza::testing {

class RecordingPlatform : public Platform {
 public:
  explicit RecordingPlatform(EmulatedPc& pc) : pc_(pc) {}

  std::vector<std::string>& calls() { return calls_; }

  void setMode(std::uint8_t mode) override {
    note("setMode " + std::to_string(mode));
    pc_.setMode(mode);
  }
  void setCursorShape(std::uint8_t first, std::uint8_t last) override {
    note("setCursorShape " + std::to_string(first) + " " + std::to_string(last));
    pc_.setCursorShape(first, last);
  }
  void setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override {
    note("setCursorPosition");
    pc_.setCursorPosition(page, row, column);
  }
  CursorInfo cursorPosition(std::uint8_t page) override { return pc_.cursorPosition(page); }
  void selectPage(std::uint8_t page) override {
    note("selectPage " + std::to_string(page));
    pc_.selectPage(page);
  }
  void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                std::uint8_t bottom, std::uint8_t right) override {
    note("scrollUp " + std::to_string(lines));
    pc_.scrollUp(lines, attribute, top, left, bottom, right);
  }
  void writeCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                       std::uint16_t count) override {
    note("writeCharacters " + std::to_string(count));
    pc_.writeCharacters(page, character, attribute, count);
  }
  VideoStateInfo videoState() override { return pc_.videoState(); }
  void setPalette(std::span<const std::uint8_t, 17> registers) override {
    note("setPalette");
    pc_.setPalette(registers);
  }
  void loadFont8x8() override {
    note("loadFont8x8");
    pc_.loadFont8x8();
  }
  std::optional<std::uint8_t> fontInformation() override { return pc_.fontInformation(); }
  EgaInformation egaInformation() override { return pc_.egaInformation(); }
  void selectScanLines(std::uint8_t al) override {
    note("selectScanLines " + std::to_string(al));
    pc_.selectScanLines(al);
  }
  void setPaletteLoading(std::uint8_t al) override {
    note("setPaletteLoading " + std::to_string(al));
    pc_.setPaletteLoading(al);
  }
  DisplayCombination displayCombination() override { return pc_.displayCombination(); }
  Functionality functionality() override { return pc_.functionality(); }
  bool herculesPresent() override { return pc_.herculesPresent(); }
  std::uint8_t crtcPortLow() override { return pc_.crtcPortLow(); }
  std::uint16_t equipmentList() override { return pc_.equipmentList(); }
  std::uint8_t keyboardStatus() override { return pc_.keyboardStatus(); }
  std::uint8_t machineModel() override { return pc_.machineModel(); }
  std::span<std::uint8_t> videoMemory(std::uint16_t segment) override {
    return pc_.videoMemory(segment);
  }
  std::uint8_t readPort(std::uint16_t port) override { return pc_.readPort(port); }
  void disableInterrupts() override { pc_.disableInterrupts(); }
  void enableInterrupts() override { pc_.enableInterrupts(); }
  InterruptHandler interruptVector(std::uint8_t vector) override {
    return pc_.interruptVector(vector);
  }
  void setInterruptVector(std::uint8_t vector, InterruptHandler handler) override {
    pc_.setInterruptVector(vector, std::move(handler));
  }
  std::optional<BiosKey> keyWaiting(bool enhanced) override { return pc_.keyWaiting(enhanced); }
  BiosKey readKey(bool enhanced) override { return pc_.readKey(enhanced); }
  bool isConsole(int handle) override { return pc_.isConsole(handle); }
  std::optional<std::uint8_t> readStandardInput() override { return pc_.readStandardInput(); }
  void writeHandle(int handle, std::span<const std::uint8_t> bytes) override {
    pc_.writeHandle(handle, bytes);
  }
  void directConsoleOutput(std::uint8_t character) override { pc_.directConsoleOutput(character); }
  void flushKeyboard() override { pc_.flushKeyboard(); }
  std::uint8_t flushAndReadKey() override { return pc_.flushAndReadKey(); }
  bool ctrlCChecking() override { return pc_.ctrlCChecking(); }
  void setCtrlCChecking(bool on) override { pc_.setCtrlCChecking(on); }
  std::vector<std::uint8_t> commandTail() override { return pc_.commandTail(); }
  DosDate currentDate() override { return pc_.currentDate(); }

 private:
  void note(std::string_view call) { calls_.emplace_back(call); }

  EmulatedPc& pc_;
  std::vector<std::string> calls_;
};

}  // namespace zuvuza::testing
