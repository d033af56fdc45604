// The process's emulated PC, connected to the terminal when there is one
// (its screen, its keys) and to the standard handles, or headless when there
// is none: what main() runs the program on.
#pragma once

#include <functional>
#include <memory>

#include "host/divide_fault.h"
#include "pc/emulated_pc.h"
#include "terminal/session.h"
#include "terminal/standard_files.h"

namespace zuvuza {

// Makes sure that file descriptors 0 to 2 are open before anything else is.
struct StandardFilesOpen {
  StandardFilesOpen() { OpenStandardFiles(); }
};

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
  // The error of the first write to a redirected standard output that failed.
  std::optional<int> outputError() const { return files_.outputError(); }

  // Runs `program` on a host for this process and gives the exit status.
  // What keeps the run from its end is told on standard error once the
  // terminal is restored, with status 255: a terminal that cannot show the
  // screen, a failed write to standard output, no memory.
  static int Run(int argc, const char* const* argv, const std::function<int(Platform&)>& program);

 private:
  StandardFilesOpen standardFiles_;
  TerminalSession session_;
  std::unique_ptr<Monitor> monitor_;
  std::unique_ptr<Keyboard> keyboard_;
  FdStandardFiles files_;
  std::unique_ptr<EmulatedPc> pc_;
  std::unique_ptr<DivideFaultBridge> divideFault_;
};

}  // namespace zuvuza
