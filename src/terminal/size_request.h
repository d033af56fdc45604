// The xterm window-size request (terminfo has no capability for it) and the
// short wait for the terminal to act on it: one async-signal-safe place for
// the session and the emergency restore. write(), ioctl(), ppoll() and
// clock_gettime() only.
#pragma once

#include <signal.h>
#include <time.h>

#include <cstddef>

#include "terminal/screen/size.h"

namespace zuvuza {

// The size the terminal on `fd` reports now; 0 x 0 where it reports none.
TerminalSize SizeOf(int fd);

// Asks the terminal on `fd` for `wanted`, then waits until its size is
// `wanted` or anything but `from` (a terminal that acts on the request does
// so within a few frames): at most about a quarter of a second, and never
// past `deadline` where one is given. The sleeps let in the signals that
// `sleepMask` does not block (nullptr: the mask in force). Gives the size
// at the end of the wait; whether the request was written whole, in
// `written`.
TerminalSize RequestSize(int fd, TerminalSize wanted, TerminalSize from, const timespec* deadline,
                         const sigset_t* sleepMask, bool* written = nullptr);

// Milliseconds until `deadline`, rounded up; 0 once it has passed.
int MillisecondsLeft(const timespec& deadline);
// The time `milliseconds` from now, on the monotonic clock.
timespec MillisecondsFromNow(long milliseconds);

// Writes `bytes` to the terminal: without a deadline as long as it takes,
// with one only as long as the terminal takes them before it. The
// descriptor is made non-blocking for the while and its flags put back.
bool WriteTerminal(int fd, const char* bytes, std::size_t length, const timespec* deadline);

}  // namespace zuvuza
