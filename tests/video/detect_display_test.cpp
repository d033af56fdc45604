/*
 * Drives display detection with a scripted platform and compares both the resulting state and the
 * log of requests it caused. Each table row supplies the scripted answers, which travel through a
 * Script into the ScriptedPlatform that Video talks to, and also the state and event counts that
 * must come out. The log is cleared before a repeated call, so an empty or short log afterwards
 * proves that the known state was reused. The remaining tests pin the numeric kinds, the silent
 * constructor and the detection done by the first output call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "support/scripted_platform.h"
#include "video/video.h"

namespace zuvuza {
namespace {

using testing::Event;
using testing::Script;
using testing::ScriptedPlatform;
using enum DisplayKind;

// An AL of 0 fails both acceptance rules, so this value can stand for a missing answer to the
// first or the second combination request.
constexpr DisplayCombination kAbsent{0x00, 0, 0};
// The 10h in the first field is what makes this a missing EGA; Ega() puts 0 there to make an
// answer that counts.
constexpr EgaInformation kNoEga{0x10, 0, 0};

// The default AL makes the answer acceptable to the first request; a row passes another AL to have
// that request rejected despite a known code.
DisplayCombination Answer(std::uint8_t code, std::uint8_t al = 0x1A) {
  return {al, code, 0};
}
// In the rows below, bh 1 leads to the mono kinds and 0 to the colour kinds. The switches that
// matter in cl are bits 1 and 2 together: 06h and 0Eh have both set, while 00h, 02h and 09h do
// not.
EgaInformation Ega(std::uint8_t bh, std::uint8_t cl) {
  return {0x00, bh, cl};
}

struct DetectCase {
  std::string name;
  std::uint8_t crtc;
  // Number, counted from 1, of the port read at which bit 7 first changes; 0 keeps it steady for
  // the whole probe.
  std::uint32_t monoBit7From;
  DisplayCombination first;
  EgaInformation ega;
  DisplayCombination second;
  VideoState expected;
  // Requests and reads the detection is expected to make.
  std::size_t monoReads;
  // Counts both combination requests together: 0 when the port probe settles the kind, 1 when the
  // second request is not reached, 2 when it is.
  std::size_t combinations;
  std::size_t egaRequests;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of the bytes of the struct.
void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

// Reads made when bit 7 never moves. A change at read 32769 is still noticed and gives Hercules;
// one at read 32770 comes too late, and the combination answer decides.
constexpr std::size_t kFullProbe = 32769;

// The counts record the order of questions: port probe on a mono CRTC, first combination, EGA,
// second combination, stopping once the kind is settled. ColourNothingAnswers goes through the
// last three, hence 0 reads, 2 combinations and 1 EGA request. CRTC B4h gives segment B000h and
// D4h gives B800h. The middle field of the expected state is 3DAh in the Cga rows and 0 in the
// others.
const DetectCase kCases[] = {
    {"MonoBit7MovesOnFifthRead",
     0xB4,
     5,
     Answer(8),
     kNoEga,
     kAbsent,
     {0xB000, 0, Hercules},
     5,
     0,
     0},
    {"MonoBit7MovesOnLastProbeRead",
     0xB4,
     kFullProbe,
     Answer(8),
     kNoEga,
     kAbsent,
     {0xB000, 0, Hercules},
     kFullProbe,
     0,
     0},
    {"MonoBit7MovesJustAfterProbe",
     0xB4,
     kFullProbe + 1,
     Answer(8),
     kNoEga,
     kAbsent,
     {0xB000, 0, VgaMonoMode},
     kFullProbe,
     1,
     0},
    {"MonoSteadyVgaColour",
     0xB4,
     0,
     Answer(8),
     kNoEga,
     kAbsent,
     {0xB000, 0, VgaMonoMode},
     kFullProbe,
     1,
     0},
    {"MonoSteadyVgaMono",
     0xB4,
     0,
     Answer(7),
     kNoEga,
     kAbsent,
     {0xB000, 0, VgaMonoMode},
     kFullProbe,
     1,
     0},
    {"ColourVgaColour", 0xD4, 0, Answer(8), kNoEga, kAbsent, {0xB800, 0, VgaAnalogColour}, 0, 1, 0},
    {"ColourVgaMono", 0xD4, 0, Answer(7), kNoEga, kAbsent, {0xB800, 0, VgaAnalogMono}, 0, 1, 0},
    {"ColourNothingAnswers", 0xD4, 0, kAbsent, kNoEga, kAbsent, {0xB800, 0x3DA, Cga}, 0, 2, 1},
    {"ColourEgaMonoBothSwitchesThenNoCombination",
     0xD4,
     0,
     kAbsent,
     Ega(1, 0x06),
     kAbsent,
     {0xB800, 0x3DA, Cga},
     0,
     2,
     1},
    {"ColourMcgaMono",
     0xD4,
     0,
     Answer(0x0B),
     kNoEga,
     Answer(0x0B),
     {0xB800, 0, McgaAnalogMono},
     0,
     2,
     1},
    {"ColourSecondAnswerOtherCode",
     0xD4,
     0,
     kAbsent,
     kNoEga,
     Answer(0x0C),
     {0xB800, 0, McgaAnalogColour},
     0,
     2,
     1},
    // The first request counts only with AL = 1Ah, the second fails only with
    // AL = 0: an AL of 12h is no answer the first time and an answer the second.
    {"FirstAnswerNeedsAl1Ah",
     0xD4,
     0,
     Answer(8, 0x12),
     kNoEga,
     Answer(8, 0x12),
     {0xB800, 0, McgaAnalogColour},
     0,
     2,
     1},
    {"MonoSteadyEgaMonoBothSwitches",
     0xB4,
     0,
     kAbsent,
     Ega(1, 0x06),
     kAbsent,
     {0xB000, 0, Mda},
     kFullProbe,
     1,
     1},
    {"MonoSteadyNoEga", 0xB4, 0, kAbsent, kNoEga, kAbsent, {0xB000, 0, Mda}, kFullProbe, 1, 1},
    {"MonoSteadyOtherVgaCode",
     0xB4,
     0,
     Answer(0x0B),
     kNoEga,
     kAbsent,
     {0xB000, 0, Mda},
     kFullProbe,
     1,
     1},
    {"MonoEgaMonoMode",
     0xB4,
     0,
     kAbsent,
     Ega(1, 0x09),
     kAbsent,
     {0xB000, 0, EgaMono},
     kFullProbe,
     1,
     1},
    {"ColourEgaMonoMode", 0xD4, 0, kAbsent, Ega(1, 0x02), kAbsent, {0xB800, 0, EgaMono}, 0, 1, 1},
    {"ColourEgaColourMode",
     0xD4,
     0,
     kAbsent,
     Ega(0, 0x09),
     kAbsent,
     {0xB800, 0, EgaColour},
     0,
     1,
     1},
    {"MonoEgaColourMode",
     0xB4,
     0,
     kAbsent,
     Ega(0, 0x00),
     kAbsent,
     {0xB000, 0, EgaColour},
     kFullProbe,
     1,
     1},
    {"ColourEgaColourBothSwitches",
     0xD4,
     0,
     kAbsent,
     Ega(0, 0x0E),
     kAbsent,
     {0xB800, 0, EgaColour200},
     0,
     1,
     1},
    {"MonoEgaColourBothSwitches",
     0xB4,
     0,
     kAbsent,
     Ega(0, 0x06),
     kAbsent,
     {0xB000, 0, EgaColour200},
     kFullProbe,
     1,
     1},
};

class DetectDisplayTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectDisplayTest, FillsStateFromAnswers) {
  const DetectCase& c = GetParam();
  Script script;
  script.crtc = c.crtc;
  script.monoBit7From = c.monoBit7From;
  script.firstCombination = c.first;
  script.ega = c.ega;
  script.secondCombination = c.second;
  ScriptedPlatform pc(script);
  // One object fills both constructor parameters, so BIOS requests, port reads and interrupt
  // changes share a single log.
  Video video(pc, pc);

  video.DetectDisplay();

  EXPECT_EQ(video.state(), c.expected);
  EXPECT_EQ(pc.count(Event::Crtc), 1u);
  EXPECT_EQ(pc.count(Event::Port, 0x3BA), c.monoReads);
  EXPECT_EQ(pc.count(Event::Port), c.monoReads) << "only port 3BAh is read";
  EXPECT_EQ(pc.count(Event::Combination), c.combinations);
  EXPECT_EQ(pc.count(Event::Ega), c.egaRequests);
  EXPECT_EQ(pc.count(Event::Disable) + pc.count(Event::Enable), 0u);

  // Once a kind is known nothing more is asked, read or changed.
  pc.events().clear();
  video.DetectDisplay();
  EXPECT_TRUE(pc.events().empty());
  EXPECT_EQ(video.state(), c.expected);
}

// The lambda turns the row name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, DetectDisplayTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The kinds are the detection table's codes, held in a 16-bit word.
TEST(DetectDisplay, KindsAreTheTablesCodes) {
  const std::pair<DisplayKind, int> codes[] = {
      {Undetected, 0},     {Mda, 1},
      {Hercules, 2},       {Cga, 3},
      {EgaMono, 4},        {EgaColour, 5},
      {VgaMonoMode, 6},    {VgaAnalogColour, 7},
      {McgaAnalogMono, 8}, {McgaAnalogColour, 9},
      {EgaColour200, 10},  {VgaAnalogMono, 11},
  };
  for (const auto& [kind, code] : codes) EXPECT_EQ(static_cast<int>(kind), code);
  EXPECT_EQ(sizeof(DisplayKind), 2u);
}

// Other tests rely on this: they change the mode, cursor or memory after constructing Video and
// expect detection to see the later machine.
TEST(DetectDisplay, NothingIsAskedBeforeTheFirstOutputCall) {
  ScriptedPlatform pc;
  Video video(pc, pc);
  EXPECT_TRUE(pc.events().empty());
  EXPECT_EQ(video.state(), VideoState{});
}

// Each output routine detects on its first call, before anything else, and
// leaves detection alone afterwards.
TEST(DetectDisplay, OutputRoutinesDetectFirstAndOnce) {
  std::array<std::uint16_t, 4> buffer{};
  const std::int16_t one = 1;
  const std::int16_t two = 2;
  const std::int16_t attribute = 0x07;
  const std::array<std::uint8_t, 2> text{'h', 'i'};
  const std::function<void(Video&)> routines[] = {
      [&](Video& v) { v.PutText(text, attribute); },
      [&](Video& v) { v.SaveBlock(one, one, two, two, buffer); },
      [&](Video& v) { v.RestoreBlock(one, one, two, two, buffer); },
  };
  for (const auto& routine : routines) {
    Script script;
    // A VGA answer settles the kind at the first combination request, so the routine's own column
    // request comes directly third in the log.
    script.firstCombination = Answer(8);
    ScriptedPlatform pc(script);
    Video video(pc, pc);

    routine(video);
    // This must be an assertion that ends the test, because the next lines index the log without a
    // bounds check.
    ASSERT_GE(pc.events().size(), 3u);
    EXPECT_EQ(pc.events()[0].kind, Event::Crtc);
    EXPECT_EQ(pc.events()[1].kind, Event::Combination);
    EXPECT_EQ(pc.events()[2].kind, Event::VideoState);
    EXPECT_EQ(video.state(), (VideoState{0xB800, 0, VgaAnalogColour}));

    pc.events().clear();
    routine(video);
    routine(video);
    EXPECT_EQ(pc.count(Event::Crtc), 0u);
    EXPECT_EQ(pc.count(Event::Combination), 0u);
    EXPECT_EQ(pc.count(Event::VideoState), 2u) << "columns are read at every call";
  }
}

}  // namespace
}  // namespace zuvuza
