#include "terminal/screen/size_notice.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zuvuza {
namespace {

std::vector<std::string> Words(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
  }
  return words;
}

TEST(SizeNotice, OneSentenceALineWhereItFits) {
  EXPECT_EQ(SizeNotice({24, 80}, {50, 80}, 80, 24),
            (std::vector<std::string>{
                "This terminal has 80 x 24 characters;", "the year sheet needs 80 x 50.",
                "Enlarge the window to see it,", "or press any key to quit."}));
}

TEST(SizeNotice, AWindowThatDidNotGrowIsToldThatASmallerFontHelps) {
  EXPECT_EQ(SizeNotice({34, 80}, {50, 80}, 80, 34, NoticePlace::kWindowNotGrown),
            (std::vector<std::string>{
                "This terminal has 80 x 34 characters;", "the year sheet needs 80 x 50.",
                "Enlarge the window or take a smaller font (the terminal's font menu, or Ctrl+-)",
                "to see it,", "or press any key to quit."}));
}

TEST(SizeNotice, EachLineFilledAsFarAsItsWidthAllows) {
  // A word goes on the line where it fits with its blank, to the last
  // column; a sentence begins a line of its own (rows enough for them all).
  EXPECT_EQ(SizeNotice({5, 20}, {50, 80}, 20, 24),
            (std::vector<std::string>{"This terminal has", "20 x 5 characters;",
                                      "the year sheet needs", "80 x 50.", "Enlarge the window",
                                      "to see it,", "or press any key to", "quit."}));
}

// The notice's characters other than blanks, in order.
std::string Letters(const std::vector<std::string>& lines) {
  std::string letters;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c != ' ') letters += c;
    }
  }
  return letters;
}

TEST(SizeNotice, WrappedToANarrowTerminal) {
  for (int width : {36, 24, 12, 9, 7, 3, 1}) {
    SCOPED_TRACE(width);
    // Rows enough for the whole notice, however narrow.
    std::vector<std::string> lines = SizeNotice({24, width}, {50, 80}, width, 1000);
    for (const std::string& line : lines) EXPECT_LE(line.size(), std::size_t(width)) << line;
    // Nothing is lost; every word that fits a line, the sizes among them,
    // stays whole.
    std::vector<std::string> one = SizeNotice({24, width}, {50, 80}, 80, 1000);
    EXPECT_EQ(Letters(lines), Letters(one));
    if (width >= 12) {
      EXPECT_EQ(Words(lines), Words(one));
      bool whole = false;
      for (const std::string& line : lines) whole = whole || line.find("80 x 50.") != line.npos;
      EXPECT_TRUE(whole);
    }
  }
}

TEST(SizeNotice, OnAConsoleAFontHelps) {
  EXPECT_EQ(SizeNotice({25, 80}, {50, 80}, 80, 25, NoticePlace::kConsole),
            (std::vector<std::string>{
                "This console has 80 x 25 characters;", "the year sheet needs 80 x 50.",
                "Load a font 8 pixels high to see it,", "or press any key to quit."}));
  EXPECT_EQ(SizeNotice({3, 40}, {50, 80}, 40, 3, NoticePlace::kConsole),
            (std::vector<std::string>{"This console has 40 x 3 characters;",
                                      "the year sheet needs 80 x 50.", "Press any key to quit."}));
}

// Too few rows for the whole notice: a shorter one that fits, the way out
// the last thing to go.
TEST(SizeNotice, ShorterInATerminalOfFewRows) {
  struct Case {
    int columns, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {40,
       6,
       {"This terminal has 40 x 6 characters;", "the year sheet needs 80 x 50.",
        "Enlarge the window to see it,", "or press any key to quit."}},
      {40,
       3,
       {"This terminal has 40 x 3 characters;", "the year sheet needs 80 x 50.",
        "Press any key to quit."}},
      {20, 5, {"The year sheet needs", "80 x 50.", "Press any key to", "quit."}},
      {30, 2, {"The year sheet needs 80 x 50.", "Press any key to quit."}},
      {10, 3, {"Press any", "key to", "quit."}},
      {24, 1, {"Press any key to quit."}},
      {10, 2, {"Press any", "key to", "quit."}},  // its first lines are shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    EXPECT_EQ(SizeNotice({c.rows, c.columns}, {50, 80}, c.columns, c.rows), c.lines);
  }
}

}  // namespace
}  // namespace zuvuza
