#include "terminal/keys/curses_keys.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/keys/key_strings.h"

namespace zuvuza {
namespace {

using K = TerminalKeyKind;
using M = KeyModifier;

// An ncurses screen for an xterm, on /dev/null: the key codes of the
// modified keys that xterm's description names (kUP5 and the like) are made
// as ncurses reads the description.
class XtermScreen {
 public:
  XtermScreen() {
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    if (out_ != nullptr && in_ != nullptr) screen_ = newterm("xterm", out_, in_);
    if (screen_ != nullptr) {
      set_term(screen_);
      keypad(stdscr, TRUE);  // the key codes are set up with keypad mode
    }
  }
  ~XtermScreen() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
  }
  XtermScreen(const XtermScreen&) = delete;
  XtermScreen& operator=(const XtermScreen&) = delete;

  bool made() const { return screen_ != nullptr; }

  // The code ncurses gives the key whose string the description names
  // `capability`; 0 where it has none.
  static int CodeOf(const char* capability) {
    const char* value = tigetstr(capability);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return 0;
    int code = key_defined(value);
    return code > 0 ? code : 0;
  }

 private:
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

struct CodeCase {
  std::string name;
  int code;                // an ncurses key code, or
  const char* capability;  // the description's name of the key
  std::optional<TerminalKey> key;
};

void PrintTo(const CodeCase& c, std::ostream* out) {
  *out << c.name;
}

CodeCase Code(std::string name, int code, K kind, M modifier = M::None) {
  return {std::move(name), code, nullptr, TerminalKey{kind, 0, 0, modifier}};
}
CodeCase Function(std::string name, int code, int number) {
  return {std::move(name), code, nullptr, TerminalKey{K::Function, 0, number}};
}
CodeCase Named(const char* capability, K kind, M modifier) {
  return {capability, 0, capability, TerminalKey{kind, 0, 0, modifier}};
}

class CursesKeys : public testing::TestWithParam<CodeCase> {
 protected:
  static void SetUpTestSuite() { screen_ = new XtermScreen; }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }
  static XtermScreen* screen_;
};
XtermScreen* CursesKeys::screen_ = nullptr;

TEST_P(CursesKeys, GiveTheKeyOfTheirCode) {
  ASSERT_TRUE(screen_->made()) << "no ncurses screen for TERM=xterm";
  const CodeCase& c = GetParam();
  int code = c.code;
  if (c.capability != nullptr) {
    code = XtermScreen::CodeOf(c.capability);
    ASSERT_NE(code, 0) << "xterm's description has no key " << c.capability;
  }
  std::optional<TerminalKey> got = CursesKey(code);
  ASSERT_EQ(got.has_value(), c.key.has_value()) << c.name;
  if (!got) return;
  EXPECT_EQ(static_cast<int>(got->kind), static_cast<int>(c.key->kind)) << c.name;
  EXPECT_EQ(static_cast<int>(got->modifier), static_cast<int>(c.key->modifier)) << c.name;
  EXPECT_EQ(got->number, c.key->number) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CursesKeys,
    testing::Values(
        // The keys ncurses has codes of its own for.
        Code("Up", KEY_UP, K::Up), Code("Down", KEY_DOWN, K::Down), Code("Left", KEY_LEFT, K::Left),
        Code("Right", KEY_RIGHT, K::Right), Code("Home", KEY_HOME, K::Home),
        Code("End", KEY_END, K::End), Code("PageUp", KEY_PPAGE, K::PageUp),
        Code("PageDown", KEY_NPAGE, K::PageDown), Code("Insert", KEY_IC, K::Insert),
        Code("Delete", KEY_DC, K::Delete), Code("Backspace", KEY_BACKSPACE, K::Backspace),
        Code("keypad Enter", KEY_ENTER, K::KeypadEnter), Code("Shift+Tab", KEY_BTAB, K::BackTab),
        // The keypad with Num Lock off: 7 9 5 1 3.
        Code("keypad 7", KEY_A1, K::Home), Code("keypad 9", KEY_A3, K::PageUp),
        Code("keypad 5", KEY_B2, K::KeypadCentre), Code("keypad 1", KEY_C1, K::End),
        Code("keypad 3", KEY_C3, K::PageDown),
        // The VT220 editing keys: Find and Select stand where Home and End are.
        Code("Find", KEY_FIND, K::Home), Code("Select", KEY_SELECT, K::End),
        // Shifted keys with codes of their own.
        Code("Shift+Up", KEY_SR, K::Up, M::Shift), Code("Shift+Down", KEY_SF, K::Down, M::Shift),
        Code("Shift+Left", KEY_SLEFT, K::Left, M::Shift),
        Code("Shift+Right", KEY_SRIGHT, K::Right, M::Shift),
        Code("Shift+Home", KEY_SHOME, K::Home, M::Shift),
        Code("Shift+End", KEY_SEND, K::End, M::Shift),
        Code("Shift+PageUp", KEY_SPREVIOUS, K::PageUp, M::Shift),
        Code("Shift+PageDown", KEY_SNEXT, K::PageDown, M::Shift),
        Code("Shift+Insert", KEY_SIC, K::Insert, M::Shift),
        Code("Shift+Delete", KEY_SDC, K::Delete, M::Shift),
        // Function keys by number.
        Function("F1", KEY_F(1), 1), Function("F12", KEY_F(12), 12),
        Function("Shift+F1", KEY_F(13), 13), Function("F63", KEY_F(63), 63),
        // Codes that are no key of the PC keyboard.
        CodeCase{"mouse", KEY_MOUSE, nullptr, std::nullopt},
        CodeCase{"resize", KEY_RESIZE, nullptr, std::nullopt},
        CodeCase{"F0", KEY_F0, nullptr, std::nullopt},
        // The modified keys xterm's description names: 3 Alt, 4 Alt+Shift,
        // 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
        Named("kUP3", K::Up, M::Alt), Named("kUP4", K::Up, M::Alt), Named("kUP5", K::Up, M::Ctrl),
        Named("kUP6", K::Up, M::Ctrl), Named("kUP7", K::Up, M::Ctrl),
        Named("kDN5", K::Down, M::Ctrl), Named("kDN3", K::Down, M::Alt),
        Named("kLFT5", K::Left, M::Ctrl), Named("kLFT3", K::Left, M::Alt),
        Named("kRIT5", K::Right, M::Ctrl), Named("kRIT3", K::Right, M::Alt),
        Named("kHOM5", K::Home, M::Ctrl), Named("kHOM3", K::Home, M::Alt),
        Named("kEND5", K::End, M::Ctrl), Named("kEND3", K::End, M::Alt),
        Named("kPRV5", K::PageUp, M::Ctrl), Named("kPRV3", K::PageUp, M::Alt),
        Named("kNXT5", K::PageDown, M::Ctrl), Named("kNXT3", K::PageDown, M::Alt),
        Named("kIC5", K::Insert, M::Ctrl), Named("kIC3", K::Insert, M::Alt),
        Named("kDC5", K::Delete, M::Ctrl), Named("kDC3", K::Delete, M::Alt),
        Named("kDC6", K::Delete, M::Ctrl)),
    [](const testing::TestParamInfo<CodeCase>& info) {
      std::string name;
      for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + "_" + std::to_string(info.index);
    });

// The description's key strings name the keys that ncurses' codes for the
// same strings do.
TEST(CursesKeys, AgreeWithTheKeyStringsOfTheDescription) {
  XtermScreen screen;
  ASSERT_TRUE(screen.made());
  std::vector<KeyString> strings = DescriptionKeyStrings();
  ASSERT_FALSE(strings.empty());
  int compared = 0;
  for (const KeyString& s : strings) {
    int code = key_defined(s.bytes.c_str());
    std::optional<TerminalKey> curses = code > 0 ? CursesKey(code) : std::nullopt;
    if (!curses) continue;  // a key ncurses has no code of the PC keyboard for
    ASSERT_TRUE(s.key.has_value()) << s.bytes.substr(1);
    EXPECT_EQ(BiosKeyFor(*s.key), BiosKeyFor(*curses)) << s.bytes.substr(1);
    EXPECT_EQ(s.key->kind, curses->kind) << s.bytes.substr(1);
    EXPECT_EQ(s.key->modifier, curses->modifier) << s.bytes.substr(1);
    ++compared;
  }
  EXPECT_GT(compared, 100);  // xterm names its 63 function keys and the modified grey keys
}

TEST(CursesKeys, BytesGoToTheDecoderAsTheyAreAndKeysTakeAnEscBeforeThemAsAlt) {
  KeyDecoder decoder;
  for (int code : {int{'a'}, 0xC3, 0xA9, 0x1B, KEY_NPAGE, KEY_MOUSE, KEY_F(1)}) {
    DecodeCursesCode(code, decoder);
  }
  decoder.endOfInput();
  const std::vector<BiosKey> want = {
      BiosKeyFor(TerminalKey{K::Character, 'a'}),
      BiosKeyFor(TerminalKey{K::Character, U'\u00E9'}),
      BiosKeyFor(TerminalKey{K::PageDown, 0, 0, M::Alt}),
      BiosKeyFor(TerminalKey{K::Function, 0, 1}),
  };
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()), want);
}

}  // namespace
}  // namespace zuvuza
