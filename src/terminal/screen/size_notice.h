// The notice shown while the terminal is smaller than the screen it must
// show: both sizes and what to do, wrapped to the terminal's width.
#pragma once

#include <string>
#include <vector>

#include "terminal/screen/size.h"

namespace zuvuza {

// The notice's lines, none wider than `width` (at least 1): words are kept
// whole where they fit, and a size ("80 x 24") stays on one line where it
// fits.
std::vector<std::string> SizeNotice(TerminalSize has, TerminalSize needs, int width);

}  // namespace zuvuza
