// A keyboard that types a fixed list of keys, for runs without a terminal.
//
// A key of the list counts as typed once the program has looked at the
// keyboard (peek) after the previous key was taken: a flush drops only a key
// already looked at and not taken, so a key meant for a later prompt is not
// lost to an earlier flush. When the list is used up, peek gives nothing;
// after kEmptyPeekLimit empty peeks in a row, a take with nothing left, or a
// wait with nothing left (nothing could end it), it throws
// std::runtime_error("no more scripted keys"), so that a program waiting for
// a key that never comes fails instead of waiting for ever.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/devices.h"

namespace zuvuza {

class ScriptedKeyboard : public Keyboard {
 public:
  static constexpr long kEmptyPeekLimit = 100000;

  explicit ScriptedKeyboard(std::vector<BiosKey> keys);

  std::optional<BiosKey> peek() override;
  BiosKey take() override;
  void flush() override;
  // Returns at once while keys are left: the next one is typed as soon as
  // the program looks.
  void wait() override;

  // Keys of the list not yet taken or dropped.
  std::size_t keysLeft() const { return keys_.size() - next_; }

 private:
  std::vector<BiosKey> keys_;
  std::size_t next_ = 0;
  bool lookedAt_ = false;  // the next key has been seen by a peek
  long emptyPeeks_ = 0;
};

}  // namespace zuvuza
