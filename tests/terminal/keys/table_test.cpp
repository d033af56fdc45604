/*
 * Holds BiosKeyFor to a table of expected codes: each case gives a terminal key and the pair of
 * character and scan code that a PC's BIOS would report for it. The helpers build the keys, one
 * parameterised test compares both halves of the pair, and a loop covers the control characters.
 * No decoder or terminal takes part and no state is shared, so the cases can run in any order.
 */
#include "terminal/keys/table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace zuvuza {
namespace {

using K = TerminalKeyKind;
using M = KeyModifier;

// The name appears in the failure message and, with other signs replaced, in the name of the test.
struct KeyCase {
  std::string name;
  TerminalKey key;
  BiosKey bios;
};

// Control keys are characters too: Enter is '\r', Esc is 1Bh, and Ctrl+A may come either as 01h or
// as 'a' with M::Ctrl. Both forms must give the same codes.
TerminalKey Char(char32_t c, M modifier = M::None) {
  return {K::Character, c, 0, modifier};
}
// Leaves the modifier at None, because a number above 12 already implies one. The cases that set
// both spell out the TerminalKey themselves.
TerminalKey Fn(int number) {
  return {K::Function, 0, number, M::None};
}
TerminalKey Key(K kind, M modifier = M::None) {
  return {kind, 0, 0, modifier};
}

// Makes GoogleTest print a case by its name instead of as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheBiosCodes) {
  const KeyCase& c = GetParam();
  BiosKey got = BiosKeyFor(c.key);
  // The halves are compared apart, so that a failure shows whether the character or the scan code
  // is wrong.
  EXPECT_EQ(got.character, c.bios.character) << c.name;
  EXPECT_EQ(got.scanCode, c.bios.scanCode) << c.name;
}

// Function numbers go in twelves: plain, Shift, Ctrl, Ctrl+Shift, Alt. Fn(38) is 36 + 2,
// Ctrl+Shift+F2, and gets the code of Ctrl+F2, 5Eh + 1 = 5Fh. F1 to F10 run from 3Bh to 44h, but
// F11 jumps to 85h, so one sum cannot cover them all. Character 0 means that the scan code alone
// tells the key; scan code 0 goes with characters known only by their code page value, or '?' if
// they have none. Ctrl keeps a letter's low five bits: 61h becomes 01h. Alt+1 to Alt+0 run from
// 78h to 81h.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    testing::Values(
        // Keys with a character of their own.
        KeyCase{"a", Char('a'), {0x61, 0x1E}}, KeyCase{"A", Char('A'), {0x41, 0x1E}},
        KeyCase{"1", Char('1'), {0x31, 0x02}}, KeyCase{"space", Char(' '), {0x20, 0x39}},
        KeyCase{"tilde", Char('~'), {0x7E, 0x29}}, KeyCase{"Enter", Char('\r'), {0x0D, 0x1C}},
        KeyCase{"Esc", Char(0x1B), {0x1B, 0x01}}, KeyCase{"Tab", Char('\t'), {0x09, 0x0F}},
        KeyCase{"Backspace as DEL", Char(0x7F), {0x08, 0x0E}},
        KeyCase{"Backspace as Ctrl+H", Char(0x08), {0x08, 0x0E}},
        KeyCase{"Backspace key", Key(K::Backspace), {0x08, 0x0E}},
        KeyCase{"Ctrl+A", Char(0x01), {0x01, 0x1E}}, KeyCase{"Ctrl+C", Char(0x03), {0x03, 0x2E}},
        KeyCase{"Ctrl+Z", Char(0x1A), {0x1A, 0x2C}}, KeyCase{"Ctrl+@", Char(0x00), {0x00, 0x03}},
        KeyCase{"e acute", Char(U'é'), {0x82, 0}}, KeyCase{"pound", Char(U'£'), {0x9C, 0}},
        KeyCase{"box corner", Char(U'╔'), {0xC9, 0}},
        KeyCase{"euro, not in the code page", Char(U'€'), {'?', 0}},
        KeyCase{"emoji", Char(U'\U0001F600'), {'?', 0}},
        KeyCase{"keypad Enter", Key(K::KeypadEnter), {0x0D, 0xE0}},
        // Function keys.
        KeyCase{"F1", Fn(1), {0, 0x3B}}, KeyCase{"F5", Fn(5), {0, 0x3F}},
        KeyCase{"F10", Fn(10), {0, 0x44}}, KeyCase{"F11", Fn(11), {0, 0x85}},
        KeyCase{"F12", Fn(12), {0, 0x86}}, KeyCase{"Shift+F1", Fn(13), {0, 0x54}},
        KeyCase{"Shift+F12", Fn(24), {0, 0x88}}, KeyCase{"Ctrl+F1", Fn(25), {0, 0x5E}},
        KeyCase{"Ctrl+Shift+F2", Fn(38), {0, 0x5F}}, KeyCase{"Alt+F1", Fn(49), {0, 0x68}},
        KeyCase{"Alt+F12", Fn(60), {0, 0x8C}},
        // The grey keys.
        KeyCase{"Up", Key(K::Up), {0, 0x48}}, KeyCase{"Down", Key(K::Down), {0, 0x50}},
        KeyCase{"Left", Key(K::Left), {0, 0x4B}}, KeyCase{"Right", Key(K::Right), {0, 0x4D}},
        KeyCase{"Home", Key(K::Home), {0, 0x47}}, KeyCase{"End", Key(K::End), {0, 0x4F}},
        KeyCase{"PgUp", Key(K::PageUp), {0, 0x49}}, KeyCase{"PgDn", Key(K::PageDown), {0, 0x51}},
        KeyCase{"Insert", Key(K::Insert), {0, 0x52}}, KeyCase{"Delete", Key(K::Delete), {0, 0x53}},
        KeyCase{"keypad 5", Key(K::KeypadCentre), {0, 0x4C}},
        KeyCase{"Shift+Tab", Key(K::BackTab), {0, 0x0F}},
        KeyCase{"Shift+Left", Key(K::Left, M::Shift), {0, 0x4B}},
        KeyCase{"Ctrl+Right", Key(K::Right, M::Ctrl), {0, 0x74}},
        KeyCase{"Ctrl+Home", Key(K::Home, M::Ctrl), {0, 0x77}},
        KeyCase{"Alt+Up", Key(K::Up, M::Alt), {0, 0x98}},
        KeyCase{"Alt+Delete", Key(K::Delete, M::Alt), {0, 0xA3}},
        // The grey keys with Ctrl, and with Alt, as the enhanced keyboard's
        // BIOS gives them; Shift leaves them as they are.
        KeyCase{"Ctrl+Up", Key(K::Up, M::Ctrl), {0, 0x8D}},
        KeyCase{"Ctrl+Down", Key(K::Down, M::Ctrl), {0, 0x91}},
        KeyCase{"Ctrl+Left", Key(K::Left, M::Ctrl), {0, 0x73}},
        KeyCase{"Ctrl+End", Key(K::End, M::Ctrl), {0, 0x75}},
        KeyCase{"Ctrl+PgUp", Key(K::PageUp, M::Ctrl), {0, 0x84}},
        KeyCase{"Ctrl+PgDn", Key(K::PageDown, M::Ctrl), {0, 0x76}},
        KeyCase{"Ctrl+Insert", Key(K::Insert, M::Ctrl), {0, 0x92}},
        KeyCase{"Ctrl+Delete", Key(K::Delete, M::Ctrl), {0, 0x93}},
        KeyCase{"Ctrl+keypad 5", Key(K::KeypadCentre, M::Ctrl), {0, 0x8F}},
        KeyCase{"Alt+Down", Key(K::Down, M::Alt), {0, 0xA0}},
        KeyCase{"Alt+Left", Key(K::Left, M::Alt), {0, 0x9B}},
        KeyCase{"Alt+Right", Key(K::Right, M::Alt), {0, 0x9D}},
        KeyCase{"Alt+Home", Key(K::Home, M::Alt), {0, 0x97}},
        KeyCase{"Alt+End", Key(K::End, M::Alt), {0, 0x9F}},
        KeyCase{"Alt+PgUp", Key(K::PageUp, M::Alt), {0, 0x99}},
        KeyCase{"Alt+PgDn", Key(K::PageDown, M::Alt), {0, 0xA1}},
        KeyCase{"Alt+Insert", Key(K::Insert, M::Alt), {0, 0xA2}},
        KeyCase{"Shift+PgDn", Key(K::PageDown, M::Shift), {0, 0x51}},
        KeyCase{"Shift+End", Key(K::End, M::Shift), {0, 0x4F}},
        KeyCase{"Shift+Insert", Key(K::Insert, M::Shift), {0, 0x52}},
        // Alt with a character.
        KeyCase{"Alt+x", Char('x', M::Alt), {0, 0x2D}},
        KeyCase{"Alt+X", Char('X', M::Alt), {0, 0x2D}},
        KeyCase{"Alt+1", Char('1', M::Alt), {0, 0x78}},
        KeyCase{"Alt+0", Char('0', M::Alt), {0, 0x81}},
        KeyCase{"Alt+Enter", Char('\r', M::Alt), {0, 0x1C}},
        KeyCase{"Alt+e acute", Char(U'é', M::Alt), {0x82, 0}},
        // Ctrl given apart from the character, as kitty reports it.
        KeyCase{"Ctrl+a", Char('a', M::Ctrl), {0x01, 0x1E}},
        KeyCase{"Ctrl+Z", Char('Z', M::Ctrl), {0x1A, 0x2C}},
        KeyCase{"Ctrl+[", Char('[', M::Ctrl), {0x1B, 0x01}},
        KeyCase{"Ctrl+_", Char('_', M::Ctrl), {0x1F, 0x0C}},
        KeyCase{"Ctrl+Enter", Char('\r', M::Ctrl), {0x0A, 0x1C}},
        KeyCase{"Ctrl+Tab", Char('\t', M::Ctrl), {0, 0x94}},
        KeyCase{"Ctrl+Backspace", Char(0x7F, M::Ctrl), {0x7F, 0x0E}},
        KeyCase{"Ctrl+1, typed as it is", Char('1', M::Ctrl), {0x31, 0x02}},
        KeyCase{"Ctrl+e acute, typed as it is", Char(U'é', M::Ctrl), {0x82, 0}},
        // A modifier given apart from a function key.
        KeyCase{"F1 with Shift", {K::Function, 0, 1, M::Shift}, {0, 0x54}},
        KeyCase{"F12 with Ctrl", {K::Function, 0, 12, M::Ctrl}, {0, 0x8A}},
        KeyCase{"F1 with Alt", {K::Function, 0, 1, M::Alt}, {0, 0x68}},
        KeyCase{"Shift+F1 with Alt, as it is", {K::Function, 0, 13, M::Alt}, {0, 0x54}}),
    [](const testing::TestParamInfo<KeyCase>& info) {
      std::string name;
      for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      // The index keeps the names unique, which GoogleTest demands: "Ctrl+[" and "Ctrl+_" both
      // turn into Ctrl__ once their signs are replaced.
      return name + "_" + std::to_string(info.index);
    });

TEST(KeyTable, EveryControlCharacterKeepsItsCode) {
  // Covers all 32 codes, including those the table above leaves out. 08h must stay 08h here,
  // whereas DEL, 7Fh, lies outside the range and is changed to 08h.
  for (char32_t c = 0; c < 0x20; ++c) {
    EXPECT_EQ(BiosKeyFor(Char(c)).character, c) << "code " << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace zuvuza
