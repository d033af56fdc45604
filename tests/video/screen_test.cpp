/*
 * Checks text output and block copies by their effect on the video memory of an emulated PC. The
 * fixture sets the mode, fills the colour segment with a known pattern and keeps a snapshot; a
 * test then places the cursor, calls Video and compares memory with the snapshot, so stray writes
 * show as well as missing ones. Cursor positions count from 0 while block coordinates count from
 * 1, which is why the same cell appears with two sets of numbers. The last test uses its own CGA
 * machine to exercise the timed path.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/emulated_pc.h"
#include "video/video.h"

namespace zuvuza {
namespace {

// Returns a view without copying, so the text must outlive the call; a string literal does, and
// its terminating zero is not part of the view.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A VGA at 80 x 50 whose colour segment holds a different cell everywhere,
// each with a character and an attribute of 80h or more (blink bit set), so
// that no test value is already in place and every store shows.
class ScreenTest : public ::testing::Test {
 protected:
  // The fill comes after the mode and font are set, so nothing those steps write can disturb the
  // pattern or the snapshot.
  ScreenTest() : pc(PcConfig{}), video(pc, pc) {
    pc.setMode(3);
    pc.loadFont8x8();
    const auto cells = memory();
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
      // Characters repeat after 127 cells and attributes after 128, so neighbouring rows and
      // copied rectangles differ in both bytes. Cell 0 is 80h/80h and cell 1 is 81h/8Dh.
      cells[i] = static_cast<std::uint8_t>(0x80 + i / 2 % 127);
      cells[i + 1] = static_cast<std::uint8_t>(0x80 | i / 2 * 13 % 128);
    }
    before.assign(cells.begin(), cells.end());
  }

  std::span<std::uint8_t> memory() { return pc.videoMemory(kColourSegment); }
  // The 16-bit cell at a byte offset: character low, attribute high.
  std::uint16_t Word(std::size_t offset) {
    return static_cast<std::uint16_t>(memory()[offset] | memory()[offset + 1] << 8);
  }
  // The cell at 1-based row and column of the 80-column screen, page 0.
  std::uint16_t Cell(int row, int column) { return Word((row - 1) * 160 + (column - 1) * 2); }
  // Reads the snapshot, so it still gives the original cell after a test has overwritten it. Row
  // 2, column 4 is at 160 + 6 = 166.
  std::uint16_t CellBefore(int row, int column) {
    const std::size_t at = (row - 1) * 160 + (column - 1) * 2;
    return static_cast<std::uint16_t>(before[at] | before[at + 1] << 8);
  }
  // Byte offsets whose contents differ from the fill.
  std::vector<std::size_t> Changed() {
    // Counts bytes, not cells: a cell with new character and attribute adds 2, one that keeps its
    // attribute adds 1. Rewriting a byte with its old value goes unseen.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (memory()[i] != before[i]) changed.push_back(i);
    }
    return changed;
  }

  // Declared before video because members are constructed in this order and video is built from
  // pc.
  EmulatedPc pc;
  Video video;
  std::vector<std::uint8_t> before;
};

struct AttributeCase {
  std::int16_t attribute;
  int stored;  // the attribute byte written, -1 for the one already there
};

TEST_F(ScreenTest, PutTextWithAttributeOrKeepingIt) {
  // The low byte decides: 01FFh keeps the attribute just as KeepAttr does, 0117h stores 17h, and
  // the negative case, FF1Ch in 16 bits, stores 1Ch.
  const AttributeCase cases[] = {
      {0x1E, 0x1E}, {KeepAttr, -1}, {0x01FF, -1}, {0x0117, 0x17}, {-0x0100 + 0x1C, 0x1C}};
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.attribute);
    // Taken anew each round because earlier rounds have already changed these cells; the fixture's
    // snapshot would report their stores as this round's.
    const auto fill = std::vector<std::uint8_t>(memory().begin(), memory().end());
    pc.setCursorPosition(0, 6, 9);
    const std::int16_t attribute = c.attribute;
    video.PutText(Bytes("Hi"), attribute);

    EXPECT_EQ(attribute, c.attribute);
    // The cursor is where the text starts, but PutText must leave it there rather than advance it.
    EXPECT_EQ(pc.cursorPosition(0).row, 6);
    EXPECT_EQ(pc.cursorPosition(0).column, 9);
    const std::size_t at = 6 * 160 + 9 * 2;
    for (std::size_t i = 0; i < memory().size(); ++i) {
      if (i == at)
        EXPECT_EQ(memory()[i], 'H');
      else if (i == at + 2)
        EXPECT_EQ(memory()[i], 'i');
      else if ((i == at + 1 || i == at + 3) && c.stored >= 0)
        EXPECT_EQ(memory()[i], c.stored);
      else
        EXPECT_EQ(memory()[i], fill[i]) << "offset " << i;
    }
  }
  EXPECT_EQ(video.state(), (VideoState{kColourSegment, 0, DisplayKind::VgaAnalogColour}));
}

TEST_F(ScreenTest, EmptyTextWritesNothing) {
  pc.setCursorPosition(0, 4, 4);
  const std::int16_t attribute = 0x1E;
  video.PutText({}, attribute);
  EXPECT_TRUE(Changed().empty());
  EXPECT_EQ(pc.cursorPosition(0).row, 4);
  EXPECT_EQ(pc.cursorPosition(0).column, 4);
  EXPECT_NE(video.state().VideoSegment, 0) << "detection still runs";
}

// Offsets simply grow by 2. The start is 9 x 160 + 156 = 1596, so the third character lands at
// 1600, which is column 1 of row 11.
TEST_F(ScreenTest, TextGoesOnIntoTheNextRow) {
  pc.setCursorPosition(0, 9, 78);
  const std::int16_t attribute = 0x02;
  video.PutText(Bytes("abcde"), attribute);
  EXPECT_EQ(Cell(10, 79), 0x0200 | 'a');
  EXPECT_EQ(Cell(10, 80), 0x0200 | 'b');
  EXPECT_EQ(Cell(11, 1), 0x0200 | 'c');
  EXPECT_EQ(Cell(11, 3), 0x0200 | 'e');
  EXPECT_EQ(Cell(11, 4), CellBefore(11, 4));
  EXPECT_EQ(Changed().size(), 10u);
}

// The two cursors differ so that reading the wrong one would show. Page 1's position (3, 10) gives
// 480 + 20 = 500, with no page offset added.
TEST_F(ScreenTest, CursorOfTheActivePageAddressesPageZero) {
  pc.selectPage(1);
  pc.setCursorPosition(0, 20, 20);
  pc.setCursorPosition(1, 3, 10);
  const std::int16_t attribute = 0x4F;
  video.PutText(Bytes("pg"), attribute);
  EXPECT_EQ(Word(3 * 160 + 20), 0x4F00 | 'p');
  EXPECT_EQ(Word(3 * 160 + 22), 0x4F00 | 'g');
  EXPECT_EQ(Changed().size(), 4u);
}

TEST_F(ScreenTest, LastCellOfTheSheet) {
  pc.setCursorPosition(0, 49, 79);
  const std::int16_t attribute = 0x70;
  video.PutText(Bytes("Z"), attribute);
  EXPECT_EQ(Word(7998), 0x7000 | 'Z');

  std::array<std::uint16_t, 1> cell{};
  const std::int16_t row = 50, column = 80;
  video.SaveBlock(row, column, row, column, cell);
  EXPECT_EQ(cell[0], 0x7000 | 'Z');
}

TEST_F(ScreenTest, SaveDrawRestoreGivesBackEveryCell) {
  // The rectangle has 12 rows of 24 cells, 288 in all; the extra element is a guard against
  // writing past it.
  std::array<std::uint16_t, 289> buffer{};
  buffer[288] = 0xBEEF;
  const std::int16_t top = 2, left = 4, bottom = 13, right = 27;
  video.SaveBlock(top, left, bottom, right, buffer);
  EXPECT_TRUE(Changed().empty()) << "saving changes no cell";
  EXPECT_EQ(buffer[0], CellBefore(2, 4));
  EXPECT_EQ(buffer[23], CellBefore(2, 27));
  // Rows are packed without gaps, so the second row starts at the width, 24, and not at the
  // screen's 80 columns.
  EXPECT_EQ(buffer[24], CellBefore(3, 4));
  EXPECT_EQ(buffer[287], CellBefore(13, 27));
  EXPECT_EQ(buffer[288], 0xBEEF) << "the cell after the rectangle is not touched";

  const std::int16_t frame = KeepAttr, text = 0x2F;
  for (std::uint8_t row = 1; row <= 12; ++row) {
    pc.setCursorPosition(0, row, 3);
    video.PutText(Bytes("########################"), row % 2 ? frame : text);
  }
  // All 288 characters change, but attributes change just in the 6 even rows, where text is used:
  // 288 + 144 = 432 bytes.
  EXPECT_EQ(Changed().size(), 12u * 24 + 6 * 24);

  video.RestoreBlock(top, left, bottom, right, buffer);
  EXPECT_TRUE(Changed().empty());
  EXPECT_EQ(buffer[288], 0xBEEF);
}

TEST_F(ScreenTest, RestoreIntoAnotherRectangle) {
  std::array<std::uint16_t, 6> buffer{};
  const std::int16_t top = 5, left = 10, bottom = 6, right = 12;
  video.SaveBlock(top, left, bottom, right, buffer);
  pc.setCursorPosition(0, 4, 9);
  const std::int16_t attribute = 0x1E;
  // Draws over the source after the save, so a restore that copied from the screen instead of the
  // buffer would fail.
  video.PutText(Bytes("xyz"), attribute);

  const std::int16_t top2 = 30, left2 = 60, bottom2 = 31, right2 = 62;
  video.RestoreBlock(top2, left2, bottom2, right2, buffer);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(Cell(30 + k / 3, 60 + k % 3), CellBefore(5 + k / 3, 10 + k % 3)) << k;
  }
  EXPECT_EQ(Cell(5, 10), 0x1E00 | 'x') << "the source keeps what was drawn";
  // Three drawn cells give 6 bytes and six restored cells give 12. The rectangles lie 2050 cells
  // apart, a multiple of neither pattern length, so each restored byte differs from what it
  // replaces.
  EXPECT_EQ(Changed().size(), 6u + 6 * 2);
}

TEST_F(ScreenTest, RestoreFollowsTheStrideOfTheModeInForce) {
  std::array<std::uint16_t, 6> buffer{};
  const std::int16_t top = 2, left = 1, bottom = 3, right = 3;
  video.SaveBlock(top, left, bottom, right, buffer);
  // The mode changes between save and restore, so a stride remembered from the first call would
  // misplace the rows. Row 3 must now start at 160 instead of 320.
  pc.setMode(1);  // 40 columns: stride 80
  video.RestoreBlock(top, left, bottom, right, buffer);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(Word(80 + k / 3 * 80 + k % 3 * 2), CellBefore(2 + k / 3, 1 + k % 3)) << k;
  }
}

TEST_F(ScreenTest, SingleCellBlockTouchesOneBufferCell) {
  std::array<std::uint16_t, 3> buffer{0x1111, 0x2222, 0x3333};
  const std::int16_t row = 7, column = 34;
  video.SaveBlock(row, column, row, column, buffer);
  EXPECT_EQ(buffer[0], CellBefore(7, 34));
  EXPECT_EQ(buffer[1], 0x2222);
  EXPECT_EQ(buffer[2], 0x3333);

  // A buffer that was never saved is written as it stands: zero cells too.
  const std::array<std::uint16_t, 3> zeros{};
  video.RestoreBlock(row, column, row, column, zeros);
  EXPECT_EQ(Cell(7, 34), 0);
  EXPECT_EQ(Changed().size(), 2u);
}

// The segment is 32 KiB: row 205 of an 80-column screen starts at 32640 and
// its cell at column 64 is the last one there is.
TEST_F(ScreenTest, CellsBeyondVideoMemoryAreDropped) {
  ASSERT_EQ(memory().size(), 0x8000u);
  // The start is 204 x 160 + 124 = 32764, leaving room for two cells; the third would be at 32768,
  // just past the segment, and must not wrap to 0.
  pc.setCursorPosition(0, 204, 62);
  const std::int16_t attribute = 0x1E;
  video.PutText(Bytes("endofmemory"), attribute);
  EXPECT_EQ(Word(32764), 0x1E00 | 'e');
  EXPECT_EQ(Word(32766), 0x1E00 | 'n');
  EXPECT_EQ(Changed().size(), 4u);

  std::vector<std::uint16_t> buffer(3 * 80, 0xAAAA);
  const std::int16_t top = 204, left = 1, bottom = 206, right = 80;
  video.SaveBlock(top, left, bottom, right, buffer);
  // Row 205 is the buffer's second row, so column 64 is element 80 + 63. Elements without a cell
  // behind them keep their AAAAh.
  EXPECT_EQ(buffer[80 + 63], 0x1E00 | 'n');
  EXPECT_EQ(buffer[80 + 64], 0xAAAA) << "no cell there to save";
  EXPECT_EQ(buffer[239], 0xAAAA);

  std::fill(buffer.begin(), buffer.end(), 0x0741);
  video.RestoreBlock(top, left, bottom, right, buffer);
  EXPECT_EQ(Word(32766), 0x0741);
  // Row 204 is written in full, row 205 up to column 64 and row 206 not at all.
  EXPECT_EQ(Changed().size(), 2u * (80 + 64));
}

// The rectangle needs 6 cells but the buffer has 5, so the copy ends within the second row and
// leaves its third cell alone.
TEST_F(ScreenTest, BlockStopsWhereTheBufferEnds) {
  std::vector<std::uint16_t> buffer(5, 0x0741);
  const std::int16_t top = 1, left = 1, bottom = 2, right = 3;
  video.RestoreBlock(top, left, bottom, right, buffer);
  EXPECT_EQ(Cell(2, 2), 0x0741);
  EXPECT_EQ(Cell(2, 3), CellBefore(2, 3));
  EXPECT_EQ(Changed().size(), 2u * 5);
}

// Height and width are 8-bit counts: one row above the top is a count of 0
// and copies nothing; a bottom further up wraps to a long count that the
// buffer then bounds.
TEST_F(ScreenTest, MalformedRectangles) {
  std::vector<std::uint16_t> buffer(10, 0x0741);
  const std::int16_t top = 5, left = 5, none = 4, bottom = 3, right = 6;
  video.RestoreBlock(top, left, none, right, buffer);
  // Here right serves as the bottom, giving a height of 2, and none as the right edge, giving a
  // width of 4 - 5 + 1 = 0.
  video.RestoreBlock(top, left, right, none, buffer);
  EXPECT_TRUE(Changed().empty());

  // The height 3 - 5 + 1 = -1 becomes 255 in 8 bits; the 10 buffer cells run out after 5 rows.
  video.RestoreBlock(top, left, bottom, right, buffer);  // 255 rows of 2
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Cell(5 + k / 2, 5 + k % 2), 0x0741) << k;
  EXPECT_EQ(Changed().size(), 2u * 10);
}

// The status port in the state is nonzero here, so each store waits on the emulated retrace.
// Returning at all shows that the waits end, and interrupts must be on again afterwards.
TEST(ScreenTiming, CgaWaitsForEachRetraceAndEnds) {
  PcConfig config;
  config.adapter = Adapter::Cga;
  config.monitorKind = MonitorKind::Colour200;
  EmulatedPc pc(config);
  Video video(pc, pc);
  pc.setCursorPosition(0, 0, 0);
  const std::int16_t attribute = 0x1E;
  video.PutText(Bytes("cga"), attribute);
  EXPECT_EQ(video.state(), (VideoState{kColourSegment, 0x3DA, DisplayKind::Cga}));
  EXPECT_EQ(pc.character(0, 2), 'a');
  EXPECT_EQ(pc.attribute(0, 2), 0x1E);
  EXPECT_TRUE(pc.interruptsEnabled());
}

}  // namespace
}  // namespace zuvuza
