#include "terminal/emergency_restore.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstring>

#include "terminal/size_request.h"

namespace zuvuza {
namespace {

enum class Kind { Bytes, Settings, SizeBack, Font };

// Plain data, so that nothing of it is destroyed at exit before the restore
// that exit() runs; the bytes are on the heap, made when the step is added.
struct Step {
  Kind kind = Kind::Bytes;
  char* bytes = nullptr;
  std::size_t length = 0;
  termios saved{};
  termios ours{};
  TerminalSize old, asked, answer;
  const ConsoleFont* font = nullptr;
};

// Written by the session only, each step whole before the count that makes
// it visible; read by signal handlers.
Step steps[kEmergencySteps];
volatile sig_atomic_t stepCount = 0;
volatile sig_atomic_t terminalFd = -1;

termios rawMode{};
volatile sig_atomic_t rawModeSet = 0;
char* reentry = nullptr;
std::size_t reentryLength = 0;
volatile sig_atomic_t reentrySet = 0;

// How long the restore of a signal handler waits, in all, for a terminal
// that does not take what is written.
constexpr long kRestoreMilliseconds = 1000;

void Fence() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A copy of `bytes` on the heap; nullptr for none.
char* Copy(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  char* copy = new char[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

void SizeBack(int fd, const Step& step, const timespec* deadline) {
  TerminalSize now = SizeOf(fd);
  bool ours = now == step.old || now == step.asked || (step.answer.rows > 0 && now == step.answer);
  if (!ours) return;  // the user chose a size since
  // Sleeps with the signal mask in force: a handler's own, when called from one.
  RequestSize(fd, step.old, now, deadline, nullptr);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

void PutSettingsBack(int fd, const Step& step) {
  termios now{};
  if (tcgetattr(fd, &now) == 0 && !SameSettings(now, step.ours)) return;
  tcsetattr(fd, TCSANOW, &step.saved);
}

void Run(int fd, const Step& step, const timespec* deadline) {
  switch (step.kind) {
    case Kind::Bytes:
      WriteTerminal(fd, step.bytes, step.length, deadline);
      break;
    case Kind::Settings:
      PutSettingsBack(fd, step);
      break;
    case Kind::SizeBack:
      SizeBack(fd, step, deadline);
      break;
    case Kind::Font:
      step.font->restore();
      break;
  }
}

// Blocks every signal while a step that handlers can see changes, so that
// none of them sees half of it.
class NoSignals {
 public:
  NoSignals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~NoSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  NoSignals(const NoSignals&) = delete;
  NoSignals& operator=(const NoSignals&) = delete;

 private:
  sigset_t before_;
};

int Add(const Step& step) {
  int n = stepCount;
  if (n >= kEmergencySteps) {
    delete[] step.bytes;
    return -1;
  }
  steps[n] = step;
  Fence();
  stepCount = n + 1;
  return n;
}

}  // namespace

void SetEmergencyTerminal(int fd) {
  terminalFd = fd;
  if (fd < 0) {
    rawModeSet = 0;
    SetEmergencyReentry({});
  }
}

void SetEmergencyRawMode(const termios& raw) {
  rawModeSet = 0;
  Fence();
  rawMode = raw;
  Fence();
  rawModeSet = 1;
}

void SetEmergencyReentry(std::string_view bytes) {
  char* made = Copy(bytes);
  reentrySet = 0;
  Fence();
  char* old = reentry;
  reentry = made;
  reentryLength = bytes.size();
  Fence();
  reentrySet = made != nullptr ? 1 : 0;
  delete[] old;
}

void ResumeAfterStop(bool givenBack) {
  int fd = terminalFd;
  if (fd < 0) return;
  if (rawModeSet) tcsetattr(fd, TCSANOW, &rawMode);
  if (givenBack && reentrySet) {
    timespec deadline = MillisecondsFromNow(kRestoreMilliseconds);
    WriteTerminal(fd, reentry, reentryLength, &deadline);
  }
}

int AddEmergencyBytes(std::string_view bytes) {
  Step step;
  step.kind = Kind::Bytes;
  step.bytes = Copy(bytes);
  step.length = bytes.size();
  return Add(step);
}

int AddEmergencySettings(const termios& saved, const termios& ours) {
  Step step;
  step.kind = Kind::Settings;
  step.saved = saved;
  step.ours = ours;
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

void UpdateEmergencySettings(int step, const termios& ours) {
  if (step < 0 || step >= stepCount || steps[step].kind != Kind::Settings) return;
  NoSignals blocked;
  steps[step].ours = ours;
}

void UpdateEmergencySizeBack(int step, TerminalSize old, TerminalSize asked, TerminalSize answer) {
  if (step < 0 || step >= stepCount || steps[step].kind != Kind::SizeBack) return;
  NoSignals blocked;
  steps[step].old = old;
  steps[step].asked = asked;
  steps[step].answer = answer;
}

int AddEmergencyFont(const ConsoleFont& font) {
  Step step;
  step.kind = Kind::Font;
  step.font = &font;
  return Add(step);
}

void RunEmergencyStep(int step) {
  int fd = terminalFd;
  if (fd < 0 || step < 0 || step >= stepCount) return;
  Run(fd, steps[step], nullptr);
}

void DropLastEmergencyStep() {
  int n = stepCount;
  if (n <= 0) return;
  stepCount = n - 1;
  Fence();
  delete[] steps[n - 1].bytes;
  steps[n - 1] = Step{};
}

void RunEmergencyRestore() {
  int fd = terminalFd;
  if (fd < 0) return;
  int count = stepCount;
  // The settings first: they need no write, and a terminal that takes no
  // more output is then at least usable again.
  for (int step = count - 1; step >= 0; --step) {
    if (steps[step].kind == Kind::Settings) Run(fd, steps[step], nullptr);
  }
  timespec deadline = MillisecondsFromNow(kRestoreMilliseconds);
  for (int step = count - 1; step >= 0; --step) {
    if (steps[step].kind != Kind::Settings) Run(fd, steps[step], &deadline);
  }
}

}  // namespace zuvuza
