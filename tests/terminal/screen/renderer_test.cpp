/*
 * Feeds small pages to a `ScreenRenderer` and compares the bytes it appends with strings written
 * out in full. A `Page` holds the cells, its view goes through `Show`, and the made-up terminal
 * strings turn the output into a readable trace of motions, colours and text. The renderer
 * remembers what it last sent, so the order of calls matters: the first show in a test draws the
 * whole terminal, and a later one yields only the differences unless a resize or a repaint comes
 * between.
 */
#include "terminal/screen/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvuza {
namespace {

// A terminal whose strings name themselves, so that the bytes read as what
// was asked of it. Counts how often a parameterised string was made.
struct ScreenRendererTest : ::testing::Test {
  int made = 0;

  // The makers capture `this` to reach `made`, so a renderer holding them must not outlive the
  // fixture.
  TerminalStrings Strings(bool colours = true, bool sixteenColours = true) {
    TerminalStrings s;
    s.cursorAddress = [this](int row, int column) {
      ++made;
      return "<" + std::to_string(row) + "," + std::to_string(column) + ">";
    };
    s.foreground = [this](int colour) {
      ++made;
      return "<f" + std::to_string(colour) + ">";
    };
    s.background = [this](int colour) {
      ++made;
      return "<b" + std::to_string(colour) + ">";
    };
    s.colours = colours;
    s.sixteenColours = sixteenColours;
    s.exitAttributes = "<0>";
    s.bold = "<bold>";
    s.blink = "<blink>";
    s.reverse = "<rev>";
    s.enterLineDrawing = "<acs>";
    s.exitLineDrawing = "<noacs>";
    s.clear = "<clear>";
    s.hideCursor = "<hide>";
    s.showCursor = "<show>";
    return s;
  }

  // Each code stands for its own byte, so page text appears unchanged in the output. Only CDh
  // differs: it is sent as `q` and needs the line-drawing set around it.
  static GlyphTable Glyphs() {
    GlyphTable table;
    for (int code = 0; code < 256; ++code) table[code].bytes = std::string(1, char(code));
    table[0xCD] = GlyphBytes{"q", true};  // a horizontal double line
    return table;
  }

  // A screen of `rows` x `columns`, all blanks in light grey on black.
  struct Page {
    int rows, columns;
    std::vector<std::uint8_t> cells;
    // Two bytes a cell, the character and then its attribute: a 2 x 4 page takes 16 bytes.
    Page(int r, int c) : rows(r), columns(c), cells(std::size_t(r) * c * 2) {
      for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
      }
    }
    // Writes along the row from the given cell, with no check of bounds, so the text must end
    // within the page. In a page four columns wide, row 1, column 0 is at byte (1 * 4 + 0) * 2 =
    // 8.
    void put(int row, int column, const std::string& text, std::uint8_t attribute) {
      for (char c : text) {
        std::size_t offset = (std::size_t(row) * columns + column++) * 2;
        cells[offset] = static_cast<std::uint8_t>(c);
        cells[offset + 1] = attribute;
      }
    }
    ScreenView view() const {
      ScreenView v;
      v.mode = 3;
      v.rows = rows;
      v.columns = columns;
      v.startScreen = false;
      v.cells = cells;
      return v;
    }
  };

  // Starts from an empty string each time, so the result is this one update, and "" means that
  // nothing was sent.
  static std::string Show(ScreenRenderer& renderer, const ScreenView& view) {
    std::string out;
    renderer.show(view, out);
    return out;
  }
};

TEST_F(ScreenRendererTest, FirstShowDrawsEveryCellRowByRowInItsColours) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{2, 4});
  Page page(2, 4);
  page.put(0, 1, "ab", 0x02);    // green
  page.put(1, 0, "\xCD", 0x0E);  // bright yellow, line drawing
  // The attribute counts blue as 1 and red as 4, the terminal the other way round: 0Eh is bright +
  // red + green, 8 + 4 + 2, and becomes 8 + 1 + 2 = 11. The background stays black throughout and
  // is sent once.
  EXPECT_EQ(Show(renderer, page.view()),
            "<0><hide><0,0><f7><b0> <f2>ab<f7> "
            "<1,0><f11><acs>q<f7><noacs>   <0><0,0>");
}

TEST_F(ScreenRendererTest, OnlyChangedCellsAreSentAndNothingWhenNothingChanged) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{3, 5});
  Page page(3, 5);
  Show(renderer, page.view());
  EXPECT_EQ(Show(renderer, page.view()), "");
  page.put(1, 1, "xy", 0x07);
  page.put(2, 4, "z", 0x07);
  // Neighbours x and y share one motion, while z needs its own. The opening reset drops the
  // colours, so they are sent again even though they are the same as before.
  EXPECT_EQ(Show(renderer, page.view()), "<0><1,1><f7><b0>xy<2,4>z<0><0,0>");
}

TEST_F(ScreenRendererTest, EachMotionAndColourStringIsMadeOnce) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{2, 3});
  Page page(2, 3);
  // Round 0 makes four strings (two motions, 7 and 0), round 1 adds the motion to 1,1 and
  // foreground 2, and round 2 finds all it needs already made.
  for (int round = 0; round < 3; ++round) {
    page.put(1, 1, round % 2 ? "a" : "b", round % 2 ? 0x02 : 0x07);
    Show(renderer, page.view());
  }
  // Motions to 0,0 1,0 1,1; foregrounds 7 and 2; background 0.
  EXPECT_EQ(made, 6);
}

TEST_F(ScreenRendererTest, AttributesOffOnlyByAllOffAndWithoutColoursBackgroundsAreReverse) {
  ScreenRenderer renderer(Strings(false), Glyphs(), TerminalSize{1, 4});
  Page page(1, 4);
  page.put(0, 0, "abc", 0x8F);  // blink, bright
  page.put(0, 3, "d", 0x70);    // black on grey
  // Bold and blink must go before d, hence the reset between c and d; no colour string appears at
  // all.
  EXPECT_EQ(Show(renderer, page.view()), "<0><hide><0,0><bold><blink>abc<0><rev>d<0><0,0>");
}

TEST_F(ScreenRendererTest, LargerTerminalShowsTheScreenCentredInBlanks) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{3, 4});
  Page page(1, 2);
  page.put(0, 0, "ab", 0x02);
  // The spare rows and columns are halved: (3 - 1) / 2 = 1 row above and (4 - 2) / 2 = 1 column to
  // the left.
  EXPECT_EQ(Show(renderer, page.view()),
            "<0><hide><0,0><f7><b0>    <1,0> <f2>ab<f7> <2,0>    <0><0,0>");
}

TEST_F(ScreenRendererTest, ClearAfterARepaintAndTheBottomRightCellLeftWhereItScrolls) {
  TerminalStrings strings = Strings();
  strings.lastCellWraps = true;
  ScreenRenderer renderer(strings, Glyphs(), TerminalSize{1, 3});
  Page page(1, 3);
  page.put(0, 0, "abc", 0x07);
  // The clear leaves the cursor at home, so no motion precedes the text. The c is never sent, as
  // writing it would scroll the terminal.
  EXPECT_EQ(Show(renderer, page.view()), "<0><hide><clear><f7><b0>ab<0><0,0>");
  renderer.repaintFromClear();
  // The page is unchanged, yet it is sent whole again; the cursor is still hidden, so `<hide>` is
  // not repeated.
  EXPECT_EQ(Show(renderer, page.view()), "<0><clear><f7><b0>ab<0><0,0>");
}

TEST_F(ScreenRendererTest, CursorShownWhereThePageHasIt) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{2, 2});
  Page page(2, 2);
  ScreenView view = page.view();
  view.cursorShown = true;
  view.cursor.row = 1;
  view.cursor.column = 0;
  EXPECT_EQ(Show(renderer, view), "<0><0,0><f7><b0>  <1,0>  <0><1,0><show>");
  view.cursor.column = 1;  // moved only
  EXPECT_EQ(Show(renderer, view), "<0><1,1>");
  // A hidden cursor is parked at 0,0, whatever position the view still holds.
  view.cursorShown = false;
  EXPECT_EQ(Show(renderer, view), "<0><hide><0,0>");
}

TEST_F(ScreenRendererTest, SmallerTerminalGetsTheNoticeOnceThenTheWholeScreen) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{6, 60});
  Page page(50, 80);
  std::string notice = Show(renderer, page.view());
  // `rfind` with position 0 matches only at the start, so this tests the prefix.
  EXPECT_EQ(notice.rfind("<0><hide><f7><b0><clear>", 0), 0U) << notice;
  // The notice names columns first, whereas `TerminalSize` takes rows first.
  EXPECT_NE(notice.find("60 x 6"), std::string::npos) << notice;
  EXPECT_NE(notice.find("80 x 50"), std::string::npos) << notice;
  EXPECT_EQ(Show(renderer, page.view()), "");
  renderer.resize(TerminalSize{50, 80});
  renderer.repaintFromClear();
  std::string sheet = Show(renderer, page.view());
  EXPECT_EQ(sheet.rfind("<0><clear><f7><b0>", 0), 0U);
  EXPECT_NE(sheet.find("<49,0>"), std::string::npos);
}

TEST_F(ScreenRendererTest, ACellWhoseAttributeAloneChangesIsSentAnew) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{1, 3});
  Page page(1, 3);
  page.put(0, 0, "abc", 0x07);
  Show(renderer, page.view());
  page.put(0, 1, "b", 0x02);  // the same character, green now
  EXPECT_EQ(Show(renderer, page.view()), "<0><0,1><f2><b0>b<0><0,0>");
  page.put(0, 1, "b", 0x07);
  EXPECT_EQ(Show(renderer, page.view()), "<0><0,1><f7><b0>b<0><0,0>");
  EXPECT_EQ(Show(renderer, page.view()), "");
}

// The reset that turns bold or blink off turns the colours off too: they
// are sent again.
TEST_F(ScreenRendererTest, ColoursAreSentAgainAfterTheResetOnAnEightColourTerminal) {
  struct Case {
    const char* name;
    std::uint8_t first;
    const char* firstStyle;
  };
  // Both cells are green on black in each case, so only the reset can be the reason for sending
  // the colours twice. With eight colours, 0Ah becomes bold and colour 2 instead of colour 10.
  const Case cases[] = {
      {"bright green, then green", 0x0A, "<bold><f2><b0>"},
      {"blinking green, then green", 0x82, "<blink><f2><b0>"},
  };
  for (const Case& c : cases) {
    ScreenRenderer renderer(Strings(true, false), Glyphs(), TerminalSize{1, 2});
    Page page(1, 2);
    page.put(0, 0, "a", c.first);
    page.put(0, 1, "b", 0x02);
    EXPECT_EQ(Show(renderer, page.view()),
              std::string("<0><hide><0,0>") + c.firstStyle + "a<0><f2><b0>b<0><0,0>")
        << c.name;
  }
}

// Without colours the sheet's own attributes (light grey and green on
// black) are plain text; a bright foreground is bold, any background
// reverse video, blink blink.
TEST_F(ScreenRendererTest, WithoutColoursEachAttributeAsPlainBoldReverseOrBlink) {
  struct Case {
    std::uint8_t attribute;
    const char* style;
  };
  const Case cases[] = {
      {0x07, ""},        {0x02, ""},
      {0x00, ""},        {0x0A, "<bold>"},
      {0x0F, "<bold>"},  {0x70, "<rev>"},
      {0x20, "<rev>"},   {0x1F, "<bold><rev>"},
      {0x87, "<blink>"}, {0xCE, "<bold><blink><rev>"},
  };
  for (const Case& c : cases) {
    ScreenRenderer renderer(Strings(false), Glyphs(), TerminalSize{1, 1});
    Page page(1, 1);
    page.put(0, 0, "x", c.attribute);
    std::string style = c.style;
    // Plain text sets no attribute, so no reset follows it. CEh, for one, is blink (80h),
    // background 4 and foreground 14, which gives all three styles.
    EXPECT_EQ(Show(renderer, page.view()),
              "<0><hide><0,0>" + style + "x" + (style.empty() ? "" : "<0>") + "<0,0>")
        << "attribute " << std::hex << int{c.attribute};
  }
}

TEST_F(ScreenRendererTest, ChangedCellsOfACentredScreenAreSentInTheirPlace) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{3, 4});
  Page page(1, 2);
  Show(renderer, page.view());
  page.put(0, 1, "z", 0x07);
  // Page cell 0,1 lies one row down and one column in, at 1,2.
  EXPECT_EQ(Show(renderer, page.view()), "<0><1,2><f7><b0>z<0><0,0>");
}

TEST_F(ScreenRendererTest, AnUpdateEndsInTheNormalCharacterSet) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{1, 2});
  Page page(1, 2);
  page.put(0, 0, "a\xCD", 0x07);
  EXPECT_EQ(Show(renderer, page.view()), "<0><hide><0,0><f7><b0>a<acs>q<noacs><0><0,0>");
  page.put(0, 0, "\xCD", 0x07);
  // Only the first cell differs now. The line-drawing set is entered again because the last update
  // left it.
  EXPECT_EQ(Show(renderer, page.view()), "<0><0,0><f7><b0><acs>q<noacs><0><0,0>");
}

TEST_F(ScreenRendererTest, MotionsAreMadeAnewForANewSize) {
  ScreenRenderer renderer(Strings(), Glyphs(), TerminalSize{2, 3});
  Page page(2, 3);
  Show(renderer, page.view());
  page.put(1, 1, "x", 0x07);  // a motion to row 1, column 1: the fifth cell
  EXPECT_EQ(Show(renderer, page.view()), "<0><1,1><f7><b0>x<0><0,0>");
  // Four columns: the fifth cell is row 1, column 0 now.
  renderer.resize(TerminalSize{2, 4});
  std::string out = Show(renderer, page.view());
  // A motion kept from the three-column size would still read `<1,1>` for cell 4, since 4 = 1 * 3
  // + 1.
  EXPECT_NE(out.find("<1,0>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<1,1>"), std::string::npos) << out;
}

}  // namespace
}  // namespace zuvuza
