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

}  // namespace

std::vector<std::string> SizeNotice(TerminalSize has, TerminalSize needs, int width) {
  std::size_t columns = static_cast<std::size_t>(std::max(width, 1));
  // Each sentence is one line where the terminal is wide enough.
  const std::vector<std::vector<std::string>> sentences = {
      {"This", "terminal", "has", SizeText(has), "characters;"},
      {"the", "year", "sheet", "needs", SizeText(needs) + "."},
      {"Enlarge", "the", "window", "to", "see", "it,"},
      {"or", "press", "any", "key", "to", "quit."},
  };
  std::vector<std::string> lines;
  for (const auto& words : sentences) {
    std::vector<std::string> pieces;
    for (const std::string& word : words) {
      // A size too wide for a line is broken at its blanks after all.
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
    Wrap(pieces, columns, lines);
  }
  return lines;
}

}  // namespace zuvuza
