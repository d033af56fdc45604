#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "terminal/fd_files.h"

namespace zuvuza {
namespace {

// A signal handler cannot reach the session object, so what the emergency
// restore needs is kept here, written by the session before each change, and
// so is the note of a change of size.
struct EmergencyRestore {
  volatile sig_atomic_t fd = -1;
  termios saved{};
  volatile sig_atomic_t fullScreen = 0;
  char sizeRequest[32] = {};
  volatile sig_atomic_t sizeRequestLength = 0;
  volatile sig_atomic_t resized = 0;
};
EmergencyRestore emergency;

// Called by the divide-fault handler; set while a session lives.
std::function<void()>* divideFault = nullptr;

// Attributes off, cursor shown, keypad mode off, alternate screen left.
constexpr char kLeaveFullScreen[] = "\033[0m\033[?25h\033[?1l\033>\033[?1049l";

// Async-signal-safe: write() and tcsetattr() only.
void RestoreInEmergency() {
  int fd = emergency.fd;
  if (fd < 0) return;
  if (emergency.sizeRequestLength > 0) {
    WriteAll(fd, emergency.sizeRequest, static_cast<std::size_t>(emergency.sizeRequestLength));
  }
  if (emergency.fullScreen) WriteAll(fd, kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
  tcsetattr(fd, TCSANOW, &emergency.saved);
}

// Restores the terminal, then lets the signal end the process as it would
// have: default disposition, unblocked, raised again.
void FatalSignal(int signal) {
  RestoreInEmergency();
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

void FatalHandler(int signal) {
  FatalSignal(signal);
}

void ResizeHandler(int) {
  emergency.resized = 1;
}

// A divide fault in the program's own code is handed to the emulated PC's
// divide-fault vector, which ends the run with an error stop by throwing out
// of this handler. That needs unwind tables that cover the faulting
// instruction (g++ with -fnon-call-exceptions); clang treats a function
// without calls as one that cannot throw, so there the fault stays fatal.
// Any other SIGFPE, or one nobody takes, is fatal too.
#if defined(__clang__)
constexpr bool kFaultsCanThrow = false;
#else
constexpr bool kFaultsCanThrow = true;
#endif

void DivideFaultHandler(int signal, siginfo_t* info, void*) {
  bool fault = info != nullptr && (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF);
  if (kFaultsCanThrow && fault && divideFault != nullptr && *divideFault) (*divideFault)();
  FatalSignal(signal);
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV,
                                 SIGBUS,  SIGILL, SIGABRT, SIGSYS,  SIGXCPU};

}  // namespace

TerminalSession::TerminalSession() {
  // Signals first, so that no later change can be left behind by one.
  std::vector<std::pair<int, struct sigaction>> previous;
  auto install = [&previous](int signal, const struct sigaction& action) {
    struct sigaction old {};
    if (sigaction(signal, &action, &old) == 0) previous.emplace_back(signal, old);
  };
  struct sigaction fatal {};
  fatal.sa_handler = FatalHandler;
  sigemptyset(&fatal.sa_mask);
  for (int signal : kFatalSignals) install(signal, fatal);
  struct sigaction divide {};
  divide.sa_sigaction = DivideFaultHandler;
  divide.sa_flags = SA_SIGINFO | SA_NODEFER;  // unwinding out of it skips sigreturn
  sigemptyset(&divide.sa_mask);
  install(SIGFPE, divide);
  // Ctrl+C and Ctrl+Break do nothing for the whole run.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  install(SIGINT, ignore);
  // A change of size is noted here and taken by the keyboard's next poll.
  struct sigaction resize {};
  resize.sa_handler = ResizeHandler;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  install(SIGWINCH, resize);
  record([previous] {
    for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
      sigaction(it->first, &it->second, nullptr);
    }
  });

  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (tcgetattr(fd, &saved_) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  record([this] {
    ::close(fd_);
    fd_ = -1;
  });

  // Raw mode: every key as typed, no echo, no signals from the keyboard, no
  // output processing.
  emergency.saved = saved_;
  emergency.fd = fd_;
  termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSADRAIN, &raw);
  record([this] {
    tcsetattr(fd_, TCSADRAIN, &saved_);
    emergency.fd = -1;
  });
}

TerminalSession::~TerminalSession() {
  leaveFullScreen();
  divideFault = nullptr;
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
}

void TerminalSession::write(std::string_view bytes) const {
  if (fd_ >= 0) WriteAll(fd_, bytes.data(), bytes.size());
}

TerminalSize TerminalSession::size() const {
  winsize ws{};
  if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

bool TerminalSession::takeResize() {
  if (emergency.resized == 0) return false;
  emergency.resized = 0;
  return true;
}

TerminalSize TerminalSession::requestSize(TerminalSize wanted) {
  if (fd_ < 0) return {};
  TerminalSize before = size();
  if (before == wanted) return before;
  if (!sizeRequested_) {
    int n = std::snprintf(emergency.sizeRequest, sizeof emergency.sizeRequest, "\033[8;%d;%dt",
                          before.rows, before.columns);
    sizeRequested_ = true;
    emergency.sizeRequestLength = n;
  }
  char request[32];
  int n = std::snprintf(request, sizeof request, "\033[8;%d;%dt", wanted.rows, wanted.columns);
  WriteAll(fd_, request, static_cast<std::size_t>(n));
  // A terminal that honours the request resizes within a few frames.
  TerminalSize now = before;
  for (int i = 0; i < 20 && now == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = size();
  }
  if (now == before) {
    // The terminal does not resize on request: there is nothing to put back.
    sizeRequested_ = false;
    emergency.sizeRequestLength = 0;
  }
  return now;
}

void TerminalSession::enterFullScreen(std::function<void()> leave) {
  if (fd_ < 0 || fullScreen_) return;
  emergency.fullScreen = 1;
  fullScreen_ = true;
  leave_ = std::move(leave);
}

void TerminalSession::leaveFullScreen() {
  if (!fullScreen_) return;
  if (sizeRequested_) {
    WriteAll(fd_, emergency.sizeRequest, static_cast<std::size_t>(emergency.sizeRequestLength));
    sizeRequested_ = false;
    emergency.sizeRequestLength = 0;
  }
  if (leave_) leave_();
  leave_ = nullptr;
  fullScreen_ = false;
  emergency.fullScreen = 0;
}

void TerminalSession::onDivideFault(std::function<void()> handler) {
  divideFault_ = std::move(handler);
  divideFault = &divideFault_;
}

}  // namespace zuvuza
