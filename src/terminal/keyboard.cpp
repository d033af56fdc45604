/*
 * Serves BIOS keys from the decoder's queue, which peek() fills from the terminal and take()
 * empties. Once the terminal has hung up and the queue is empty, peek() reports Esc each time.
 */
#include "terminal/keyboard.h"

#include <utility>

namespace zuvuza {
namespace {

constexpr BiosKey kEscapeKey{0x1B, 0x01};

}  // namespace

TerminalKeyboard::TerminalKeyboard(TerminalInput& input, bool utf8, std::vector<KeyString> strings)
    : input_(input), decoder_(utf8, std::move(strings)) {}

TerminalKeyboard::~TerminalKeyboard() {
  input_.giveBack(decoder_.takeUnread());
}

std::optional<BiosKey> TerminalKeyboard::peek() {
  input_.read(decoder_);
  if (!decoder_.keys().empty()) return decoder_.keys().front();
  if (input_.hungUp()) return kEscapeKey;  // the terminal is gone: any key will do
  return std::nullopt;
}

BiosKey TerminalKeyboard::take() {
  if (decoder_.keys().empty()) return kEscapeKey;
  BiosKey key = decoder_.keys().front();
  decoder_.keys().pop_front();
  return key;
}

void TerminalKeyboard::flush() {
  input_.flush(decoder_);
}

void TerminalKeyboard::wait() {
  // Input already decoded would not wake the terminal's wait, so a queued key must end it here.
  if (!decoder_.keys().empty() || input_.hungUp()) return;
  input_.wait();
}

}  // namespace zuvuza
