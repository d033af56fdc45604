// The emulated PC's start-up settings taken from this process: the command
// tail from the arguments, today's local date, which standard handles are
// redirected.
#pragma once

#include "pc/emulated_pc.h"

namespace zuvuza {

// The words after the program's name joined by single spaces.
std::string JoinArguments(int argc, const char* const* argv);

PcConfig ProcessConfig(int argc, const char* const* argv);

}  // namespace zuvuza
