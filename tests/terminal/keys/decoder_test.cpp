#include "terminal/keys/decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace zuvuza {
namespace {

constexpr BiosKey kQuestion{'?', 0};

std::vector<BiosKey> Decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  for (char c : bytes) decoder.byte(static_cast<std::uint8_t>(c));
  decoder.endOfInput();
  return {decoder.keys().begin(), decoder.keys().end()};
}

BiosKey Char(char32_t c, KeyModifier modifier = KeyModifier::None) {
  return BiosKeyFor(TerminalKey{TerminalKeyKind::Character, c, 0, modifier});
}

TEST(KeyDecoder, Utf8CharactersAndBytesThatAreNone) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"ASCII", "a", {Char('a')}},
      {"e acute", "\xC3\xA9", {Char(U'\u00E9')}},
      {"box drawing", "\xE2\x95\x94", {Char(U'\u2554')}},
      {"four bytes", "\xF0\x9F\x98\x80", {Char(U'\U0001F600')}},
      {"FF", "\xFF", {kQuestion}},
      {"FF FE", "\xFF\xFE", {kQuestion, kQuestion}},
      {"a lone continuation", "\x80", {kQuestion}},
      {"a sequence broken by a letter",
       "\xC3"
       "A",
       {kQuestion, Char('A')}},
      {"three bytes broken after two",
       "\xE2\x95"
       "x",
       {kQuestion, Char('x')}},
      {"a sequence broken by a new one", "\xC3\xC3\xA9", {kQuestion, Char(U'\u00E9')}},
      {"overlong", "\xC0\xAF", {kQuestion, kQuestion}},
      {"surrogate", "\xED\xA0\x80", {kQuestion, kQuestion, kQuestion}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {kQuestion, kQuestion, kQuestion, kQuestion}},
      {"Esc alone", "\x1B", {Char(0x1B)}},
      {"Alt+x", "\x1Bx", {Char('x', KeyModifier::Alt)}},
      {"Alt+Esc", "\x1B\x1B", {Char(0x1B, KeyModifier::Alt)}},
      {"Esc then a byte that is none", "\x1B\xFF", {Char(0x1B), kQuestion}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoder, ACharacterBegunStaysOpenAcrossReads) {
  KeyDecoder decoder;
  decoder.byte(0xC3);
  decoder.endOfInput();
  EXPECT_TRUE(decoder.keys().empty());
  decoder.byte(0xA9);
  decoder.endOfInput();
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            std::vector<BiosKey>{Char(U'\u00E9')});
}

TEST(KeyDecoder, DecodedKeysBreakACharacterAndTakeAlt) {
  KeyDecoder decoder;
  decoder.byte(0xC3);
  decoder.key(TerminalKey{TerminalKeyKind::Up});
  decoder.byte(0x1B);
  decoder.key(TerminalKey{TerminalKeyKind::Function, 0, 1});
  decoder.endOfInput();
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            (std::vector<BiosKey>{
                kQuestion, BiosKeyFor(TerminalKey{TerminalKeyKind::Up}),
                BiosKeyFor(TerminalKey{TerminalKeyKind::Function, 0, 1, KeyModifier::Alt})}));
}

TEST(KeyDecoder, AnotherCodesetThroughTheLocale) {
  // The C locale's codeset is ASCII: a byte above 7Fh is no character there.
  std::string old = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(Decode("a\xE9"
                   "b",
                   false),
            (std::vector<BiosKey>{Char('a'), kQuestion, Char('b')}));
  std::setlocale(LC_CTYPE, old.c_str());
}

}  // namespace
}  // namespace zuvuza
