#include "terminal/screen/size_notice.h"

#include <algorithm>
#include <string_view>

namespace zuvuza {
namespace {

std::string SizeText(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

// Fills lines of at most `width` with the words of one sentence; a word
// longer than a line is cut.
void Wrap(const std::vector<std::string>& words, std::size_t width,
          std::vector<std::string>& lines) {
  std::string line;
  for (std::string word : words) {
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
}

// The words of a sentence, a size too wide for a line broken at its blanks
// after all.
std::vector<std::string> Pieces(const std::vector<std::string>& words, std::size_t columns) {
  std::vector<std::string> pieces;
  for (const std::string& word : words) {
    if (word.size() > columns && word.find(' ') != std::string::npos) {
      std::string_view rest(word);
      while (!rest.empty()) {
        std::size_t blank = rest.find(' ');
        pieces.emplace_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      }
    } else {
      pieces.push_back(word);
    }
  }
  return pieces;
}

}  // namespace

std::vector<std::string> SizeNotice(TerminalSize has, TerminalSize needs, int width, int height,
                                    NoticePlace place) {
  bool console = place == NoticePlace::kConsole;
  std::size_t columns = static_cast<std::size_t>(std::max(width, 1));
  std::size_t rows = static_cast<std::size_t>(std::max(height, 1));
  using Sentence = std::vector<std::string>;
  const Sentence hasSize = {"This", console ? "console" : "terminal", "has", SizeText(has),
                            "characters;"};
  const Sentence needsSize = {"the", "year", "sheet", "needs", SizeText(needs) + "."};
  const Sentence enlarge =
      console ? Sentence{"Load", "a", "font", "8", "pixels", "high", "to", "see", "it,"}
      : place == NoticePlace::kWindowNotGrown
          ? Sentence{"Enlarge", "the",     "window", "or",         "take", "a",
                     "smaller", "font",    "(the",   "terminal's", "font", "menu,",
                     "or",      "Ctrl+-)", "to",     "see",        "it,"}
          : Sentence{"Enlarge", "the", "window", "to", "see", "it,"};
  const Sentence orQuit = {"or", "press", "any", "key", "to", "quit."};
  const Sentence sheetNeeds = {"The", "year", "sheet", "needs", SizeText(needs) + "."};
  const Sentence quit = {"Press", "any", "key", "to", "quit."};
  // The whole notice, then shorter ones for a terminal with fewer rows: the
  // way out (any key quits) is the last thing to go.
  const std::vector<std::vector<Sentence>> notices = {
      {hasSize, needsSize, enlarge, orQuit},
      {hasSize, needsSize, quit},
      {sheetNeeds, quit},
      {quit},
  };
  std::vector<std::string> lines;
  for (const auto& notice : notices) {
    lines.clear();
    // Each sentence is one line where the terminal is wide enough.
    for (const Sentence& words : notice) Wrap(Pieces(words, columns), columns, lines);
    if (lines.size() <= rows) break;
  }
  return lines;
}

}  // namespace zuvuza
