#include "host/terminal_host.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "host/process_config.h"
#include "terminal/emergency_restore.h"
#include "terminal/keyboard.h"
#include "terminal/monitor.h"
#include "terminal/screen/failure.h"

namespace zuvuza {
namespace {

// The keyboard of a process without a terminal: no key is ever typed. Polls
// find nothing; once the program would sleep for a key, which could never
// come, it gets Esc.
class NoKeys : public Keyboard {
 public:
  std::optional<BiosKey> peek() override {
    if (waited_) return BiosKey{0x1B, 0x01};
    return std::nullopt;
  }
  BiosKey take() override { return BiosKey{0x1B, 0x01}; }
  void flush() override {}
  void wait() override { waited_ = true; }

 private:
  bool waited_ = false;
};

int ModeColumns(std::uint8_t mode) {
  return mode <= 1 ? 40 : 80;
}

constexpr int kFailureStatus = 255;

// The end of a run that cannot even make the exception that would end it:
// with no memory left, the C++ runtime calls terminate. The terminal is
// given back and the run ends as one without memory does.
[[noreturn]] void OutOfMemoryAtTerminate() {
  RunEmergencyRestore();
  constexpr char kLine[] = "zuvuza: Out of memory\n";
  WriteAll(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(kFailureStatus);
}

// Installed for a run: terminate without an exception, or with a
// std::bad_alloc, is a run out of memory; anything else goes on as before.
class TerminateGuard {
 public:
  TerminateGuard() : previous_(std::set_terminate(Handler)) { Previous() = previous_; }
  ~TerminateGuard() { std::set_terminate(previous_); }
  TerminateGuard(const TerminateGuard&) = delete;
  TerminateGuard& operator=(const TerminateGuard&) = delete;

 private:
  static std::terminate_handler& Previous() {
    static std::terminate_handler previous = nullptr;
    return previous;
  }
  static void Handler() {
    std::exception_ptr current = std::current_exception();
    if (!current) OutOfMemoryAtTerminate();
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      OutOfMemoryAtTerminate();
    } catch (...) {
    }
    if (Previous() != nullptr) Previous()();
    std::abort();
  }
  std::terminate_handler previous_;
};

// SIGXFSZ ignored for a run, the message at its end included: a write past
// the limit on file sizes fails with EFBIG instead, and is told as the
// failed write it is. Ignored at start, it stays so.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    set_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (set_) sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool set_ = false;
};

}  // namespace

TerminalHost::TerminalHost(int argc, const char* const* argv) {
  PcConfig config = ProcessConfig(argc, argv);
  // The terminal's cursor may stand anywhere; the PC starts with it on the
  // top row so that its output does not first scroll a screen that the
  // terminal does not scroll.
  config.cursorRow = 0;
  config.cursorColumn = 0;
  if (session_.open()) {
    monitor_ = std::make_unique<TerminalMonitor>(session_.fullScreen(), session_.device(),
                                                 session_.glyphs(), ModeColumns(config.startMode),
                                                 config.startRows, config.startMode);
    keyboard_ = std::make_unique<TerminalKeyboard>(session_.input(), session_.glyphs().utf8(),
                                                   session_.keyStrings());
    if (config.inputRedirected) files_.watchTerminal(session_.device().fd());
  } else {
    monitor_ = std::make_unique<Monitor>();
    keyboard_ = std::make_unique<NoKeys>();
  }
  pc_ = std::make_unique<EmulatedPc>(std::move(config), *monitor_, *keyboard_, files_);
  divideFault_ =
      std::make_unique<DivideFaultBridge>([this] { pc_->raiseInterrupt(kDivideFaultVector); });
}

TerminalHost::~TerminalHost() = default;

int TerminalHost::Run(int argc, const char* const* argv,
                      const std::function<int(Platform&)>& program) {
  TerminateGuard terminateGuard;
  FileSizeSignalIgnored fileSize;
  int status = kFailureStatus;
  std::string failure;
  try {
    // On the heap: the terminal's description is read on whatever stack
    // the process was given.
    auto host = std::make_unique<TerminalHost>(argc, argv);
    try {
      status = program(host->platform());
    } catch (const TerminalFailure& error) {
      status = kFailureStatus;
      failure = error.what();
    }
    if (failure.empty() && host->outputError()) {
      status = kFailureStatus;
      failure = std::string("standard output: ") + std::strerror(*host->outputError());
    }
  } catch (const TerminalFailure& error) {
    failure = error.what();
  } catch (const std::bad_alloc&) {
    failure = "Out of memory";
  }
  if (!failure.empty()) {
    // The terminal is restored by now, so the message stays in sight.
    std::string line = "zuvuza: " + failure + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
    status = kFailureStatus;
  }
  return status;
}

}  // namespace zuvuza
