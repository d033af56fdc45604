// The bridge from a divide fault of the processor (SIGFPE) to the emulated
// PC's divide-fault vector, which ends the run with an error stop by
// throwing out of the signal handler. That needs unwind tables that cover
// the faulting instruction (g++ with -fnon-call-exceptions); clang treats a
// function without calls as one that cannot throw, so there the fault stays
// fatal. A fault nobody takes, or any other SIGFPE, restores the terminal
// and ends the process by the signal.
#pragma once

#include <signal.h>

#include <functional>

namespace zuvuza {

class DivideFaultBridge {
 public:
  // `handler` is called from the signal handler and is expected to throw;
  // when it returns, the fault is fatal.
  explicit DivideFaultBridge(std::function<void()> handler);
  ~DivideFaultBridge();
  DivideFaultBridge(const DivideFaultBridge&) = delete;
  DivideFaultBridge& operator=(const DivideFaultBridge&) = delete;

 private:
  std::function<void()> handler_;
  struct sigaction previous_ {};
  bool installed_ = false;
};

}  // namespace zuvuza
