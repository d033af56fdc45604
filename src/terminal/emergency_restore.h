// The restore of the terminal that a signal handler, or an exit() from
// inside a library, can still carry out: the session's changes to the
// terminal, each kept here as bytes or settings the moment it is made
// (copied whole, however long), undone last first. Async-signal-safe:
// write(), fcntl(), tcgetattr(), tcsetattr(), ioctl(), poll() and
// clock_gettime() only, on what was made before (a console's font too). The session undoes its
// changes through the same steps, so the two cannot drift apart.
#pragma once

#include <termios.h>

#include <string_view>

#include "terminal/screen/size.h"
#include "terminal/vt/console_font.h"

namespace zuvuza {

// The terminal the steps act on; -1 when there is none (then nothing is done).
void SetEmergencyTerminal(int fd);

// Adds a step and gives its number. At most kEmergencySteps are kept.
inline constexpr int kEmergencySteps = 8;
// Writes `bytes` to the terminal.
int AddEmergencyBytes(std::string_view bytes);
// Gives the terminal back `saved`, but only while it still has `ours`, the
// settings the program gave it: settings that another program on the
// terminal has set since are left to it.
int AddEmergencySettings(const termios& saved, const termios& ours);
// The settings the terminal reports having taken (it may adjust a few).
void UpdateEmergencySettings(int step, const termios& ours);
// Asks the terminal for size `old` again after it was asked for `asked`,
// when its size now is one the requests account for: `old` (the request may
// still be carried out: a terminal acts on them in order), `asked`, or
// `answer` where it took another; then waits briefly until it has `old`.
// Never over a size the user chose since.
int AddEmergencySizeBack(TerminalSize old, TerminalSize asked, TerminalSize answer);
// A new request made since (after a stop and continue).
void UpdateEmergencySizeBack(int step, TerminalSize old, TerminalSize asked, TerminalSize answer);
// Puts the console's own font back (`font` lives while the step is kept).
int AddEmergencyFont(const ConsoleFont& font);

// Carries out step `step` now, leaving it in place; its writes wait for the
// terminal as long as it takes.
void RunEmergencyStep(int step);
// Drops the last step: the session has carried it out.
void DropLastEmergencyStep();

// Carries out every step and keeps them: the terminal as found. The
// settings come first, then the rest, last first; a terminal that does not
// take what is written is given up on after about a second in all, so that
// a terminal that stopped reading cannot hold the process.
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
