// The signals of a run on a terminal. Every signal whose default action
// ends the process restores the terminal first (the emergency restore, on
// an alternate signal stack, so that a stack overflow is covered too) and
// then ends the process as that signal; an exit() from inside a library
// restores it as well. SIGTSTP restores the terminal and stops; SIGCONT and
// SIGWINCH are noted for the session, which sets the terminal up again and
// repaints. A signal ignored at start stays ignored. SIGINT is ignored for
// the run where Ctrl+C is a key the program reads; where the keys come from
// elsewhere (standard input) the terminal keeps its signal keys, and SIGINT
// ends the run as SIGQUIT does. SIGXFSZ is left to the host. SIGTSTP,
// SIGCONT and SIGWINCH are blocked
// except while the process sleeps with WaitMask(), so none of them cuts into
// the writing of a screen, and none is lost before a sleep.
//
// A run without a terminal has nothing to restore: it only ignores SIGINT,
// and sleeps with the signal mask it found.
#pragma once

#include <signal.h>

#include <memory>
#include <utility>
#include <vector>

namespace zuvuza {

class TerminalSignals {
 public:
  // No terminal; a terminal whose keys the program reads; a terminal that
  // shows the screen while the keys come from standard input.
  enum class Scope { kNoTerminal, kTerminal, kTerminalKeysElsewhere };
  explicit TerminalSignals(Scope scope);
  // Puts back every disposition, the signal mask and the signal stack found.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // The signal mask to sleep with (ppoll): the stop, continue and resize
  // signals let through.
  static const sigset_t& WaitMask();
  // True once after each change of the terminal's size.
  static bool TakeResize();
  // True once after the process was continued after a stop.
  static bool TakeContinue();

 private:
  std::vector<std::pair<int, struct sigaction>> previous_;
  sigset_t previousMask_{};
  bool maskSet_ = false;
  stack_t previousStack_{};
  bool stackSet_ = false;
  std::unique_ptr<char[]> stack_;  // not cleared: pages are touched only when used
};

// Restores the terminal, then ends the process by `signal` as its default
// action would. Async-signal-safe.
void EndBySignal(int signal);

}  // namespace zuvuza
