/*
 * Steps through the key list with next_, which take and flush advance; peek only sets the mark
 * flush needs.
 */
#include "pc/scripted_keyboard.h"

#include <stdexcept>
#include <utility>

namespace zuvuza {

ScriptedKeyboard::ScriptedKeyboard(std::vector<BiosKey> keys) : keys_(std::move(keys)) {}

std::optional<BiosKey> ScriptedKeyboard::peek() {
  if (next_ < keys_.size()) {
    lookedAt_ = true;
    emptyPeeks_ = 0;
    return keys_[next_];
  }
  // Counted before comparing: the 100000th empty peek throws, the 99999th returns nothing.
  if (++emptyPeeks_ >= kEmptyPeekLimit) throw std::runtime_error("no more scripted keys");
  return std::nullopt;
}

BiosKey ScriptedKeyboard::take() {
  if (next_ >= keys_.size()) throw std::runtime_error("no more scripted keys");
  lookedAt_ = false;
  emptyPeeks_ = 0;
  return keys_[next_++];
}

void ScriptedKeyboard::flush() {
  // With A and B left and A peeked, this drops A; a second flush keeps B.
  if (lookedAt_ && next_ < keys_.size()) ++next_;
  lookedAt_ = false;
}

void ScriptedKeyboard::wait() {
  if (next_ >= keys_.size()) throw std::runtime_error("no more scripted keys");
}

}  // namespace zuvuza
