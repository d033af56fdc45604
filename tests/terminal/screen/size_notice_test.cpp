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
  EXPECT_EQ(SizeNotice({24, 80}, {50, 80}, 80),
            (std::vector<std::string>{
                "This terminal has 80 x 24 characters;", "the year sheet needs 80 x 50.",
                "Enlarge the window to see it,", "or press any key to quit."}));
}

TEST(SizeNotice, EachLineFilledAsFarAsItsWidthAllows) {
  // A word goes on the line where it fits with its blank, to the last
  // column; a sentence begins a line of its own.
  EXPECT_EQ(SizeNotice({5, 20}, {50, 80}, 20),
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
    std::vector<std::string> lines = SizeNotice({24, width}, {50, 80}, width);
    for (const std::string& line : lines) EXPECT_LE(line.size(), std::size_t(width)) << line;
    // Nothing is lost; every word that fits a line, the sizes among them,
    // stays whole.
    std::vector<std::string> one = SizeNotice({24, width}, {50, 80}, 80);
    EXPECT_EQ(Letters(lines), Letters(one));
    if (width >= 12) {
      EXPECT_EQ(Words(lines), Words(one));
      bool whole = false;
      for (const std::string& line : lines) whole = whole || line.find("80 x 50.") != line.npos;
      EXPECT_TRUE(whole);
    }
  }
}

}  // namespace
}  // namespace zuvuza
