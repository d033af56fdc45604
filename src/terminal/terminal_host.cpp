#include "terminal/terminal_host.h"

#include "terminal/process_config.h"
#include "terminal/terminal_keyboard.h"
#include "terminal/terminal_monitor.h"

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

}  // namespace

TerminalHost::TerminalHost(int argc, const char* const* argv) {
  PcConfig config = ProcessConfig(argc, argv);
  // The terminal's cursor may stand anywhere; the PC starts with it on the
  // top row so that its output does not first scroll a screen that the
  // terminal does not scroll.
  config.cursorRow = 0;
  config.cursorColumn = 0;
  if (session_.open()) {
    auto monitor = std::make_unique<TerminalMonitor>(session_, ModeColumns(config.startMode),
                                                     config.startRows, config.startMode);
    auto keyboard = std::make_unique<TerminalKeyboard>(session_, *monitor);
    monitor_ = std::move(monitor);
    keyboard_ = std::move(keyboard);
  } else {
    monitor_ = std::make_unique<Monitor>();
    keyboard_ = std::make_unique<NoKeys>();
  }
  pc_ = std::make_unique<EmulatedPc>(std::move(config), *monitor_, *keyboard_, files_);
  session_.onDivideFault([this] { pc_->raiseInterrupt(kDivideFaultVector); });
}

TerminalHost::~TerminalHost() {
  session_.onDivideFault(nullptr);
}

}  // namespace zuvuza
