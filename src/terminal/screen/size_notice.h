// The notice shown while the terminal is smaller than the screen it must
// show: both sizes and what to do, wrapped to the terminal's width.
#pragma once

#include <string>
#include <vector>

#include "terminal/screen/size.h"

namespace zuvuza {

// Where the notice is shown: in a terminal's window, which can be enlarged;
// in one that was asked to grow and did not (the screen has no room for
// it): there a smaller font helps too; or on a Linux console, which has no
// window: there a smaller font helps.
enum class NoticePlace { kWindow, kWindowNotGrown, kConsole };

// The notice's lines, none wider than `width` (at least 1): words are kept
// whole where they fit, and a size ("80 x 24") stays on one line where it
// fits. Where the whole notice takes more than `height` lines, a shorter
// one that fits, down to "Press any key to quit.", which is the last to go
// (its first lines, when even that does not fit).
std::vector<std::string> SizeNotice(TerminalSize has, TerminalSize needs, int width, int height,
                                    NoticePlace place = NoticePlace::kWindow);

}  // namespace zuvuza
