// Turns the bytes a terminal sends into the keys of the PC keyboard BIOS,
// each key taken whole so that nothing of it is left behind: the key
// strings of the terminal's description first, longest first; then the
// grammar of what terminals send (a CSI sequence to its final byte, SS3 to
// its one byte, kitty's `CSI code;mods u`, DCS, OSC, APC, PM and SOS strings
// to their terminator); then characters, in UTF-8 or in the codeset the
// locale names. The terminal's answers (cursor position, device attributes,
// focus, paste markers, mouse reports, mode and version reports) make no
// key. Any other complete sequence is one key without a BIOS code.
//
// Pure: it does no reading and keeps no clock (apart from the C library's
// conversion for a codeset other than UTF-8). Its owner reads one byte at a
// time and hands it over; while waiting() is true, the bytes so far may go
// on, and when nothing more comes within a short wait the owner calls
// timeOut(): a lone Esc is then the Esc key, `Esc [` Alt+[, a character
// begun '?'. A byte that shows a key to be over without belonging to it (the
// byte that breaks a UTF-8 sequence, what was read past the longest key
// string) is left unread(), so that the owner can give it back to the
// terminal or decode it next.
//
// Esc before a character is that character with Alt; Esc before a key
// without a modifier is that key with Alt (Esc Esc [ A is Alt+Up).
#pragma once

#include <cstdint>
#include <cwchar>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "terminal/keys/key_strings.h"
#include "terminal/keys/table.h"

namespace zuvuza {

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; else the locale's codeset (mbrtowc),
  // where the 8-bit CSI (9Bh) is also read as such unless the codeset begins
  // a character with it. strings: the description's key strings
  // (DescriptionKeyStrings); those that are no sequence (fewer than two
  // bytes, no Esc first) are left out. A CSI or SS3 string of no PC key is
  // the key the grammar reads in it where there is one, any other string of
  // no PC key a key without a BIOS code.
  explicit KeyDecoder(bool utf8 = true, std::vector<KeyString> strings = {});

  // One byte from the terminal. What is unread is decoded first.
  void byte(std::uint8_t byte);

  // Whether the bytes so far begin a key or a character that may go on: a
  // lone Esc, Esc and an introducer, a character begun, a sequence begun,
  // a key string that a longer one begins with.
  bool waiting() const { return state_ != State::Idle; }
  // Whether what waits is an escape sequence already under way: bytes past
  // its introducer (Esc [ 2), which no key typed alone sends. Its rest may
  // be waited for longer than a lone Esc or a character begun.
  bool sequenceUnderWay() const;
  // Nothing more came: what is begun is taken as it stands (see above; a
  // key string that a longer one begins with is its own key, a sequence
  // begun is one key without a BIOS code).
  void timeOut();
  // The terminal hung up, or its input ended: what is unread is decoded
  // and what is begun taken as timeOut() takes it, so that nothing waits.
  void endOfInput();

  // The bytes read that belong to no key yet, oldest first. While there
  // are any, nothing waits: they are decoded by the next byte(), by
  // decodeUnread() or by endOfInput(), or given back with takeUnread().
  const std::string& unread() const { return unread_; }
  // Hands the unread bytes over (to be given back to the terminal).
  std::string takeUnread();
  // Decodes the unread bytes now, as if they came again.
  void decodeUnread();

  // Each answer of the terminal, whole (`Esc [ ? 6 4 ; 1 c`), as it is
  // read; without a handler the answers are dropped.
  void onAnswer(std::function<void(std::string_view answer)> handler) {
    answer_ = std::move(handler);
  }

  // The keys decoded so far, oldest first.
  std::deque<BiosKey>& keys() { return keys_; }
  // Drops every key decoded, every byte unread and whatever was begun.
  void clear();

  // What a sequence read ends as (the decoder's own record of it).
  struct Outcome {
    enum class Kind {
      Key,            // a key of the table
      Unknown,        // a key without a BIOS code
      NotACharacter,  // bytes that are no character: '?'
      Answer,         // the terminal's answer: no key
      Nothing,        // no key (a key released, a lone modifier)
    } kind = Kind::Unknown;
    TerminalKey key{};
  };

 private:
  enum class State {
    Idle,
    Escape,        // Esc (then maybe one of the description's key strings)
    Csi,           // parameters and intermediates, to a final byte
    CsiBracket,    // CSI [ and one byte (the Linux console's F1-F5)
    Mouse,         // CSI M and three bytes
    Ss3,           // SS3, its parameters and one byte
    String,        // DCS, OSC, APC, PM or SOS, to BEL or ST
    StringEscape,  // an Esc in a string: ST if a backslash follows
    Character,     // a character of more than one byte begun
  };
  // What a byte does to the sequence: goes on with it, completes it, or
  // breaks it (the byte is no part of it).
  enum class Step { More, Done, Broken };

  std::optional<TerminalKey> grammarKey(const std::string& bytes) const;
  void take(std::uint8_t byte);
  Step advance(std::uint8_t byte);
  std::pair<bool, bool> lookUp(std::string_view bytes, std::size_t& index) const;
  void matchByte(std::uint8_t byte);
  void replay(const std::string& body);
  void emitMatch();
  Step grammarByte(std::uint8_t byte);
  Step startCharacter(std::uint8_t byte, bool alt);
  Step characterByte(std::uint8_t byte);
  void resolve();
  void emit(const Outcome& outcome);
  void reset();

  bool utf8_;
  bool csi8_ = false;               // 9Bh is CSI
  std::vector<KeyString> strings_;  // sorted by their bytes, one each
  std::deque<BiosKey> keys_;
  std::string unread_;
  std::function<void(std::string_view)> answer_;
  std::vector<Outcome>* capture_ = nullptr;  // outcomes recorded, not emitted

  // The sequence being read: all its bytes, and where its body begins after
  // an Esc that only adds Alt (Esc Esc [ A).
  State state_ = State::Idle;
  std::string bytes_;
  std::size_t body_ = 0;
  bool matching_ = false;    // the body may still be a key string
  std::size_t matched_ = 0;  // the length of the longest key string read
  std::size_t matchIndex_ = 0;
  char introducer_ = 0;        // what follows the Esc, or 9Bh
  Outcome done_;               // what a sequence completed ends as
  bool charAlt_ = false;       // the character begun follows an Esc
  std::size_t charStart_ = 0;  // where it begins in bytes_
  int needed_ = 0;             // UTF-8: its length
  std::mbstate_t mbstate_{};
  int mouseLeft_ = 0;
};

}  // namespace zuvuza
