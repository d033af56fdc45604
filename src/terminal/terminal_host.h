// The process's emulated PC, connected to the controlling terminal when
// there is one (its screen, its keys) and to the standard handles, or
// headless when there is none: what main() runs the program on.
#pragma once

#include <memory>

#include "pc/emulated_pc.h"
#include "terminal/fd_files.h"
#include "terminal/terminal_session.h"

namespace zuvuza {

class TerminalHost {
 public:
  // The PC's start-up settings come from the process (its arguments, the
  // date, which standard handles are redirected).
  TerminalHost(int argc, const char* const* argv);
  // Gives the terminal back as found.
  ~TerminalHost();
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  Platform& platform() { return *pc_; }
  EmulatedPc& pc() { return *pc_; }
  // Whether the screen and keys are the controlling terminal's.
  bool hasTerminal() const { return session_.open(); }

 private:
  TerminalSession session_;
  std::unique_ptr<Monitor> monitor_;
  std::unique_ptr<Keyboard> keyboard_;
  FdStandardFiles files_;
  std::unique_ptr<EmulatedPc> pc_;
};

}  // namespace zuvuza
