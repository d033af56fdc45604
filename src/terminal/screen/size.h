// The size of a terminal in character cells.
#pragma once

namespace zuvuza {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const TerminalSize&) const = default;
};

}  // namespace zuvuza
