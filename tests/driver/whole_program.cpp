/*
 * Runs the year sheet program on an emulated PC and compares the screens it leaves, as text, with
 * golden files. RunYearSheet ties a keyboard and the standard files to one WholeRun: whichever of
 * the two the program consults first stores the waiting screen, and the exit status and the last
 * screen are added once the program returns. ScreenImage writes the layout that CellsOf and
 * ExpectGolden take apart again by line position and by the words "attributes" and "cursor", so a
 * change to it must be made in all three and in the golden files.
 */
#include "whole_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver/year_sheet.h"
#include "terminal/screen/cp437.h"

namespace zuvuza::testing {
namespace {

// Keys typed one at a time as the program asks for them; the first look at
// the keyboard takes a picture of the screen.
class SnapshotKeyboard : public Keyboard {
 public:
  SnapshotKeyboard(const std::vector<BiosKey>& keys, WholeRun& run)
      : keys_(keys.begin(), keys.end()), run_(run) {}
  // The PC's constructor takes the keyboard, so the keyboard is built first and learns of the PC
  // afterwards. Until then snapshot() does nothing.
  void attach(const EmulatedPc& pc) { pc_ = &pc; }

  std::optional<BiosKey> peek() override {
    snapshot();
    if (!keys_.empty()) return keys_.front();
    // Bounds a program that polls in a loop, which would otherwise hang the test. The count runs
    // over the whole run and is not reset by a key; the 100001st empty look throws.
    if (++emptyPeeks_ > 100000) throw std::runtime_error("the program waits for a key forever");
    return std::nullopt;
  }
  BiosKey take() override {
    // A key may be taken without a look first, so the picture is tried here too.
    snapshot();
    if (keys_.empty()) throw std::runtime_error("the program waits for a key forever");
    BiosKey key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // Keys arrive only when asked for, so nothing is waiting to be dropped.
  void flush() override {}
  // The next key is typed as soon as the program looks; with none left,
  // nothing could end the wait.
  void wait() override {
    if (keys_.empty()) throw std::runtime_error("the program waits for a key forever");
  }

  void snapshot() {
    // An unset `waiting` marks the first call, so later calls keep the earliest picture.
    if (!run_.waiting && pc_ != nullptr) run_.waiting = ScreenImage(*pc_);
  }

 private:
  std::deque<BiosKey> keys_;
  WholeRun& run_;
  const EmulatedPc* pc_ = nullptr;
  int emptyPeeks_ = 0;
};

// Serves standard input from a string and gathers the output of every handle in one text.
class MemoryFiles : public StandardFiles {
 public:
  MemoryFiles(std::string input, WholeRun& run, SnapshotKeyboard& keyboard)
      : input_(std::move(input)), run_(run), keyboard_(keyboard) {}
  std::optional<std::uint8_t> readInput() override {
    // Comes before the end check, so that a run with empty input still gets its waiting screen.
    keyboard_.snapshot();
    if (next_ == input_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(input_[next_++]);
  }
  void write(int /*handle*/, std::span<const std::uint8_t> bytes) override {
    run_.output.append(bytes.begin(), bytes.end());
  }

 private:
  std::string input_;
  std::size_t next_ = 0;
  WholeRun& run_;
  SnapshotKeyboard& keyboard_;
};

std::string GoldenPath(const std::string& name) {
  return std::string(ZUVUZA_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits a line of UTF-8 text into its characters.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    // Plain char may be signed, which would make the lead bytes negative and fail the comparisons
    // below.
    const auto lead = static_cast<unsigned char>(line[i]);
    // The first byte tells the length: the corner C9h of code page 437 is E2 95 94 in UTF-8, so n
    // is 3. Other bytes count as one, so the loop moves on even in malformed text.
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    cells.push_back(line.substr(i, n));
    i += n;
  }
  return cells;
}

}  // namespace

std::string ScreenImage(const EmulatedPc& pc) {
  std::string image;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "screen %d x %d, mode %02Xh\n", pc.columns(), pc.rows(),
                pc.mode());
  image += buffer;
  for (int row = 0; row < pc.rows(); ++row) {
    for (int column = 0; column < pc.columns(); ++column) {
      image += Cp437ToUtf8(pc.character(row, column));
    }
    image += '\n';
  }
  image += "attributes\n";
  for (int row = 0; row < pc.rows(); ++row) {
    for (int column = 0; column < pc.columns(); ++column) {
      std::snprintf(buffer, sizeof buffer, "%02X", pc.attribute(row, column));
      image += buffer;
    }
    image += '\n';
  }
  const CursorInfo cursor = pc.cursor();
  // The PC counts rows and columns from 0, the image from 1.
  std::snprintf(buffer, sizeof buffer, "cursor row %d column %d %s\n", cursor.row + 1,
                cursor.column + 1, pc.cursorShown() ? "shown" : "hidden");
  image += buffer;
  return image;
}

ScreenCells CellsOf(const std::string& image) {
  ScreenCells cells;
  const auto lines = Lines(image);
  std::size_t i = 1;  // after the line with the size and the mode
  for (; i < lines.size() && lines[i] != "attributes"; ++i) {
    cells.characters.push_back(Characters(lines[i]));
  }
  // Steps over the "attributes" line. Without such a line i is already past the end and no
  // attributes are read.
  for (++i; i < lines.size() && !lines[i].starts_with("cursor"); ++i) {
    std::vector<int>& row = cells.attributes.emplace_back();
    // Two digits make a cell: "0207" gives 2 and 7. An odd last digit is left out.
    for (std::size_t c = 0; c + 1 < lines[i].size(); c += 2) {
      row.push_back(std::stoi(lines[i].substr(c, 2), nullptr, 16));
    }
  }
  return cells;
}

std::optional<std::string> GoldenText(const std::string& name) {
  // Binary mode keeps line ends untranslated, since ExpectGolden compares whole texts byte for
  // byte.
  std::ifstream in(GoldenPath(name), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WholeRun RunYearSheet(const PcConfig& config, void (*before)(EmulatedPc&)) {
  WholeRun run;
  SnapshotKeyboard keyboard(config.keys, run);
  MemoryFiles files(config.standardInput, run, keyboard);
  Monitor monitor;
  EmulatedPc pc(config, monitor, keyboard, files);
  keyboard.attach(pc);
  // Runs after the PC is complete and before the program, so the program finds what it put on the
  // screen.
  if (before != nullptr) before(pc);
  run.status = runProgram(pc);
  run.final = ScreenImage(pc);
  return run;
}

void ExpectGolden(const std::string& image, const std::string& name) {
  const std::string path = GoldenPath(name);
  const std::optional<std::string> text = GoldenText(name);
  const bool found = text.has_value();
  const std::string golden = text.value_or("");
  // A missing file reads as empty text, so `found` keeps an empty image from passing against it.
  if (found && golden == image) return;
  // Comes before the check for a missing file, so that an update can also create a new one.
  if (const char* update = std::getenv("ZUVUZA_UPDATE_GOLDEN"); update && *update == '1') {
    // A rewritten golden file is a change to review, never a pass.
    std::ofstream(path, std::ios::binary) << image;
    ADD_FAILURE() << "wrote " << path
                  << ": review the change, then run without ZUVUZA_UPDATE_GOLDEN";
    return;
  }
  // Returns from this function on failure, so no cell report is made against a missing file.
  ASSERT_TRUE(found) << "no golden file " << path << " (ZUVUZA_UPDATE_GOLDEN=1 writes it)";

  // Report the cells that differ: characters in the rows before the
  // "attributes" line, two hex digits a cell after it.
  const auto want = Lines(golden);
  const auto got = Lines(image);
  std::ostringstream report;
  int shown = 0;
  bool attributes = false;
  int row = 0;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 40; ++i) {
    const std::string w = i < want.size() ? want[i] : "<missing>";
    const std::string g = i < got.size() ? got[i] : "<missing>";
    // Either side may reach this line first when the row counts differ; the row count starts again
    // for the attributes.
    if (g == "attributes" || w == "attributes") {
      attributes = true;
      row = 0;
      continue;
    }
    if (i > 0) ++row;
    if (w == g) continue;
    if (i == 0 || w.starts_with("cursor") || g.starts_with("cursor")) {
      report << "  want '" << w << "' got '" << g << "'\n";
      ++shown;
      continue;
    }
    std::vector<std::string> wc, gc;
    if (attributes) {
      for (std::size_t c = 0; c < w.size(); c += 2) wc.push_back(w.substr(c, 2));
      for (std::size_t c = 0; c < g.size(); c += 2) gc.push_back(g.substr(c, 2));
    } else {
      wc = Characters(w);
      gc = Characters(g);
    }
    // Runs to the longer row, so a cell that only one side has is reported against an empty text.
    // The limit of 40 holds across all rows.
    for (std::size_t c = 0; c < std::max(wc.size(), gc.size()) && shown < 40; ++c) {
      const std::string a = c < wc.size() ? wc[c] : "";
      const std::string b = c < gc.size() ? gc[c] : "";
      if (a == b) continue;
      report << "  row " << row << " column " << c + 1 << (attributes ? " attribute" : " character")
             << ": want '" << a << "' got '" << b << "'\n";
      ++shown;
    }
  }
  ADD_FAILURE() << "screen differs from " << path << ":\n" << report.str();
}

}  // namespace zuvuza::testing
