#include "terminal/signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "terminal/emergency_restore.h"

namespace zuvuza {
namespace {

// Notes for the session, set by the handlers. Not part of the emergency
// restore: they only tell the session what to do next.
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
sigset_t waitMask;

// The signals whose default action ends the process and that a handler may
// catch, but for SIGINT (ignored for the run where Ctrl+C is a key),
// SIGXFSZ (the host ignores it for the run: a write past the file-size
// limit fails instead, and is told as a failed write) and SIGFPE (the
// divide-fault bridge's).
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

void EndingHandler(int signal) {
  EndBySignal(signal);
}

// Restores the terminal and stops as SIGTSTP's default action would; once
// continued, takes it again, and the session repaints.
void StopHandler(int) {
  int savedErrno = errno;
  RunEmergencyRestore();
  struct sigaction stop {
  }, ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);  // stops here (not in an orphaned process group)
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  ResumeAfterStop(true);
  continued = 1;
  errno = savedErrno;
}

// Continued after SIGSTOP, which cannot be caught: the shell that took the
// terminal meanwhile may have put its own settings back.
void ContinueHandler(int) {
  int savedErrno = errno;
  ResumeAfterStop(false);
  continued = 1;
  errno = savedErrno;
}

void ResizeHandler(int) {
  resized = 1;
}

// exit() from inside a library (ncurses' own exit when it runs out of
// memory, for one) does not unwind: the terminal is restored here. After a
// normal end there is nothing left to do.
void RestoreAtExit() {
  RunEmergencyRestore();
}

}  // namespace

void EndBySignal(int signal) {
  RunEmergencyRestore();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

TerminalSignals::TerminalSignals(Scope scope) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Ctrl+C and Ctrl+Break do nothing for the whole run where they are keys
  // the program reads.
  bool keysHere = scope != Scope::kTerminalKeysElsewhere;
  if (keysHere && sigaction(SIGINT, &ignore, &old) == 0) previous_.emplace_back(SIGINT, old);
  if (scope == Scope::kNoTerminal) {
    sigprocmask(SIG_BLOCK, nullptr, &previousMask_);
    waitMask = previousMask_;
    return;
  }

  static bool atExit = std::atexit(RestoreAtExit) == 0;
  (void)atExit;

  // The handlers that end the process run on a stack of their own.
  std::size_t size = std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(SIGSTKSZ));
  stack_.reset(new char[size]);
  stack_t stack{};
  stack.ss_sp = stack_.get();
  stack.ss_size = size;
  stackSet_ = sigaltstack(&stack, &previousStack_) == 0;

  std::vector<int> ending = EndingSignals();
  // The terminal keeps its signal keys while the keys come from elsewhere:
  // Ctrl+C ends the run as Ctrl+\ does.
  if (!keysHere) ending.push_back(SIGINT);
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal : ending) sigaddset(&handled, signal);
  for (int signal : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&handled, signal);

  auto install = [this](int signal, void (*handler)(int), int flags, const sigset_t& mask) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0) return;
    if (old.sa_handler == SIG_IGN) return;  // ignored at start: stays ignored
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = mask;
    if (sigaction(signal, &action, nullptr) == 0) previous_.emplace_back(signal, old);
  };
  // While one handler restores the terminal, no other one cuts in.
  for (int signal : ending) install(signal, EndingHandler, SA_ONSTACK, handled);
  install(SIGTSTP, StopHandler, SA_RESTART, handled);
  sigset_t none;
  sigemptyset(&none);
  install(SIGCONT, ContinueHandler, SA_RESTART, none);
  install(SIGWINCH, ResizeHandler, SA_RESTART, none);

  sigset_t sleepers;
  sigemptyset(&sleepers);
  for (int signal : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&sleepers, signal);
  maskSet_ = sigprocmask(SIG_BLOCK, &sleepers, &previousMask_) == 0;
  waitMask = previousMask_;
  for (int signal : {SIGTSTP, SIGCONT, SIGWINCH}) sigdelset(&waitMask, signal);
  resized = 0;
  continued = 0;
}

TerminalSignals::~TerminalSignals() {
  if (maskSet_) sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    sigaction(it->first, &it->second, nullptr);
  }
  if (stackSet_) sigaltstack(&previousStack_, nullptr);
}

const sigset_t& TerminalSignals::WaitMask() {
  return waitMask;
}

bool TerminalSignals::TakeResize() {
  // A change of size still pending (it came while the signal was blocked)
  // is taken too: the size read next already tells of it.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGWINCH);
  timespec none{0, 0};
  while (sigtimedwait(&only, nullptr, &none) == SIGWINCH) resized = 1;
  if (resized == 0) return false;
  resized = 0;
  return true;
}

bool TerminalSignals::TakeContinue() {
  if (continued == 0) return false;
  continued = 0;
  return true;
}

}  // namespace zuvuza
