// Turns what a terminal sends into the keys of the PC keyboard BIOS: the
// bytes of typed characters, in UTF-8 or in the codeset the locale names,
// and keys already decoded from their sequences (function and cursor keys).
// Pure, apart from the C library's conversion for a codeset other than
// UTF-8, so that it can be fed bytes in a test.
//
// An Esc followed at once by a key is that key with Alt. A byte that begins
// no character counts as a key of its own (code page 437 lacks it: '?'); a
// byte that breaks a sequence begun ends that sequence as such a key and is
// then read as the start of the next.
#pragma once

#include <cstdint>
#include <cwchar>
#include <deque>
#include <string>

#include "platform/platform.h"
#include "terminal/keys/table.h"

namespace zuvuza {

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; else the locale's codeset (mbrtowc).
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  void byte(std::uint8_t byte);
  void key(TerminalKey key);
  // The end of what the terminal has sent for now: an Esc with nothing
  // after it is the Esc key. A character begun stays open.
  void endOfInput();
  bool waiting() const { return escape_ || !pending_.empty(); }
  void timeOut() {
    if (!pending_.empty()) {
      pending_.clear();
      state_ = std::mbstate_t{};
      notACharacter();
    }
    endOfInput();
  }
  void decodeUnread() {}
  const std::string& unread() const { return unread_; }
  void clear() {
    keys_.clear();
    pending_.clear();
    escape_ = false;
    state_ = std::mbstate_t{};
  }

  // The keys decoded so far, oldest first.
  std::deque<BiosKey>& keys() { return keys_; }

 private:
  void utf8Byte(std::uint8_t byte);
  void localeByte(std::uint8_t byte);
  void character(char32_t character);
  void notACharacter();

  bool utf8_;
  std::deque<BiosKey> keys_;
  bool escape_ = false;  // an Esc came last
  std::string pending_;  // the bytes of a character not yet complete
  int needed_ = 0;       // UTF-8: the length of that character
  std::mbstate_t state_{};
  std::string unread_;
};

}  // namespace zuvuza
