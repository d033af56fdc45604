// The video BIOS and the display hardware, answering the video requests from
// a script and recording every request, port read and interrupt change, so
// tests can see the calls themselves. A video BIOS service the video routines
// have no business calling fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zuvuza::testing {

struct Event {
  enum Kind { Crtc, Combination, Ega, VideoState, Cursor, Port, Disable, Enable, Store };
  Kind kind;
  std::uint16_t value = 0;  // the port read, the page asked for, the offset stored
  std::uint8_t result = 0;  // the byte a port read gave
};

struct Script {
  std::uint8_t crtc = 0xD4;
  // 1-based read of port 3BAh from which bit 7 reads 1; 0 keeps it at 0.
  std::uint32_t monoBit7From = 0;
  DisplayCombination firstCombination{};
  DisplayCombination secondCombination{};
  EgaInformation ega{};
  // Bit 0 of port 3DAh, read after read, over and over.
  std::vector<std::uint8_t> retraceBits{1, 0};
  VideoStateInfo video{};
  CursorInfo cursors[8]{};
  std::size_t memoryBytes = 0x8000;
};

class ScriptedPlatform : public VideoBios, public DisplayHardware {
 public:
  explicit ScriptedPlatform(Script script = {})
      : script_(std::move(script)),
        mono_(script_.memoryBytes),
        colour_(script_.memoryBytes),
        shadow_(script_.memoryBytes) {}

  Script& script() { return script_; }
  std::vector<Event>& events() { return events_; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  // Records a Store event for each cell changed since the last event; only
  // for the colour segment, and only while asked to (it compares all memory).
  void watchStores(bool on) {
    watching_ = on;
    shadow_ = colour_;
  }
  // Records the stores made after the last event.
  void flush() { noteStores(); }

  std::size_t count(Event::Kind kind, std::optional<std::uint16_t> value = {}) const {
    std::size_t n = 0;
    for (const Event& e : events_) {
      if (e.kind == kind && (!value || e.value == *value)) ++n;
    }
    return n;
  }

  // ---- What the video routines may call ----
  CursorInfo cursorPosition(std::uint8_t page) override {
    record({Event::Cursor, page});
    return script_.cursors[page & 7];
  }
  VideoStateInfo videoState() override {
    record({Event::VideoState});
    return script_.video;
  }
  EgaInformation egaInformation() override {
    record({Event::Ega});
    return script_.ega;
  }
  DisplayCombination displayCombination() override {
    record({Event::Combination});
    return count(Event::Combination) == 1 ? script_.firstCombination : script_.secondCombination;
  }
  std::uint8_t crtcPortLow() override {
    record({Event::Crtc});
    return script_.crtc;
  }
  std::span<std::uint8_t> videoMemory(std::uint16_t segment) override {
    if (segment == kMonoSegment) return mono_;
    if (segment == kColourSegment) return colour_;
    return {};
  }
  std::uint8_t readPort(std::uint16_t port) override {
    std::uint8_t result = 0xFF;
    if (port == 0x3BA) {
      ++monoReads_;
      // The other bits move on every read: only bit 7 may count.
      result = static_cast<std::uint8_t>(monoReads_ & 0x7F);
      if (script_.monoBit7From != 0 && monoReads_ >= script_.monoBit7From) result |= 0x80;
    } else if (port == 0x3DA) {
      const std::uint8_t bit = script_.retraceBits[retraceReads_++ % script_.retraceBits.size()];
      result = static_cast<std::uint8_t>(0xF0 | bit);
    }
    record({Event::Port, port, result});
    return result;
  }
  void disableInterrupts() override {
    record({Event::Disable});
    interruptsEnabled_ = false;
  }
  void enableInterrupts() override {
    record({Event::Enable});
    interruptsEnabled_ = true;
  }

  // ---- Video BIOS services the video routines must leave alone ----
  void setMode(std::uint8_t) override { unexpected("setMode"); }
  void setCursorShape(std::uint8_t, std::uint8_t) override { unexpected("setCursorShape"); }
  void setCursorPosition(std::uint8_t, std::uint8_t, std::uint8_t) override {
    unexpected("setCursorPosition");
  }
  void selectPage(std::uint8_t) override { unexpected("selectPage"); }
  void scrollUp(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                std::uint8_t) override {
    unexpected("scrollUp");
  }
  void writeCharacters(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t) override {
    unexpected("writeCharacters");
  }
  void setPalette(std::span<const std::uint8_t, 17>) override { unexpected("setPalette"); }
  void loadFont8x8() override { unexpected("loadFont8x8"); }
  std::optional<std::uint8_t> fontInformation() override {
    unexpected("fontInformation");
    return {};
  }
  void selectScanLines(std::uint8_t) override { unexpected("selectScanLines"); }
  void setPaletteLoading(std::uint8_t) override { unexpected("setPaletteLoading"); }
  Functionality functionality() override {
    unexpected("functionality");
    return {};
  }

 private:
  void record(Event event) {
    noteStores();
    events_.push_back(event);
  }
  void noteStores() {
    if (!watching_) return;
    for (std::size_t i = 0; i < colour_.size(); i += 2) {
      if (colour_[i] != shadow_[i] || colour_[i + 1] != shadow_[i + 1]) {
        events_.push_back({Event::Store, static_cast<std::uint16_t>(i)});
      }
    }
    shadow_ = colour_;
  }
  static void unexpected(const std::string& name) { ADD_FAILURE() << "unexpected call: " << name; }

  Script script_;
  std::vector<std::uint8_t> mono_;
  std::vector<std::uint8_t> colour_;
  std::vector<std::uint8_t> shadow_;
  std::vector<Event> events_;
  std::uint32_t monoReads_ = 0;
  std::size_t retraceReads_ = 0;
  bool interruptsEnabled_ = true;
  bool watching_ = false;
};

}  // namespace zuvuza::testing
