// The restore of the terminal that a signal handler, or an exit() from
// inside a library, can still carry out: the session's changes to the
// terminal, each kept here as fixed bytes or settings the moment it is made,
// undone last first. Async-signal-safe: write(), tcsetattr(), ioctl() and
// poll() only. The session undoes its changes through the same steps, so
// the two cannot drift apart.
#pragma once

#include <termios.h>

#include <string_view>

#include "terminal/screen/size.h"

namespace zuvuza {

// The terminal the steps act on; -1 when there is none (then nothing is done).
void SetEmergencyTerminal(int fd);

// Adds a step and gives its number. At most kEmergencySteps are kept.
inline constexpr int kEmergencySteps = 8;
// Writes `bytes` (at most 512) to the terminal.
int AddEmergencyBytes(std::string_view bytes);
// Gives the terminal back `settings`.
int AddEmergencySettings(const termios& settings);
// Asks the terminal for size `old` again, when it still has the size it took
// on the program's request (`asked`, or `answer` where it answered with
// another), and waits briefly until it has taken it.
int AddEmergencySizeBack(TerminalSize old, TerminalSize asked, TerminalSize answer);
// A new request made since (after a stop and continue).
void UpdateEmergencySizeBack(int step, TerminalSize old, TerminalSize asked, TerminalSize answer);

// Carries out step `step` now, leaving it in place.
void RunEmergencyStep(int step);
// Drops the last step: the session has carried it out.
void DropLastEmergencyStep();
// The number of steps kept.
int EmergencySteps();

// Carries out every step, last first, and keeps them: the terminal as found.
void RunEmergencyRestore();

// What the terminal is set to again when the process is continued after a
// stop: raw mode, and while the full screen is in use the bytes that take
// it again (the alternate screen, keypad mode). The session repaints later.
void SetEmergencyRawMode(const termios& raw);
void SetEmergencyReentry(std::string_view bytes);
// Continued after a stop: raw mode again, and after a stop that gave the
// terminal back (SIGTSTP) the full screen again.
void ResumeAfterStop(bool givenBack);

}  // namespace zuvuza
