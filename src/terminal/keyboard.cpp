#include "terminal/keyboard.h"

namespace zuvuza {
namespace {

constexpr BiosKey kEscapeKey{0x1B, 0x01};

}  // namespace

TerminalKeyboard::TerminalKeyboard(TerminalSession& session)
    : session_(session), decoder_(session.glyphs().utf8()) {}

std::optional<BiosKey> TerminalKeyboard::peek() {
  session_.readInput(decoder_);
  if (!decoder_.keys().empty()) return decoder_.keys().front();
  if (session_.hungUp()) return kEscapeKey;  // the terminal is gone: any key will do
  return std::nullopt;
}

BiosKey TerminalKeyboard::take() {
  if (decoder_.keys().empty()) return kEscapeKey;
  BiosKey key = decoder_.keys().front();
  decoder_.keys().pop_front();
  return key;
}

void TerminalKeyboard::flush() {
  session_.flushInput(decoder_);
}

void TerminalKeyboard::wait() {
  if (!decoder_.keys().empty() || session_.hungUp()) return;
  session_.waitForInput();
}

}  // namespace zuvuza
