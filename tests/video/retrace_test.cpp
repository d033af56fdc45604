#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "support/scripted_platform.h"
#include "video/video.h"

namespace zuvuza {
namespace {

using testing::Event;
using testing::Script;
using testing::ScriptedPlatform;

// Nothing answers on a colour CRTC: kind 3, every cell access timed on 3DAh.
Script TimedScript() {
  Script script;
  script.crtc = 0xD4;
  script.retraceBits = {1, 1, 0, 0, 0, 1, 0, 1, 1};
  return script;
}

bool Bit0(const Event& e) {
  return (e.result & 1) != 0;
}

// Checks that the events are, cell by cell: reads of 3DAh while bit 0 is 1,
// the read that saw it 0, interrupts off, reads while it stays 0, the read
// that saw it 1, the store (when one is expected), interrupts on.
void ExpectTimedAccesses(const std::vector<Event>& events, std::size_t cells,
                         const std::vector<std::uint16_t>& storeOffsets) {
  std::size_t i = 0;
  auto at = [&](Event::Kind kind) { return i < events.size() && events[i].kind == kind; };
  auto port = [&](bool bit) {
    return at(Event::Port) && events[i].value == 0x3DA && Bit0(events[i]) == bit;
  };
  for (std::size_t cell = 0; cell < cells; ++cell) {
    SCOPED_TRACE(::testing::Message() << "cell " << cell << ", event " << i);
    while (port(true)) ++i;
    ASSERT_TRUE(port(false));
    ++i;
    ASSERT_TRUE(at(Event::Disable));
    ++i;
    while (port(false)) ++i;
    ASSERT_TRUE(port(true));
    ++i;
    if (!storeOffsets.empty()) {
      ASSERT_TRUE(at(Event::Store));
      EXPECT_EQ(events[i].value, storeOffsets[cell]);
      ++i;
    }
    ASSERT_TRUE(at(Event::Enable));
    ++i;
  }
  EXPECT_EQ(i, events.size()) << "nothing after the last access";
}

// The events after the routine's BIOS requests.
std::vector<Event> CellEvents(const std::vector<Event>& events) {
  std::vector<Event> rest;
  for (const Event& e : events) {
    if (e.kind != Event::VideoState && e.kind != Event::Cursor) rest.push_back(e);
  }
  return rest;
}

class RetraceTest : public ::testing::Test {
 protected:
  RetraceTest() : pc(TimedScript()), video(pc, pc) {
    video.DetectDisplay();
    EXPECT_EQ(video.state(), (VideoState{0xB800, 0x3DA, DisplayKind::Cga}));
    pc.events().clear();
    pc.watchStores(true);
  }
  ScriptedPlatform pc;
  Video video;
};

TEST_F(RetraceTest, PutTextStoresEachCharacterAtTheStartOfARetrace) {
  pc.script().cursors[0] = {1, 2};
  const std::array<std::uint8_t, 3> text{'a', 'b', 'c'};
  for (const std::int16_t attribute : {std::int16_t{0x1E}, KeepAttr}) {
    SCOPED_TRACE(attribute);
    pc.events().clear();
    video.PutText(text, attribute);
    pc.flush();
    ExpectTimedAccesses(CellEvents(pc.events()), 3, {164, 166, 168});
    EXPECT_TRUE(pc.interruptsEnabled());
    // Overwrite with other characters so the next round's stores show.
    for (std::size_t k = 0; k < 3; ++k) pc.videoMemory(0xB800)[164 + 2 * k] = 0;
    pc.watchStores(true);
  }
}

TEST_F(RetraceTest, BlocksTimeEveryCell) {
  const std::int16_t top = 2, left = 3, bottom = 3, right = 4;
  std::vector<std::uint16_t> buffer{0x1E41, 0x1E42, 0x1E43, 0x1E44};
  video.RestoreBlock(top, left, bottom, right, buffer);
  pc.flush();
  ExpectTimedAccesses(CellEvents(pc.events()), 4, {164, 166, 324, 326});

  pc.events().clear();
  std::vector<std::uint16_t> saved(4);
  video.SaveBlock(top, left, bottom, right, saved);
  ExpectTimedAccesses(CellEvents(pc.events()), 4, {});
  EXPECT_EQ(saved, buffer);
  EXPECT_TRUE(pc.interruptsEnabled());
}

TEST(UntimedAccess, NoPortReadsAndNoInterruptChanges) {
  Script script;
  script.firstCombination = {0x1A, 8, 0};
  ScriptedPlatform pc(script);
  Video video(pc, pc);
  video.DetectDisplay();
  pc.events().clear();

  const std::int16_t top = 1, left = 1, bottom = 2, right = 3;
  std::vector<std::uint16_t> buffer(6, 0x0741);
  const std::array<std::uint8_t, 4> text{'t', 'e', 'x', 't'};
  video.PutText(text, KeepAttr);
  video.RestoreBlock(top, left, bottom, right, buffer);
  video.SaveBlock(top, left, bottom, right, buffer);
  EXPECT_EQ(pc.count(Event::Port), 0u);
  EXPECT_EQ(pc.count(Event::Disable), 0u);
  EXPECT_EQ(pc.count(Event::Enable), 0u);
}

// Offsets come from 8-bit row indexes, an 8-bit stride and 16-bit sums, as
// the modes of up to 127 columns need; the platform answers what no PC mode
// does so that each width shows.
TEST(Addressing, StrideHeldInEightBits) {
  Script script;
  script.video.columns = 132;  // stride 264 held in 8 bits: 8
  script.cursors[0] = {2, 1};
  ScriptedPlatform pc(script);
  Video video(pc, pc);
  const std::array<std::uint8_t, 1> text{'x'};
  const std::int16_t attribute = 0x0117;
  video.PutText(text, attribute);
  EXPECT_EQ(pc.videoMemory(0xB800)[2 * 8 + 2], 'x');
  EXPECT_EQ(pc.videoMemory(0xB800)[2 * 8 + 3], 0x17);
}

TEST(Addressing, OffsetsWrapAtSixtyFourKilobytes) {
  Script script;
  script.memoryBytes = 0x10000;
  script.video.columns = 127;      // stride 254
  script.cursors[0] = {255, 126};  // 255 x 254 + 252 = 65022
  ScriptedPlatform pc(script);
  Video video(pc, pc);
  std::vector<std::uint8_t> text(258, 'a');
  text[256] = 'y';  // at 65022 + 512 = 65534, the last cell of the segment
  text[257] = 'z';  // the offset wraps to 0
  const std::int16_t attribute = 0x02;
  video.PutText(text, attribute);
  const auto memory = pc.videoMemory(0xB800);
  EXPECT_EQ(memory[65022], 'a');
  EXPECT_EQ(memory[65534], 'y');
  EXPECT_EQ(memory[0], 'z');
  EXPECT_EQ(memory[1], 0x02);
  EXPECT_EQ(memory[2], 0);

  // A block's offsets wrap the same way: 255 x 254 + 382 x 2 = 65534.
  std::array<std::uint16_t, 2> saved{};
  const std::int16_t top = 256, left = 383, bottom = 256, right = 384;
  video.SaveBlock(top, left, bottom, right, saved);
  EXPECT_EQ(saved[0], 0x0200 | 'y');
  EXPECT_EQ(saved[1], 0x0200 | 'z');
}

}  // namespace
}  // namespace zuvuza
