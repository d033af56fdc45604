#include "terminal/keys/decoder.h"

namespace zuvuza {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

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

char32_t DecodeUtf8(const std::string& bytes) {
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

}  // namespace

void KeyDecoder::byte(std::uint8_t byte) {
  if (utf8_) {
    utf8Byte(byte);
  } else {
    localeByte(byte);
  }
}

void KeyDecoder::utf8Byte(std::uint8_t byte) {
  if (!pending_.empty()) {
    auto lead = static_cast<std::uint8_t>(pending_[0]);
    bool fits = pending_.size() == 1 ? FirstContinuation(lead, byte) : (byte & 0xC0) == 0x80;
    if (fits) {
      pending_ += static_cast<char>(byte);
      if (static_cast<int>(pending_.size()) == needed_) {
        char32_t decoded = DecodeUtf8(pending_);
        pending_.clear();
        character(decoded);
      }
      return;
    }
    // The byte breaks the sequence: that is one key, the byte begins anew.
    pending_.clear();
    notACharacter();
  }
  needed_ = Utf8Length(byte);
  if (needed_ == 0) {
    notACharacter();
  } else if (needed_ == 1) {
    character(byte);
  } else {
    pending_ = static_cast<char>(byte);
  }
}

void KeyDecoder::localeByte(std::uint8_t byte) {
  char in = static_cast<char>(byte);
  wchar_t out = 0;
  std::size_t n = std::mbrtowc(&out, &in, 1, &state_);
  if (n == static_cast<std::size_t>(-2)) {
    pending_ += in;
    return;
  }
  if (n == static_cast<std::size_t>(-1)) {
    state_ = std::mbstate_t{};
    bool begun = !pending_.empty();
    pending_.clear();
    notACharacter();
    if (begun) localeByte(byte);  // the byte that broke the sequence begins anew
    return;
  }
  pending_.clear();
  character(static_cast<char32_t>(out));
}

void KeyDecoder::character(char32_t character) {
  if (character == kEscape && !escape_) {
    escape_ = true;
    return;
  }
  KeyModifier modifier = escape_ ? KeyModifier::Alt : KeyModifier::None;
  escape_ = false;
  keys_.push_back(BiosKeyFor(TerminalKey{TerminalKeyKind::Character, character, 0, modifier}));
}

void KeyDecoder::notACharacter() {
  if (escape_) {
    escape_ = false;
    keys_.push_back(BiosKeyFor(TerminalKey{TerminalKeyKind::Character, kEscape}));
  }
  keys_.push_back(BiosKey{kUnmappableCharacter, 0});
}

void KeyDecoder::key(TerminalKey key) {
  if (!pending_.empty()) {  // a key breaks a character begun
    pending_.clear();
    state_ = std::mbstate_t{};
    notACharacter();
  }
  if (escape_ && key.modifier == KeyModifier::None) key.modifier = KeyModifier::Alt;
  escape_ = false;
  keys_.push_back(BiosKeyFor(key));
}

void KeyDecoder::endOfInput() {
  if (!escape_) return;
  escape_ = false;
  keys_.push_back(BiosKeyFor(TerminalKey{TerminalKeyKind::Character, kEscape}));
}

}  // namespace zuvuza
