/*
 * Routes integer divide faults to a callback through one process-wide pointer, because a signal
 * handler receives no object of its own. Only one bridge may live at a time: a second would take
 * over the pointer, and its end would clear it.
 */
#include "host/divide_fault.h"

#include "terminal/signals.h"

namespace zuvuza {
namespace {

#if defined(__clang__)
constexpr bool kFaultsCanThrow = false;
#else
constexpr bool kFaultsCanThrow = true;
#endif

// Set while a bridge lives.
std::function<void()>* divideFault = nullptr;

void DivideFaultHandler(int signal, siginfo_t* info, void*) {
  bool fault = info != nullptr && (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF);
  if (kFaultsCanThrow && fault && divideFault != nullptr && *divideFault) (*divideFault)();
  EndBySignal(signal);
}

}  // namespace

DivideFaultBridge::DivideFaultBridge(std::function<void()> handler) : handler_(std::move(handler)) {
  struct sigaction divide {};
  divide.sa_sigaction = DivideFaultHandler;
  divide.sa_flags = SA_SIGINFO | SA_NODEFER;  // unwinding out of it skips sigreturn
  sigemptyset(&divide.sa_mask);
  // Remembered so that the destructor restores the previous action only if this call replaced it.
  installed_ = sigaction(SIGFPE, &divide, &previous_) == 0;
  divideFault = &handler_;
}

DivideFaultBridge::~DivideFaultBridge() {
  divideFault = nullptr;
  if (installed_) sigaction(SIGFPE, &previous_, nullptr);
}

}  // namespace zuvuza
