#include "terminal/keys/decoder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zuvuza {
namespace {

using K = TerminalKeyKind;
using M = KeyModifier;
using Outcome = KeyDecoder::Outcome;
using Kind = Outcome::Kind;

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kCsi8 = 0x9B;
// The longest CSI or SS3 sequence, and the longest string (DCS, OSC...),
// taken as such: past them the bytes are no sequence of a terminal.
constexpr std::size_t kMaxSequence = 256;
constexpr std::size_t kMaxString = 4096;

// The length of the UTF-8 sequence that `lead` begins; 0 for a byte that
// begins none (a continuation byte, an overlong or out-of-range lead).
int Utf8Length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow `lead` as its first continuation byte: the ranges
// that exclude overlong forms, surrogates and code points past U+10FFFF.
bool FirstContinuation(std::uint8_t lead, std::uint8_t byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

char32_t DecodeUtf8(std::string_view bytes) {
  auto b = [&bytes](std::size_t i) { return static_cast<char32_t>(bytes[i] & 0x3F); };
  auto lead = static_cast<std::uint8_t>(bytes[0]);
  switch (bytes.size()) {
    case 2:
      return (static_cast<char32_t>(lead & 0x1F) << 6) | b(1);
    case 3:
      return (static_cast<char32_t>(lead & 0x0F) << 12) | (b(1) << 6) | b(2);
    default:
      return (static_cast<char32_t>(lead & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
  }
}

Outcome Of(Kind kind) {
  return Outcome{kind, {}};
}
Outcome Of(TerminalKey key) {
  return Outcome{Kind::Key, key};
}
TerminalKey Key(K kind, M modifier = M::None) {
  return TerminalKey{kind, 0, 0, modifier};
}
TerminalKey Function(int number) {
  return TerminalKey{K::Function, 0, number};
}
TerminalKey Char(char32_t c, M modifier = M::None) {
  return TerminalKey{K::Character, c, 0, modifier};
}

// The modifier of the xterm convention's parameter (1 + Shift 1, Alt 2,
// Ctrl 4; kitty's lock bits besides): the one the table keeps, Ctrl before
// Alt before Shift.
M ModifierOf(long parameter) {
  if (parameter < 2) return M::None;
  long flags = parameter - 1;
  if (flags & 4) return M::Ctrl;
  if (flags & 2) return M::Alt;
  if (flags & 1) return M::Shift;
  return M::None;
}

// `key` with `modifier`: F1-F12 by the table's numbering (Shift+F1 13,
// Ctrl+F1 25, Alt+F1 49), a function key already past F12 as it is.
TerminalKey WithModifier(TerminalKey key, M modifier) {
  if (modifier == M::None) return key;
  if (key.kind == K::Function) {
    if (key.number < 1 || key.number > 12) return key;
    key.number += modifier == M::Shift ? 12 : modifier == M::Ctrl ? 24 : 48;
    return key;
  }
  key.modifier = modifier;
  return key;
}

// An Esc before a key adds Alt to a key without a modifier.
TerminalKey WithAlt(TerminalKey key) {
  if (key.modifier != M::None || (key.kind == K::Function && key.number > 12)) return key;
  return WithModifier(key, M::Alt);
}

// The parameters of a sequence: fields split by ';', each with its
// sub-parameters split by ':', -1 where one is left empty.
struct Parameters {
  std::vector<std::vector<long>> fields;
  bool valid = true;

  // How many fields there are: none for an empty text.
  std::size_t count = 0;

  long value(std::size_t field, std::size_t sub = 0) const {
    if (field >= fields.size() || sub >= fields[field].size()) return -1;
    return fields[field][sub];
  }
};

Parameters ParseParameters(std::string_view text) {
  Parameters p;
  p.fields.push_back({-1});
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      long& v = p.fields.back().back();
      if (v < 0) v = 0;
      if (v < 100'000'000) v = v * 10 + (c - '0');
    } else if (c == ';') {
      p.fields.push_back({-1});
    } else if (c == ':') {
      p.fields.back().push_back(-1);
    } else {
      p.valid = false;
    }
  }
  p.count = text.empty() ? 0 : p.fields.size();
  return p;
}

std::optional<K> CursorKind(char final) {
  switch (final) {
    case 'A':
      return K::Up;
    case 'B':
      return K::Down;
    case 'C':
      return K::Right;
    case 'D':
      return K::Left;
    case 'H':
      return K::Home;
    case 'F':
      return K::End;
    case 'E':
    case 'G':
      return K::KeypadCentre;
    default:
      return std::nullopt;
  }
}

// The keys of `CSI n ~` by n: the editing keys, then the function keys in
// the VT220's numbering (F13-F20 at 25-34, with gaps as it has them).
std::optional<TerminalKey> TildeKey(long n) {
  switch (n) {
    case 1:
    case 7:
      return Key(K::Home);
    case 2:
      return Key(K::Insert);
    case 3:
      return Key(K::Delete);
    case 4:
    case 8:
      return Key(K::End);
    case 5:
      return Key(K::PageUp);
    case 6:
      return Key(K::PageDown);
    case 25:
    case 26:
      return Function(static_cast<int>(n) - 12);
    case 28:
    case 29:
      return Function(static_cast<int>(n) - 13);
    case 31:
    case 32:
    case 33:
    case 34:
      return Function(static_cast<int>(n) - 14);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return Function(static_cast<int>(n) - 10);
  if (n >= 17 && n <= 21) return Function(static_cast<int>(n) - 11);
  if (n == 23 || n == 24) return Function(static_cast<int>(n) - 12);
  return std::nullopt;
}

// A character with a modifier, as kitty and xterm's modifyOtherKeys report
// it: Shift+Tab is BackTab, Shift makes a letter a capital.
Outcome CharacterOutcome(long code, M modifier) {
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Of(Kind::Unknown);
  auto c = static_cast<char32_t>(code);
  if (modifier == M::Shift) {
    if (c == '\t') return Of(Key(K::BackTab));
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    return Of(Char(c));
  }
  return Of(Char(c, modifier));
}

// kitty's codes of the keys that are no character (57344 and on).
Outcome KittyFunctional(long code, M modifier) {
  constexpr long kFirst = 57344;
  auto navigation = [modifier](K kind) { return Of(WithModifier(Key(kind), modifier)); };
  static constexpr K kEditing[] = {K::Insert, K::Delete, K::Left,     K::Right, K::Up,
                                   K::Down,   K::PageUp, K::PageDown, K::Home,  K::End};
  static constexpr K kKeypadEditing[] = {K::Left,   K::Right,    K::Up,          K::Down,
                                         K::PageUp, K::PageDown, K::Home,        K::End,
                                         K::Insert, K::Delete,   K::KeypadCentre};
  static constexpr std::string_view kKeypadCharacters = "0123456789./*-+";
  long i = code - kFirst;
  if (i >= 0 && i <= 3)
    return CharacterOutcome(i == 0 ? 0x1B : i == 1 ? '\r' : i == 2 ? '\t' : 0x7F, modifier);
  if (i >= 4 && i <= 13) return navigation(kEditing[i - 4]);
  if (i >= 14 && i <= 16) return Of(Kind::Nothing);  // Caps, Scroll and Num Lock
  if (i >= 20 && i <= 54) {                          // F1-F35
    return Of(WithModifier(Function(static_cast<int>(i - 19)), modifier));
  }
  if (i >= 55 && i <= 69) return CharacterOutcome(kKeypadCharacters[i - 55], modifier);
  if (i == 70) return Of(Key(K::KeypadEnter));
  if (i == 71) return CharacterOutcome('=', modifier);
  if (i == 72) return CharacterOutcome(',', modifier);
  if (i >= 73 && i <= 83) return navigation(kKeypadEditing[i - 73]);
  if (i >= 97 && i <= 108) return Of(Kind::Nothing);  // Shift, Ctrl, Alt and the like alone
  return Of(Kind::Unknown);                           // Print Screen, Pause, Menu, the media keys
}

// kitty's `CSI code[:shifted[:base]][;mods[:event]][;text] u`.
Outcome KittyOutcome(const Parameters& p) {
  long code = p.value(0);
  if (code < 0) return Of(Kind::Unknown);
  long mods = p.value(1);
  if (p.value(1, 1) == 3) return Of(Kind::Nothing);  // the key released
  M modifier = ModifierOf(mods);
  if (modifier == M::Shift && p.value(0, 1) > 0) {
    code = p.value(0, 1);  // the shifted key, where the terminal tells it
    modifier = M::None;
  }
  if (code >= 57344 && code <= 63743) return KittyFunctional(code, modifier);
  return CharacterOutcome(code, modifier);
}

// `CSI n ~` and rxvt's `CSI n ^` (with Ctrl) and `CSI n @` (Ctrl+Shift).
Outcome TildeOutcome(const Parameters& p, char final) {
  long n = p.value(0);
  if (final == '~' && p.count == 1 && (n == 200 || n == 201)) return Of(Kind::Answer);  // paste
  if (final == '~' && p.count == 3 && n == 27) {  // xterm's modifyOtherKeys: 27;mods;code
    return CharacterOutcome(p.value(2), ModifierOf(p.value(1)));
  }
  std::optional<TerminalKey> key = TildeKey(n);
  if (!key || p.count > 2) return Of(Kind::Unknown);
  M modifier = final == '~' ? ModifierOf(p.value(1)) : M::Ctrl;
  return Of(WithModifier(*key, modifier));
}

// A CSI sequence complete: `content` is what lies between the introducer
// and the final byte.
Outcome CsiOutcome(std::string_view content, char final) {
  std::size_t end = 0;
  while (end < content.size() && content[end] >= 0x30 && content[end] <= 0x3F) ++end;
  std::string_view parameters = content.substr(0, end);
  std::string_view intermediates = content.substr(end);
  for (char c : intermediates) {
    if (c < 0x20 || c > 0x2F) return Of(Kind::Unknown);  // a parameter after an intermediate
  }
  // A private marker first: the terminal's answers and reports (device
  // attributes, SGR mouse, mode and keyboard-flag reports); no key has one.
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') {
    return Of(Kind::Answer);
  }
  if (!intermediates.empty()) {
    return Of(intermediates == "$" && final == 'y' ? Kind::Answer : Kind::Unknown);  // DECRPM
  }
  Parameters p = ParseParameters(parameters);
  if (!p.valid) return Of(Kind::Unknown);
  // A letter key: bare, or `1;mods`.
  auto letter = [&p](TerminalKey key) {
    if (p.count == 0 || (p.count == 1 && p.value(0) <= 1)) return Of(key);
    if (p.count == 2 && p.value(0) <= 1) return Of(WithModifier(key, ModifierOf(p.value(1))));
    return Of(Kind::Unknown);
  };
  if (std::optional<K> kind = CursorKind(final)) return letter(Key(*kind));
  switch (final) {
    case 'P':
    case 'Q':
    case 'S':
      return letter(Function(final - 'P' + 1));
    case 'R':
      // F3, bare or `1;mods` as xterm sends it with a modifier; any other
      // pair is a cursor position report, which the program never asks for
      // (so even row 1 is taken for the key).
      if (p.count == 2 && (p.value(0) != 1 || p.value(1) < 2 || p.value(1) > 8)) {
        return Of(Kind::Answer);
      }
      return letter(Function(3));
    case 'Z':
      return letter(Key(K::BackTab));
    case 'I':
    case 'O':  // focus in and out
      return Of(p.count == 0 ? Kind::Answer : Kind::Unknown);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Shift+Up, Down, Right, Left
      if (p.count != 0) return Of(Kind::Unknown);
      return Of(Key(final == 'a'   ? K::Up
                    : final == 'b' ? K::Down
                    : final == 'c' ? K::Right
                                   : K::Left,
                    M::Shift));
    case '~':
    case '^':
    case '@':
      return TildeOutcome(p, final);
    case 'u':
      return KittyOutcome(p);
    case 'n':  // status reports
    case 't':  // window reports
      return Of(Kind::Answer);
    default:
      return Of(Kind::Unknown);
  }
}

// An SS3 sequence complete: `parameters` (a modifier, as in `Esc O 5 P`)
// and its final byte.
Outcome Ss3Outcome(std::string_view parameters, char final) {
  Parameters p = ParseParameters(parameters);
  if (!p.valid) return Of(Kind::Unknown);
  M modifier = p.count == 0 ? M::None : ModifierOf(p.value(p.count - 1));
  if (std::optional<K> kind = CursorKind(final); kind && final != 'G') {
    return Of(WithModifier(Key(*kind), modifier));
  }
  // The keypad in application mode: j-y for * + , - . / 0-9.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y')
    return Of(Char(static_cast<unsigned char>(kKeypad[final - 'j'])));
  switch (final) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Of(WithModifier(Function(final - 'P' + 1), modifier));
    case 'M':
      return Of(Key(K::KeypadEnter));
    case 'X':
      return Of(Char('='));
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Ctrl+Up, Down, Right, Left
      return Of(Key(final == 'a'   ? K::Up
                    : final == 'b' ? K::Down
                    : final == 'c' ? K::Right
                                   : K::Left,
                    M::Ctrl));
    default:
      return Of(Kind::Unknown);
  }
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, std::vector<KeyString> strings) : utf8_(utf8) {
  if (!utf8_) {
    // 9Bh is CSI unless the codeset begins a character with it (GBK, Big5).
    std::mbstate_t state{};
    wchar_t out = 0;
    char in = static_cast<char>(kCsi8);
    csi8_ = std::mbrtowc(&out, &in, 1, &state) != static_cast<std::size_t>(-2);
  }
  std::erase_if(strings, [](const KeyString& s) {
    return s.bytes.size() < 2 || static_cast<std::uint8_t>(s.bytes[0]) != kEscape;
  });
  std::stable_sort(strings.begin(), strings.end(),
                   [](const KeyString& a, const KeyString& b) { return a.bytes < b.bytes; });
  // One key for each string: the first that has a PC key.
  for (KeyString& s : strings) {
    if (!strings_.empty() && strings_.back().bytes == s.bytes) {
      if (!strings_.back().key) strings_.back().key = s.key;
      continue;
    }
    strings_.push_back(std::move(s));
  }
  // A CSI or SS3 sequence of no PC key is the key the grammar reads in it,
  // where that is one (vt220's Help, CSI 28 ~, is F15); any other string of
  // no PC key is a key without a code.
  for (KeyString& s : strings_) {
    if (!s.key && (s.bytes[1] == '[' || s.bytes[1] == 'O')) s.key = grammarKey(s.bytes);
  }
}

std::optional<TerminalKey> KeyDecoder::grammarKey(const std::string& bytes) const {
  KeyDecoder scratch(utf8_);
  scratch.csi8_ = csi8_;
  std::vector<Outcome> outcomes;
  scratch.capture_ = &outcomes;
  for (char c : bytes) scratch.take(static_cast<std::uint8_t>(c));
  if (scratch.waiting() || !scratch.unread_.empty() || outcomes.size() != 1 ||
      outcomes[0].kind != Kind::Key) {
    return std::nullopt;
  }
  return outcomes[0].key;
}

void KeyDecoder::byte(std::uint8_t byte) {
  decodeUnread();
  take(byte);
}

void KeyDecoder::take(std::uint8_t byte) {
  if (state_ == State::Idle) {
    advance(byte);
    // Esc may begin a key string: held whole while it can be one.
    if (state_ == State::Escape) matching_ = true;
    return;
  }
  if (matching_) {
    matchByte(byte);
    return;
  }
  advance(byte);
}

KeyDecoder::Step KeyDecoder::advance(std::uint8_t byte) {
  Step step = grammarByte(byte);
  switch (step) {
    case Step::More:
      bytes_ += static_cast<char>(byte);
      break;
    case Step::Done:
      bytes_ += static_cast<char>(byte);
      emit(done_);
      reset();
      break;
    case Step::Broken:
      resolve();
      unread_ += static_cast<char>(byte);
      break;
  }
  return step;
}

std::pair<bool, bool> KeyDecoder::lookUp(std::string_view bytes, std::size_t& index) const {
  auto it = std::lower_bound(strings_.begin(), strings_.end(), bytes,
                             [](const KeyString& s, std::string_view b) { return s.bytes < b; });
  bool exact = it != strings_.end() && it->bytes == bytes;
  if (exact) {
    index = static_cast<std::size_t>(it - strings_.begin());
    ++it;
  }
  bool longer =
      it != strings_.end() && it->bytes.size() > bytes.size() && it->bytes.starts_with(bytes);
  return {exact, longer};
}

void KeyDecoder::matchByte(std::uint8_t byte) {
  std::string body = bytes_.substr(body_) + static_cast<char>(byte);
  std::size_t index = 0;
  auto [exact, longer] = lookUp(body, index);
  if (exact || longer) {
    bytes_ += static_cast<char>(byte);
    if (exact) {
      matched_ = bytes_.size();
      matchIndex_ = index;
    }
    if (!longer) emitMatch();  // no longer string can follow: the key at once
    return;
  }
  if (body_ == 0 && bytes_.size() == 1 && byte == kEscape) {
    // Esc Esc: the first only adds Alt to what the second begins.
    bytes_ += static_cast<char>(byte);
    body_ = 1;
    return;
  }
  if (matched_ > 0) {  // the longest key string read: what came after is unread
    emitMatch();
    unread_ += static_cast<char>(byte);
    return;
  }
  matching_ = false;
  replay(body);
}

void KeyDecoder::replay(const std::string& body) {
  bytes_.resize(body_);
  state_ = State::Idle;
  for (std::size_t i = 0; i < body.size(); ++i) {
    Step step = advance(static_cast<std::uint8_t>(body[i]));
    if (step != Step::More) {
      unread_ += body.substr(i + 1);
      return;
    }
  }
}

void KeyDecoder::emitMatch() {
  std::string rest = bytes_.substr(matched_);
  const KeyString& match = strings_[matchIndex_];
  emit(match.key ? Of(*match.key) : Of(Kind::Unknown));
  reset();
  unread_ += rest;
}

bool KeyDecoder::sequenceUnderWay() const {
  switch (state_) {
    case State::Csi:
    case State::CsiBracket:
    case State::Mouse:
    case State::Ss3:
    case State::String:
    case State::StringEscape: {
      std::size_t introduced = static_cast<std::uint8_t>(introducer_) == kCsi8 ? 1 : 2;
      return bytes_.size() - body_ > introduced;
    }
    default:
      return false;
  }
}

KeyDecoder::Step KeyDecoder::grammarByte(std::uint8_t byte) {
  std::size_t length = bytes_.size() - body_;  // the body so far
  switch (state_) {
    case State::Idle:
      if (byte == kEscape) {
        state_ = State::Escape;
        return Step::More;
      }
      if (csi8_ && byte == kCsi8) {
        state_ = State::Csi;
        introducer_ = static_cast<char>(byte);
        return Step::More;
      }
      if (startCharacter(byte, false) == Step::Broken) {
        done_ = Of(Kind::NotACharacter);
        return Step::Done;
      }
      return state_ == State::Character ? Step::More : Step::Done;
    case State::Escape:
      switch (byte) {
        case '[':
          state_ = State::Csi;
          break;
        case 'O':
          state_ = State::Ss3;
          break;
        case 'P':  // DCS
        case ']':  // OSC
        case '_':  // APC
        case '^':  // PM
        case 'X':  // SOS
          state_ = State::String;
          break;
        case kEscape:
          return Step::Broken;
        default:
          if (csi8_ && byte == kCsi8) return Step::Broken;
          return startCharacter(byte, true);
      }
      introducer_ = static_cast<char>(byte);
      return Step::More;
    case State::Csi: {
      std::size_t first = introducer_ == '[' ? 2 : 1;  // where the parameters begin
      if (length == first && byte == '[') {
        state_ = State::CsiBracket;
        return Step::More;
      }
      if (length == first && byte == 'M') {
        state_ = State::Mouse;
        mouseLeft_ = 3;
        return Step::More;
      }
      if (byte >= 0x20 && byte <= 0x3F) return length < kMaxSequence ? Step::More : Step::Broken;
      if (byte >= 0x40 && byte <= 0x7E) {
        done_ = CsiOutcome(std::string_view(bytes_).substr(body_ + first), static_cast<char>(byte));
        return Step::Done;
      }
      return Step::Broken;
    }
    case State::CsiBracket:  // the Linux console's F1-F5: CSI [ A to E
      if (byte < 0x40 || byte > 0x7E) return Step::Broken;
      done_ = byte >= 'A' && byte <= 'E' ? Of(Function(byte - 'A' + 1)) : Of(Kind::Unknown);
      return Step::Done;
    case State::Mouse:  // X10: the button, the column and the row
      if (--mouseLeft_ > 0) return Step::More;
      done_ = Of(Kind::Answer);
      return Step::Done;
    case State::Ss3:
      if (byte >= 0x30 && byte <= 0x3F) return length < kMaxSequence ? Step::More : Step::Broken;
      if (byte >= 0x40 && byte <= 0x7E) {
        done_ = Ss3Outcome(std::string_view(bytes_).substr(body_ + 2), static_cast<char>(byte));
        return Step::Done;
      }
      return Step::Broken;
    case State::String:
      if (byte == kBell) {
        done_ = Of(Kind::Answer);
        return Step::Done;
      }
      if (byte == kEscape) {
        state_ = State::StringEscape;
        return Step::More;
      }
      return length < kMaxString ? Step::More : Step::Broken;
    case State::StringEscape:  // ST is Esc and a backslash; any other Esc ends the string
      if (byte != '\\') return Step::Broken;
      done_ = Of(Kind::Answer);
      return Step::Done;
    case State::Character:
      return characterByte(byte);
  }
  return Step::Broken;
}

KeyDecoder::Step KeyDecoder::startCharacter(std::uint8_t byte, bool alt) {
  charAlt_ = alt;
  charStart_ = bytes_.size();
  M modifier = alt ? M::Alt : M::None;
  if (utf8_) {
    needed_ = Utf8Length(byte);
    if (needed_ == 0) return Step::Broken;
    if (needed_ > 1) {
      state_ = State::Character;
      return Step::More;
    }
    done_ = Of(Char(byte, modifier));
    return Step::Done;
  }
  mbstate_ = std::mbstate_t{};
  char in = static_cast<char>(byte);
  wchar_t out = 0;
  std::size_t n = std::mbrtowc(&out, &in, 1, &mbstate_);
  if (n == static_cast<std::size_t>(-2)) {
    state_ = State::Character;
    return Step::More;
  }
  if (n == static_cast<std::size_t>(-1)) return Step::Broken;
  done_ = Of(Char(static_cast<char32_t>(out), modifier));
  return Step::Done;
}

KeyDecoder::Step KeyDecoder::characterByte(std::uint8_t byte) {
  M modifier = charAlt_ ? M::Alt : M::None;
  if (byte == kEscape) return Step::Broken;  // no codeset continues a character with it
  if (utf8_) {
    std::string_view begun = std::string_view(bytes_).substr(charStart_);
    auto lead = static_cast<std::uint8_t>(begun[0]);
    bool fits = begun.size() == 1 ? FirstContinuation(lead, byte) : (byte & 0xC0) == 0x80;
    if (!fits) return Step::Broken;
    if (static_cast<int>(begun.size()) + 1 < needed_) return Step::More;
    std::string whole(begun);
    whole += static_cast<char>(byte);
    done_ = Of(Char(DecodeUtf8(whole), modifier));
    return Step::Done;
  }
  char in = static_cast<char>(byte);
  wchar_t out = 0;
  std::size_t n = std::mbrtowc(&out, &in, 1, &mbstate_);
  if (n == static_cast<std::size_t>(-2)) return Step::More;
  if (n == static_cast<std::size_t>(-1)) return Step::Broken;
  done_ = Of(Char(static_cast<char32_t>(out), modifier));
  return Step::Done;
}

void KeyDecoder::resolve() {
  std::size_t length = bytes_.size() - body_;
  Outcome outcome = Of(Kind::Unknown);  // a sequence begun
  switch (state_) {
    case State::Idle:
      return;
    case State::Escape:
      outcome = Of(Char(kEscape));
      break;
    case State::StringEscape:
      // The Esc may begin what comes next: it is unread, the string ends
      // before it.
      bytes_.pop_back();
      unread_.insert(unread_.begin(), static_cast<char>(kEscape));
      length = bytes_.size() - body_;
      [[fallthrough]];
    case State::Csi:
    case State::Ss3:
    case State::String:
      // Esc and an introducer alone: Alt and that character.
      if (length == 2 && static_cast<std::uint8_t>(bytes_[body_]) == kEscape)
        outcome = Of(Char(static_cast<unsigned char>(introducer_), M::Alt));
      break;
    case State::Character:
      outcome = Of(Kind::NotACharacter);
      break;
    case State::CsiBracket:
    case State::Mouse:
      break;
  }
  emit(outcome);
  reset();
}

void KeyDecoder::emit(const Outcome& outcome) {
  bool alt = body_ == 1;  // after an Esc that adds Alt
  Outcome out = outcome;
  if (out.kind == Kind::Key && alt) out.key = WithAlt(out.key);
  if (capture_ != nullptr) {
    capture_->push_back(out);
    return;
  }
  switch (out.kind) {
    case Kind::Key:
      keys_.push_back(BiosKeyFor(out.key));
      break;
    case Kind::Unknown:
      keys_.push_back(BiosKey{0x00, 0x00});
      break;
    case Kind::NotACharacter:
      keys_.push_back(BiosKey{kUnmappableCharacter, 0});
      break;
    case Kind::Answer:
    case Kind::Nothing:
      if (alt) keys_.push_back(BiosKeyFor(Char(kEscape)));  // that Esc was a key of its own
      if (out.kind == Kind::Answer && answer_) answer_(std::string_view(bytes_).substr(body_));
      break;
  }
}

void KeyDecoder::clear() {
  keys_.clear();
  unread_.clear();
  reset();
}

void KeyDecoder::reset() {
  state_ = State::Idle;
  bytes_.clear();
  body_ = 0;
  matching_ = false;
  matched_ = 0;
  introducer_ = 0;
  charAlt_ = false;
  mbstate_ = std::mbstate_t{};
}

void KeyDecoder::timeOut() {
  if (state_ == State::Idle) return;
  if (matching_) {
    if (matched_ > 0) {
      emitMatch();
      return;
    }
    matching_ = false;
    replay(bytes_.substr(body_));
    if (state_ == State::Idle) return;
  }
  resolve();
}

void KeyDecoder::endOfInput() {
  for (;;) {
    decodeUnread();
    if (!waiting()) return;
    timeOut();
  }
}

std::string KeyDecoder::takeUnread() {
  return std::exchange(unread_, std::string());
}

void KeyDecoder::decodeUnread() {
  while (!unread_.empty()) {
    std::string bytes = takeUnread();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      take(static_cast<std::uint8_t>(bytes[i]));
      if (!unread_.empty()) {
        unread_ += bytes.substr(i + 1);
        break;
      }
    }
  }
}

}  // namespace zuvuza
