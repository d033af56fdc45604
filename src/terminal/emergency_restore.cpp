#include "terminal/emergency_restore.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "terminal/standard_files.h"

namespace zuvuza {
namespace {

enum class Kind { Bytes, Settings, SizeBack };

struct Step {
  Kind kind = Kind::Bytes;
  char bytes[512] = {};
  int length = 0;
  termios settings{};
  TerminalSize old, asked, answer;
};

// Written by the session only, each step whole before the count that makes
// it visible; read by signal handlers.
Step steps[kEmergencySteps];
volatile sig_atomic_t stepCount = 0;
volatile sig_atomic_t terminalFd = -1;

termios rawMode{};
volatile sig_atomic_t rawModeSet = 0;
char reentry[256];
volatile sig_atomic_t reentryLength = 0;

// A short bound on the wait for a terminal to take a size: a terminal that
// acts on the request does so within a few frames.
constexpr int kSizeWaitSteps = 25;
constexpr int kSizeWaitMilliseconds = 10;

TerminalSize SizeOf(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

// The xterm window-size request (terminfo has no capability for it), built
// without snprintf, which is not async-signal-safe.
int SizeRequest(char* out, TerminalSize size) {
  int n = 0;
  auto number = [&](int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 11);
    while (count > 0) out[n++] = digits[--count];
  };
  out[n++] = '\033';
  out[n++] = '[';
  out[n++] = '8';
  out[n++] = ';';
  number(size.rows);
  out[n++] = ';';
  number(size.columns);
  out[n++] = 't';
  return n;
}

void SizeBack(int fd, const Step& step) {
  TerminalSize now = SizeOf(fd);
  bool ours = now == step.asked || (step.answer.rows > 0 && now == step.answer);
  if (!ours || now == step.old) return;  // the user chose a size since, or it is back
  char request[32];
  WriteAll(fd, request, static_cast<std::size_t>(SizeRequest(request, step.old)));
  for (int i = 0; i < kSizeWaitSteps && SizeOf(fd) != step.old; ++i) {
    poll(nullptr, 0, kSizeWaitMilliseconds);
  }
}

int Add(const Step& step) {
  int n = stepCount;
  if (n >= kEmergencySteps) return -1;
  steps[n] = step;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  stepCount = n + 1;
  return n;
}

}  // namespace

void SetEmergencyTerminal(int fd) {
  terminalFd = fd;
  if (fd < 0) {
    rawModeSet = 0;
    reentryLength = 0;
  }
}

void SetEmergencyRawMode(const termios& raw) {
  rawModeSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  rawMode = raw;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  rawModeSet = 1;
}

void SetEmergencyReentry(std::string_view bytes) {
  reentryLength = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::size_t length = std::min(bytes.size(), sizeof reentry);
  if (length > 0) std::memcpy(reentry, bytes.data(), length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  reentryLength = static_cast<sig_atomic_t>(length);
}

void ResumeAfterStop(bool givenBack) {
  int fd = terminalFd;
  if (fd < 0) return;
  if (rawModeSet) tcsetattr(fd, TCSANOW, &rawMode);
  if (givenBack && reentryLength > 0) {
    WriteAll(fd, reentry, static_cast<std::size_t>(reentryLength));
  }
}

int AddEmergencyBytes(std::string_view bytes) {
  Step step;
  step.kind = Kind::Bytes;
  step.length = static_cast<int>(std::min(bytes.size(), sizeof step.bytes));
  if (step.length > 0) std::memcpy(step.bytes, bytes.data(), static_cast<std::size_t>(step.length));
  return Add(step);
}

int AddEmergencySettings(const termios& settings) {
  Step step;
  step.kind = Kind::Settings;
  step.settings = settings;
  return Add(step);
}

int AddEmergencySizeBack(TerminalSize old, TerminalSize asked, TerminalSize answer) {
  Step step;
  step.kind = Kind::SizeBack;
  step.old = old;
  step.asked = asked;
  step.answer = answer;
  return Add(step);
}

void UpdateEmergencySizeBack(int step, TerminalSize old, TerminalSize asked, TerminalSize answer) {
  if (step < 0 || step >= stepCount) return;
  // Blocked while the three sizes change, so that no handler sees half.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  steps[step].old = old;
  steps[step].asked = asked;
  steps[step].answer = answer;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void RunEmergencyStep(int step) {
  int fd = terminalFd;
  if (fd < 0 || step < 0 || step >= stepCount) return;
  const Step& s = steps[step];
  switch (s.kind) {
    case Kind::Bytes:
      WriteAll(fd, s.bytes, static_cast<std::size_t>(s.length));
      break;
    case Kind::Settings:
      tcsetattr(fd, TCSANOW, &s.settings);
      break;
    case Kind::SizeBack:
      SizeBack(fd, s);
      break;
  }
}

void DropLastEmergencyStep() {
  if (stepCount > 0) stepCount = stepCount - 1;
}

int EmergencySteps() {
  return stepCount;
}

void RunEmergencyRestore() {
  for (int step = stepCount - 1; step >= 0; --step) RunEmergencyStep(step);
}

}  // namespace zuvuza
