// The decoder fed what terminals send, byte by byte, with the waits of its
// owner played by the test: after each burst of bytes, a wait that comes up
// empty (timeOut() where waiting()).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "terminal/keys/decoder.h"

namespace zuvuza {
namespace {

using K = TerminalKeyKind;
using M = KeyModifier;

// What bytes that make no usable character come out as: a stray E9h or FFh, a C3h cut short, and
// also the whole four-byte character F0 9F 98 80.
constexpr BiosKey kQuestion{'?', 0};
// Expected for whole sequences that name no key and for sequences cut short: CSI 1; at the wait
// gives one of these, not its bytes as characters.
constexpr BiosKey kNoCode{0x00, 0x00};  // a key without a BIOS code

// Esc and what follows it (a string literal would take a hex digit after
// \x1B into the escape).
std::string E(const std::string& rest) {
  // Calls nest: E(E("[A")) is Esc Esc [ A, the form of Alt with a cursor key.
  return "\x1B" + rest;
}

// Expected keys go through BiosKeyFor, so the tables name a key and the checks compare BIOS codes.
// Two keys that share one code cannot be told apart here.
BiosKey Char(char32_t c, M modifier = M::None) {
  return BiosKeyFor(TerminalKey{K::Character, c, 0, modifier});
}
BiosKey Key(K kind, M modifier = M::None) {
  return BiosKeyFor(TerminalKey{kind, 0, 0, modifier});
}
// The numbers run on past F12 for modified keys: Shift adds 12, Ctrl 24 and Alt 48. So CSI 1;2 P
// is 13, CSI 1;5 S is 4 + 24 = 28, and CSI 24;3 ~ is 12 + 48 = 60.
BiosKey Fn(int number) {
  return BiosKeyFor(TerminalKey{K::Function, 0, number});
}
// What an Esc byte gives when the wait after it comes up empty, or when what follows cannot be
// joined to it as Alt, such as FFh or an answer of the terminal.
const BiosKey kEsc = Char(0x1B);

// Optional because a KeyString may hold no key: the description has the string, but it stands for
// nothing on the PC keyboard.
std::optional<TerminalKey> KeyOf(K kind, M modifier = M::None) {
  return TerminalKey{kind, 0, 0, modifier};
}
std::optional<TerminalKey> FnOf(int number) {
  return TerminalKey{K::Function, 0, number};
}

// Key strings as descriptions have them: a few of xterm's, a few of the
// Linux console's, and strings one of which begins another.
std::vector<KeyString> XtermStrings() {
  // Two entries are there for a conflict. Esc [1;2R has the form of a cursor position report and
  // must still be F15, and Esc [28~ has no key here although the grammar knows it as 15.
  return {{E("OA"), KeyOf(K::Up)},          {E("[1;5A"), KeyOf(K::Up, M::Ctrl)},
          {E("[1;2R"), FnOf(15)},           {E("OP"), FnOf(1)},
          {E("[3~"), KeyOf(K::Delete)},     {E("[1;2P"), FnOf(13)},
          {E("[Z"), KeyOf(K::BackTab)},     {E("[28~"), std::nullopt},
          {E("Ou"), KeyOf(K::KeypadCentre)}};
}
std::vector<KeyString> LinuxStrings() {
  // Esc Tab is Shift+Tab here, while without these strings it reads as Alt+Tab; the table below
  // has a row for both.
  return {{E("[[A"), FnOf(1)},
          {E("[[E"), FnOf(5)},
          {E("[A"), KeyOf(K::Up)},
          {E("[G"), KeyOf(K::KeypadCentre)},
          {E("\t"), KeyOf(K::BackTab)}};
}
std::vector<KeyString> NestedStrings() {
  // Esc z is whole, yet it begins Esc zz and Esc zyw, so the decoder cannot settle on it at once.
  // The entry for a bare Esc must not take over the Esc key: the tests with these strings still
  // expect kEsc for it.
  return {{E("z"), FnOf(1)},      {E("zz"), FnOf(2)}, {E("zyw"), FnOf(3)},
          {E("q"), std::nullopt}, {"x", FnOf(4)},  // no sequence: left out
          {E(""), FnOf(5)}};
}

// Lets a row of the table name its set of strings; None leaves the decoder with its grammar alone.
enum class Strings { None, Xterm, Linux, Nested };

std::vector<KeyString> StringsOf(Strings strings) {
  switch (strings) {
    case Strings::Xterm:
      return XtermStrings();
    case Strings::Linux:
      return LinuxStrings();
    case Strings::Nested:
      return NestedStrings();
    default:
      return {};
  }
}

// What one decoder holds after all the bursts: the keys in order, the bytes read but not yet
// decoded, and the answers it handed over.
struct Fed {
  std::vector<BiosKey> keys;
  std::string unread;
  std::vector<std::string> answers;
};

// Every burst fed byte by byte, each followed by a wait that comes up empty.
Fed Feed(const std::vector<std::string>& bursts, Strings strings, bool utf8 = true) {
  KeyDecoder decoder(utf8, StringsOf(strings));
  Fed fed;
  // The callback gets a view, so a string of its own is made from it to outlive the call.
  decoder.onAnswer([&fed](std::string_view answer) { fed.answers.emplace_back(answer); });
  for (const std::string& burst : bursts) {
    // Plain char may be signed; the cast hands over C3h as 195 and not as a negative number.
    for (char c : burst) decoder.byte(static_cast<std::uint8_t>(c));
    // One wait at most for each burst, and only where the decoder asks for it. It does not decode
    // what is unread: after Esc Esc Esc it makes Alt+Esc and the third Esc stays unread.
    if (decoder.waiting()) decoder.timeOut();
  }
  fed.keys.assign(decoder.keys().begin(), decoder.keys().end());
  fed.unread = decoder.unread();
  return fed;
}

// The sheet's end as its owner reads it: bytes while there is no key, a wait
// at the end of each burst; what is left for the shell after the first key
// is what is unread and what was not read.
struct Ended {
  // Stays empty when the bursts run out without a key, as with a row of key releases.
  std::optional<BiosKey> key;
  std::string left;
};

// Stops at the first key, where Feed reads everything. For Esc and then x in a second burst, the
// wait after the first burst makes Esc, and the x, not yet read, is what is left.
Ended EndSheet(const std::vector<std::string>& bursts, Strings strings) {
  KeyDecoder decoder(true, StringsOf(strings));
  Ended ended;
  for (std::size_t b = 0; b < bursts.size(); ++b) {
    // The index may run past the end of the burst: while the decoder still waits, each further
    // step is a wait that comes up empty instead of a byte.
    for (std::size_t i = 0; i < bursts[b].size() || decoder.waiting(); ++i) {
      if (i < bursts[b].size()) {
        decoder.byte(static_cast<std::uint8_t>(bursts[b][i]));
      } else {
        decoder.timeOut();
      }
      // Looked at after every single byte or wait, so that no byte is read beyond the one that
      // made the key.
      if (decoder.keys().empty()) continue;
      ended.key = decoder.keys().front();
      // The order here is the order of typing: bytes the decoder read but did not use, then the
      // rest of this burst, then the later bursts. For Esc zyx a under the nested strings the key
      // comes at x, "yx" is unread and "a" was not read, which gives "yxa".
      ended.left = decoder.unread();
      if (i < bursts[b].size()) ended.left += bursts[b].substr(i + 1);
      for (std::size_t later = b + 1; later < bursts.size(); ++later) ended.left += bursts[later];
      return ended;
    }
  }
  // No key came, so left stays empty whatever is still unread; rows without keys expect an empty
  // string there.
  return ended;
}

// One row is run both ways, through Feed and through EndSheet, so it has two remainders. For Esc
// [29~ and "ls", Feed makes three keys and leaves nothing unread, while EndSheet stops after the
// first key and leaves "ls".
struct SequenceCase {
  std::string name;
  Strings strings;
  std::vector<std::string> bursts;
  std::vector<BiosKey> keys;
  std::string unread;  // after the last wait
  std::string left;    // for the shell after the first key
};

// GoogleTest prints a parameter through this function where there is one; the name reads better
// than the raw bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name;
}

class Sequences : public testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, AreReadWholeAsTheirKeys) {
  const SequenceCase& c = GetParam();
  Fed fed = Feed(c.bursts, c.strings);
  EXPECT_EQ(fed.keys, c.keys) << c.name;
  EXPECT_EQ(fed.unread, c.unread) << c.name;
  Ended ended = EndSheet(c.bursts, c.strings);
  // The front of an empty list may not be read, so a row without keys is checked for the absence
  // of a first key instead.
  if (c.keys.empty()) {
    EXPECT_FALSE(ended.key.has_value()) << c.name;
  } else {
    // An empty optional compares unequal to any key, so this fails as well when no key came.
    EXPECT_EQ(ended.key, c.keys.front()) << c.name;
  }
  EXPECT_EQ(ended.left, c.left) << c.name;
}

// For input that is used up by a single key, with one wait at most: nothing may remain in either
// reading.
SequenceCase One(std::string name, std::string bytes, BiosKey key,
                 Strings strings = Strings::None) {
  return {std::move(name), strings, {std::move(bytes)}, {key}, "", ""};
}

// An answer of the terminal, then a key: the answer makes none.
SequenceCase Answer(std::string name, std::string bytes, Strings strings = Strings::None) {
  // The q shows both that the answer ended and that it made no key. An answer read on too far
  // would swallow the q, and one taken for a key would come before it and put the q in what is
  // left.
  return {std::move(name), strings, {bytes + "q"}, {Char('q')}, "", ""};
}

// The number after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. Where several
// are held, Ctrl counts before Alt and Alt before Shift: CSI 1;6 C is Ctrl+Right and CSI 1;4 D is
// Alt+Left. A description's string goes before the grammar, but one without a key falls back on
// it: Esc [28~ is still 15, while Esc q, which the grammar has no sequence for, gives a key
// without a code and not Alt+q. Broken input makes its key first and leaves the breaking byte
// unread.
INSTANTIATE_TEST_SUITE_P(
    Keys, Sequences,
    testing::Values(
        // Keys the descriptions may not name, read whole by the grammar.
        SequenceCase{
            "Menu", Strings::None, {E("[29~") + "ls"}, {Fn(16), Char('l'), Char('s')}, "", "ls"},
        One("Menu under xterm's strings", E("[29~"), Fn(16), Strings::Xterm),
        One("F13 of the VT220", E("[25~"), Fn(13)), One("F14", E("[26~"), Fn(14)),
        One("F18 of the VT220, CSI 32 ~", E("[32~"), Fn(18)), One("F20", E("[34~"), Fn(20)),
        One("kitty's F13", E("[57376u"), Fn(13)), One("kitty's Ctrl+F1", E("[57364;5u"), Fn(25)),
        One("kitty's Ctrl+a", E("[97;5u"), Char(0x01)), One("kitty's a", E("[97u"), Char('a')),
        One("kitty's Shift+a", E("[97;2u"), Char('A')),
        One("kitty's Shift+a with its shifted key", E("[97:65;2u"), Char('A')),
        One("kitty's Alt+a", E("[97;3u"), Char('a', M::Alt)),
        One("kitty's Enter", E("[13u"), Char('\r')), One("kitty's Esc", E("[27u"), kEsc),
        One("kitty's Shift+Tab", E("[9;2u"), Key(K::BackTab)),
        One("kitty's Backspace", E("[127u"), Char(0x7F)),
        One("kitty's keypad 0", E("[57399u"), Char('0')),
        One("kitty's keypad Enter", E("[57414u"), Key(K::KeypadEnter)),
        One("kitty's keypad Home", E("[57423u"), Key(K::Home)),
        One("kitty's Ctrl+Up", E("[1;5A"), Key(K::Up, M::Ctrl)),
        SequenceCase{"kitty's key released, a lone Shift",
                     Strings::None,
                     {E("[97;1:3u") + E("[57441u")},
                     {},
                     "",
                     ""},
        One("kitty's Pause", E("[57362u"), kNoCode),
        One("modifyOtherKeys' Ctrl+a", E("[27;5;97~"), Char(0x01)), One("SS3 P", E("OP"), Fn(1)),
        One("SS3 P with the Linux console's strings", E("OP"), Fn(1), Strings::Linux),
        One("SS3 with a modifier", E("O5P"), Fn(25)), One("SS3 1;2 Q", E("O1;2Q"), Fn(14)),
        One("SS3 A", E("OA"), Key(K::Up)), One("SS3 H", E("OH"), Key(K::Home)),
        One("SS3 M", E("OM"), Key(K::KeypadEnter)), One("SS3 E", E("OE"), Key(K::KeypadCentre)),
        One("SS3 j", E("Oj"), Char('*')), One("SS3 o", E("Oo"), Char('/')),
        One("SS3 p", E("Op"), Char('0')), One("SS3 y", E("Oy"), Char('9')),
        One("Linux F1 by its strings", E("[[A"), Fn(1), Strings::Linux),
        One("Linux F5 by the grammar", E("[[E"), Fn(5)),
        One("Linux Shift+Tab by its strings", E("\t"), Key(K::BackTab), Strings::Linux),
        One("Esc Tab without them", E("\t"), Char('\t', M::Alt)), One("CSI A", E("[A"), Key(K::Up)),
        One("CSI 1;5 A", E("[1;5A"), Key(K::Up, M::Ctrl)),
        One("CSI 1;6 C", E("[1;6C"), Key(K::Right, M::Ctrl)),
        One("CSI 1;4 D", E("[1;4D"), Key(K::Left, M::Alt)),
        One("CSI 1;2 B", E("[1;2B"), Key(K::Down, M::Shift)), One("CSI H", E("[H"), Key(K::Home)),
        One("CSI F", E("[F"), Key(K::End)), One("CSI E", E("[E"), Key(K::KeypadCentre)),
        One("CSI G", E("[G"), Key(K::KeypadCentre)), One("CSI Z", E("[Z"), Key(K::BackTab)),
        One("CSI 1 ~", E("[1~"), Key(K::Home)), One("CSI 2 ~", E("[2~"), Key(K::Insert)),
        One("CSI 3;2 ~", E("[3;2~"), Key(K::Delete, M::Shift)),
        One("CSI 4 ~", E("[4~"), Key(K::End)), One("CSI 5;3 ~", E("[5;3~"), Key(K::PageUp, M::Alt)),
        One("CSI 6;5 ~", E("[6;5~"), Key(K::PageDown, M::Ctrl)),
        One("CSI 7 ~", E("[7~"), Key(K::Home)), One("CSI 8 ~", E("[8~"), Key(K::End)),
        One("CSI 11 ~", E("[11~"), Fn(1)), One("CSI 15;5 ~", E("[15;5~"), Fn(29)),
        One("CSI 17 ~", E("[17~"), Fn(6)), One("CSI 21 ~", E("[21~"), Fn(10)),
        One("CSI 23;2 ~", E("[23;2~"), Fn(23)), One("CSI 24;3 ~", E("[24;3~"), Fn(60)),
        One("CSI 1;2 P", E("[1;2P"), Fn(13)), One("CSI 1;5 S", E("[1;5S"), Fn(28)),
        One("Shift+F3 where no description names it", E("[1;2R"), Fn(15)),
        One("Ctrl+F3 where no description names it", E("[1;5R"), Fn(27)),
        One("rxvt's Ctrl+Delete", E("[3^"), Key(K::Delete, M::Ctrl)),
        One("rxvt's Shift+Up", E("[a"), Key(K::Up, M::Shift)),
        One("rxvt's Ctrl+Left", E("Od"), Key(K::Left, M::Ctrl)),
        // The description's strings first.
        One("xterm's kUP5", E("[1;5A"), Key(K::Up, M::Ctrl), Strings::Xterm),
        One("xterm's kf15, not a position report", E("[1;2R"), Fn(15), Strings::Xterm),
        One("a string of no PC key that the grammar knows", E("[28~"), Fn(15), Strings::Xterm),
        One("xterm's keypad 5 as its description names it", E("Ou"), Key(K::KeypadCentre),
            Strings::Xterm),
        One("a string of no PC key", E("q"), kNoCode, Strings::Nested),
        One("a string a longer one begins with, at the wait", E("z"), Fn(1), Strings::Nested),
        One("the longer one", E("zz"), Fn(2), Strings::Nested),
        One("the longest one", E("zyw"), Fn(3), Strings::Nested),
        SequenceCase{"past the longest string read", Strings::Nested, {E("zx")}, {Fn(1)}, "x", "x"},
        SequenceCase{"two bytes past it", Strings::Nested, {E("zyx")}, {Fn(1)}, "yx", "yx"},
        SequenceCase{"two bytes past it, decoded next",
                     Strings::Nested,
                     {E("zyx") + "a"},
                     {Fn(1), Char('y'), Char('x'), Char('a')},
                     "",
                     "yxa"},
        One("a string that is no sequence", "x", Char('x'), Strings::Nested),
        // Esc and Alt.
        One("Alt+x", E("x"), Char('x', M::Alt)),
        One("Alt+e acute", E("\xC3\xA9"), Char(0xE9, M::Alt)),
        SequenceCase{"a lone Esc", Strings::None, {E(""), "x"}, {kEsc, Char('x')}, "", "x"},
        One("a lone Esc under xterm's strings", E(""), kEsc, Strings::Xterm),
        One("Esc Esc", E("\x1B"), Char(0x1B, M::Alt)),
        One("Esc Esc under xterm's strings", E("\x1B"), Char(0x1B, M::Alt), Strings::Xterm),
        One("Esc before Up", E(E("[A")), Key(K::Up, M::Alt)),
        One("Esc before xterm's Up", E(E("OA")), Key(K::Up, M::Alt), Strings::Xterm),
        One("Esc before Ctrl+Up, as it is", E(E("[1;5A")), Key(K::Up, M::Ctrl)),
        One("Esc before F1", E(E("OP")), Fn(49)),
        One("Esc before the Linux console's F1", E(E("[[A")), Fn(49), Strings::Linux),
        SequenceCase{
            "Esc Esc Esc", Strings::None, {E(E(E("")))}, {Char(0x1B, M::Alt)}, E(""), E("")},
        One("Esc [ alone", E("["), Char('[', M::Alt)),
        One("Esc O alone", E("O"), Char('O', M::Alt)),
        One("Esc P alone", E("P"), Char('P', M::Alt)),
        One("Esc ] alone", E("]"), Char(']', M::Alt)),
        SequenceCase{"Esc [ then a key after the wait",
                     Strings::None,
                     {E("["), "x"},
                     {Char('[', M::Alt), Char('x')},
                     "",
                     "x"},
        One("a sequence begun", E("[1;"), kNoCode), One("an SS3 begun", E("O1;"), kNoCode),
        One("a string begun", E("P1$r"), kNoCode),
        SequenceCase{"a sequence broken by Esc",
                     Strings::None,
                     {E("[1") + E("x")},
                     {kNoCode, Char('x', M::Alt)},
                     "",
                     E("x")},
        SequenceCase{"Esc [ broken by a control",
                     Strings::None,
                     {E("[\r")},
                     {Char('[', M::Alt)},
                     "\r",
                     "\r"},
        SequenceCase{"a string broken by Esc",
                     Strings::None,
                     {E("Pab") + E("x")},
                     {kNoCode},
                     E("x"),
                     E("x")},
        // Complete sequences of no key: one key without a code, nothing left.
        SequenceCase{"CSI 99 ~", Strings::None, {E("[99~") + "q"}, {kNoCode, Char('q')}, "", "q"},
        One("CSI 5 x", E("[5x"), kNoCode), One("CSI with an intermediate", E("[1 q"), kNoCode),
        One("a parameter after an intermediate", E("[1$2~"), kNoCode),
        One("SS3 z", E("Oz"), kNoCode), One("CSI [ z", E("[[z"), kNoCode),
        // The terminal's answers.
        Answer("a cursor position report", E("[12;40R")),
        Answer("a position report on the top row", E("[1;40R")),
        Answer("primary device attributes", E("[?64;1;2c")),
        Answer("secondary device attributes", E("[>41;390;0c")),
        Answer("tertiary device attributes", E("P!|00000000") + E("\\")),
        Answer("the version", E("P>|xterm(390)") + E("\\")), Answer("focus in", E("[I")),
        Answer("focus out", E("[O")), Answer("the paste's start", E("[200~")),
        Answer("the paste's end", E("[201~")), Answer("an SGR mouse press", E("[<0;10;5M")),
        Answer("an SGR mouse release", E("[<0;10;5m")), Answer("an X10 mouse report", E("[M !!")),
        Answer("an X10 report of bytes past 7Fh", E("[M\x20\xFF\x80")),
        Answer("a mode report", E("[?2004;2$y")), Answer("an ANSI mode report", E("[4;2$y")),
        Answer("kitty's keyboard flags", E("[?1u")),
        Answer("a colour, ended by BEL", E("]11;rgb:0000/0000/0000\x07")),
        Answer("an OSC ended by ST", E("]10;rgb:ffff/ffff/ffff") + E("\\")),
        Answer("an APC", E("_Gi=1;OK") + E("\\")), Answer("a status report", E("[0n")),
        Answer("a window report", E("[8;50;80t")),
        SequenceCase{"an answer after Esc", Strings::None, {E(E("[?64c"))}, {kEsc}, "", ""},
        // Characters.
        SequenceCase{"E9h alone, at the wait", Strings::None, {"\xE9"}, {kQuestion}, "", ""},
        SequenceCase{"C3h broken by x", Strings::None, {"\xC3x"}, {kQuestion}, "x", "x"},
        SequenceCase{"C3h broken by x, then more",
                     Strings::None,
                     {"\xC3xy"},
                     {kQuestion, Char('x'), Char('y')},
                     "",
                     "xy"},
        SequenceCase{"C3h broken by Esc",
                     Strings::None,
                     {"\xC3" + E("[A")},
                     {kQuestion, Key(K::Up)},
                     "",
                     E("[A")},
        SequenceCase{"FFh",
                     Strings::None,
                     {"\xFF"
                      "a"},
                     {kQuestion, Char('a')},
                     "",
                     "a"},
        SequenceCase{"9Bh in UTF-8",
                     Strings::None,
                     {"\x9B"
                      "A"},
                     {kQuestion, Char('A')},
                     "",
                     "A"},
        SequenceCase{"Esc then FFh", Strings::None, {E("\xFF")}, {kEsc}, "\xFF", "\xFF"},
        SequenceCase{"Esc and a character begun, broken",
                     Strings::None,
                     {E("\xC3") + "x"},
                     {kQuestion},
                     "x",
                     "x"}),
    [](const testing::TestParamInfo<SequenceCase>& info) {
      // GoogleTest takes only letters, digits and underscores in a test name. Replacing the rest
      // can make two names equal, as "Esc [ alone" and "Esc ] alone" both become Esc___alone, so
      // the index is added to keep them apart.
      std::string name;
      for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + "_" + std::to_string(info.index);
    });

TEST(KeyDecoder, WaitsOnlyWhileWhatIsBegunMayGoOn) {
  struct Case {
    std::string bytes;
    bool waiting;
  };
  // The Esc after ]1 may be the first half of the string's end, so it waits. FFh, 80h, C1h and F5h
  // cannot begin a UTF-8 character and are done with at once, unlike C3h and F0h 9Fh.
  const Case cases[] = {
      {E(""), true},   {E("["), true},     {E("[1;5"), true},
      {E("O"), true},  {E("P>|x"), true},  {E("]1") + E(""), true},
      {"\xC3", true},  {"\xF0\x9F", true}, {E("[A"), false},
      {"a", false},    {"\xFF", false},    {"\x80", false},
      {"\xC1", false}, {"\xF5", false},    {E("[?64c"), false},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    for (char b : c.bytes) decoder.byte(static_cast<std::uint8_t>(b));
    // The message leaves out the first byte, mostly an Esc, which would upset the terminal. A case
    // therefore needs at least one byte, since substr(1) throws on an empty string.
    EXPECT_EQ(decoder.waiting(), c.waiting) << c.bytes.substr(1);
    if (!c.waiting) {
      // Input that is finished has made exactly one key, except for the device attributes, which
      // are an answer and make none.
      EXPECT_EQ(decoder.keys().size(), c.bytes == E("[?64c") ? 0u : 1u) << c.bytes.substr(1);
    }
  }
}

// Only a sequence with bytes past its introducer is known to be no key
// typed alone: Esc, Esc [ (Alt+[) and a character begun are not.
TEST(KeyDecoder, ASequenceIsUnderWayOncePastItsIntroducer) {
  struct Case {
    std::string bytes;
    bool underWay;
  };
  // Waiting and being under way differ: Esc [ waits but may be Alt+[, while Esc [2 can only be a
  // sequence. An Esc in front does not hide the sequence behind it, and a finished Esc [24~ is no
  // longer under way.
  const Case cases[] = {
      {E(""), false},          {E("["), false},    {E("O"), false},  {E("P"), false},
      {"\xC3", false},         {E("[2"), true},    {E("[24"), true}, {E("[1;5"), true},
      {E("O5"), true},         {E("P>|x"), true},  {E("[M!"), true}, {E("]1") + E(""), true},
      {E("") + E("[2"), true}, {E("[24~"), false},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    for (char b : c.bytes) decoder.byte(static_cast<std::uint8_t>(b));
    EXPECT_EQ(decoder.sequenceUnderWay(), c.underWay) << c.bytes.substr(1);
  }
}

// Follows one string through every way out: held back for a longer one, settled by the wait, and
// its surplus byte given back.
TEST(KeyDecoder, AStringThatAnotherBeginsWithWaits) {
  KeyDecoder decoder(true, NestedStrings());
  for (char b : E("z")) decoder.byte(static_cast<std::uint8_t>(b));
  EXPECT_TRUE(decoder.waiting());
  EXPECT_TRUE(decoder.keys().empty());
  // Esc zy is no string itself but begins Esc zyw, so the decoder goes on waiting with Esc z as
  // the longest match so far.
  decoder.byte('y');
  EXPECT_TRUE(decoder.waiting());
  // The wait settles on that longest match, F1, and the y read beyond it becomes unread.
  decoder.timeOut();
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            std::vector<BiosKey>{Fn(1)});
  EXPECT_EQ(decoder.unread(), "y");
  // Given back, the unread bytes are gone; decoded, they are keys.
  EXPECT_EQ(decoder.takeUnread(), "y");
  EXPECT_EQ(decoder.unread(), "");
  // Had the y only been copied out, it would be decoded before this x and there would be three
  // keys, not two. The x comes out as a character although the strings list it for F4, as that
  // entry has no Esc.
  decoder.byte('x');
  decoder.decodeUnread();
  EXPECT_EQ(decoder.keys().size(), 2u);
  EXPECT_EQ(decoder.keys().back(), Char('x'));
}

// Shows the two moments at which unread bytes are decoded without being asked for: the next byte
// and the end of input.
TEST(KeyDecoder, UnreadBytesAreDecodedBeforeTheNextByteAndAtTheEnd) {
  KeyDecoder decoder;
  for (char b : std::string("\xC3"
                            "a"))
    decoder.byte(static_cast<std::uint8_t>(b));
  EXPECT_EQ(decoder.unread(), "a");
  // The a left over from the broken character is decoded first, then the b, so the keys keep the
  // order of the bytes.
  decoder.byte('b');
  EXPECT_EQ(decoder.unread(), "");
  decoder.byte(0xC3);
  // The Esc breaks off the character begun with C3h, which becomes a question mark, and is itself
  // unread.
  decoder.byte(0x1B);
  EXPECT_EQ(decoder.unread(), E(""));
  // Two steps in one: the unread Esc is decoded, which begins something new, and that is then
  // ended as the Esc key. A single wait would not go so far.
  decoder.endOfInput();
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(decoder.unread(), "");
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            (std::vector<BiosKey>{kQuestion, Char('a'), Char('b'), kQuestion, kEsc}));
}

TEST(KeyDecoder, TheEndOfInputTakesWhatIsBegunAsTheWaitDoes) {
  // Unlike a wait, the end also decodes what is left over: Esc zy gives F1 and then y, where
  // timeOut() would leave the y unread. In the last case the Esc that broke the string becomes a
  // key of its own.
  const std::pair<std::string, std::vector<BiosKey>> cases[] = {
      {E(""), {kEsc}},
      {E("["), {Char('[', M::Alt)}},
      {E("[1;5"), {kNoCode}},
      {"\xE2\x95", {kQuestion}},
      {E("zy"), {Fn(1), Char('y')}},
      {E("P>|x") + E(""), {kNoCode, kEsc}},
  };
  for (const auto& [bytes, keys] : cases) {
    KeyDecoder decoder(true, NestedStrings());
    for (char b : bytes) decoder.byte(static_cast<std::uint8_t>(b));
    decoder.endOfInput();
    EXPECT_FALSE(decoder.waiting()) << bytes.substr(1);
    EXPECT_EQ(decoder.unread(), "") << bytes.substr(1);
    EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()), keys)
        << bytes.substr(1);
  }
}

TEST(KeyDecoder, AnswersAreHandedOverWhole) {
  std::vector<std::string> answers;
  KeyDecoder decoder;
  decoder.onAnswer([&answers](std::string_view answer) { answers.emplace_back(answer); });
  const std::string da = E("[?64;1;2c"), version = E("P>|xterm(390)") + E("\\");
  // Fed as one run without any wait, so each answer must be ended by its own last byte. The Esc
  // before the focus report is a key and no part of the answer.
  for (char b : da + version + "x" + E(E("[I"))) decoder.byte(static_cast<std::uint8_t>(b));
  EXPECT_EQ(answers, (std::vector<std::string>{da, version, E("[I")}));
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            (std::vector<BiosKey>{Char('x'), kEsc}));
}

// A string that is not ended cannot be gathered without limit: past some length it is closed as a
// key without a code, and the bytes after that are read as characters again.
TEST(KeyDecoder, AStringPastItsLengthEndsAsAKeyAndLeavesNoWait) {
  KeyDecoder decoder;
  // Far more than the decoder gathers, so that characters are sure to follow the cut; a longer
  // limit in the decoder would need a longer string here.
  std::string bytes = E("P") + std::string(100'000, 'a');
  for (char b : bytes) decoder.byte(static_cast<std::uint8_t>(b));
  decoder.endOfInput();
  ASSERT_FALSE(decoder.keys().empty());
  EXPECT_EQ(decoder.keys().front(), kNoCode);
  EXPECT_EQ(decoder.keys().back(), Char('a'));  // the rest read as what it is
  EXPECT_LT(decoder.keys().size(), bytes.size());
}

// In a single-byte codeset 9Bh stands for Esc [, while in UTF-8 the table above expects a question
// mark for it.
TEST(KeyDecoder, The8BitCsiWhereTheCodesetIsNotUtf8) {
  // Copied into a string because the next setlocale call may overwrite what the returned pointer
  // refers to.
  std::string old = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  KeyDecoder decoder(false);
  // The literal is in pieces because a hex escape takes every hex digit after it: an A or a 3
  // written straight after \x9B would become part of the number.
  for (char b : std::string("\x9B"
                            "A"
                            "\x9B"
                            "3;5~"
                            "\x9B"
                            "?64c"
                            "\x9B")) {
    decoder.byte(static_cast<std::uint8_t>(b));
  }
  // The last 9Bh has nothing after it. At the wait it gives a key without a code, not Alt+[ as Esc
  // [ would, since no single key typed with Alt sends it. The ?64c before it is an answer and adds
  // no key.
  decoder.timeOut();
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            (std::vector<BiosKey>{Key(K::Up), Key(K::Delete, M::Ctrl), kNoCode}));
  // The locale belongs to the whole process, so it is put back for the tests that follow. The
  // check above is an EXPECT, which goes on after a failure, so this is still reached.
  std::setlocale(LC_CTYPE, old.c_str());
}

// Seeded random mixes of key sequences, characters, answers and junk, fed
// byte by byte with waits that come up empty at random where the decoder
// waits.
struct Piece {
  // May be as short as one byte, but not empty, because the messages cut off the first.
  std::string bytes;
  std::optional<BiosKey> key;  // nothing for an answer
};

// Each piece must be used up with one wait at most and give exactly one key or one answer under
// xterm's and the nested strings together. Esc z qualifies, as the wait makes it F1; Esc zx does
// not, as it leaves an x unread. Esc q has no code only because the nested strings name it.
std::vector<Piece> KnownPieces() {
  return {
      {E("OA"), Key(K::Up)},
      {E("[1;5A"), Key(K::Up, M::Ctrl)},
      {E("[1;2R"), Fn(15)},
      {E("OP"), Fn(1)},
      {E("[3~"), Key(K::Delete)},
      {E("[29~"), Fn(16)},
      {E("[57376u"), Fn(13)},
      {E("[97;5u"), Char(0x01)},
      {E("[[A"), Fn(1)},
      {E("O5P"), Fn(25)},
      {E("[15;2~"), Fn(17)},
      {E("[Z"), Key(K::BackTab)},
      {E(E("[A")), Key(K::Up, M::Alt)},
      {E("x"), Char('x', M::Alt)},
      {E(""), kEsc},
      {E("\x1B"), Char(0x1B, M::Alt)},
      {E("["), Char('[', M::Alt)},
      {E("[99~"), kNoCode},
      {E("z"), Fn(1)},
      {E("zyw"), Fn(3)},
      {E("q"), kNoCode},
      {"a", Char('a')},
      {"\r", Char('\r')},
      {"\x7F", Char(0x7F)},
      {"\xC3\xA9", Char(0xE9)},
      {"\xE2\x95\x94", Char(0x2554)},
      {"\xF0\x9F\x98\x80", kQuestion},
      {"\xFF", kQuestion},
      {"\xE9", kQuestion},
      {E("[12;40R"), std::nullopt},
      {E("[?64;1;2c"), std::nullopt},
      {E("[>41;390;0c"), std::nullopt},
      {E("P>|xterm(390)") + E("\\"), std::nullopt},
      {E("[I"), std::nullopt},
      {E("[200~"), std::nullopt},
      {E("[<0;10;5M"), std::nullopt},
      {E("]11;rgb:0/0/0\x07"), std::nullopt},
  };
}

// Of the 60 steps of a seed about a quarter are junk, 30 in 100 are pieces run together, and the
// other 45 in 100, some 27 steps, are pieces whose result is checked exactly. Junk and run-on
// pieces are held only to the rules in give.
TEST(KeyDecoder, RandomMixesKeepEveryByteAndReadEachKnownSequenceWhole) {
  const std::vector<Piece> pieces = KnownPieces();
  // xterm's strings, with kf15 among them, so that the position report's
  // form is a key; strings that begin others.
  std::vector<KeyString> strings = XtermStrings();
  for (KeyString& s : NestedStrings()) strings.push_back(std::move(s));
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    // Puts the seed into every failure message below, so that a failing mix can be run again by
    // itself.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Draws 0 to 99, so chance(25) holds for 0 to 24, a quarter of the draws.
    auto chance = [&random](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    KeyDecoder decoder(true, strings);
    std::string fed;  // every byte so far
    std::size_t answers = 0;
    decoder.onAnswer([&answers](std::string_view) { ++answers; });
    // Feeds one byte and checks what must hold after any byte, whatever the input. An ASSERT in a
    // lambda leaves only the lambda, not the test.
    auto give = [&](char b) {
      decoder.byte(static_cast<std::uint8_t>(b));
      fed += b;
      // What is unread is always the last of what was read.
      ASSERT_LE(decoder.unread().size(), fed.size());
      // The size check before this keeps the subtraction from wrapping round, which would make
      // substr throw.
      ASSERT_EQ(fed.substr(fed.size() - decoder.unread().size()), decoder.unread());
      // No input may make more keys than it has bytes. Clearing the keys further down only makes
      // this easier to meet.
      ASSERT_LE(decoder.keys().size(), fed.size());
    };
    // Nothing begun, nothing unread: what comes next starts afresh.
    auto settle = [&]() {
      // One round may not be enough: a wait can leave bytes unread, and decoding those can begin
      // something that waits again. After Esc Esc Esc the first round makes Alt+Esc and takes up
      // the third Esc, and the second round ends it.
      for (int round = 0; decoder.waiting() || !decoder.unread().empty(); ++round) {
        // Makes a decoder that does not come to rest fail here instead of looping for ever.
        ASSERT_LT(round, 100);
        if (decoder.waiting()) decoder.timeOut();
        decoder.decodeUnread();
      }
    };
    for (int n = 0; n < 60; ++n) {
      if (chance(25)) {  // junk, with waits at random
        int length = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < length; ++i) {
          give(static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)));
          // Waits come only where the decoder asks for them, as with its owner, and rarely enough
          // that most sequences begun by chance can go on.
          if (decoder.waiting() && chance(20)) decoder.timeOut();
        }
        continue;
      }
      const Piece& piece =
          pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
      // No result is expected here, because the bytes before may take some of the piece into a
      // sequence of their own.
      if (chance(40)) {  // run on with what came before and after
        for (char b : piece.bytes) give(b);
        continue;
      }
      settle();
      // Counted only after settling, since that may itself make keys or end an answer.
      std::size_t keysBefore = decoder.keys().size(), answersBefore = answers;
      for (char b : piece.bytes) give(b);
      // Needed for pieces that are whole but could go on, such as a lone Esc, Esc [ or Esc z.
      if (decoder.waiting()) decoder.timeOut();
      EXPECT_FALSE(decoder.waiting());
      EXPECT_EQ(decoder.unread(), "") << piece.bytes.substr(1);
      if (piece.key) {
        // An ASSERT, as the last key may not be read from an empty list.
        ASSERT_EQ(decoder.keys().size(), keysBefore + 1) << piece.bytes.substr(1);
        EXPECT_EQ(decoder.keys().back(), *piece.key) << piece.bytes.substr(1);
        EXPECT_EQ(answers, answersBefore);
      } else {
        EXPECT_EQ(decoder.keys().size(), keysBefore) << piece.bytes.substr(1);
        EXPECT_EQ(answers, answersBefore + 1) << piece.bytes.substr(1);
      }
      // The owner may empty the list between keys, and that must not disturb the decoding. The
      // counts are taken afresh for each piece, so they stay right.
      if (chance(30)) decoder.keys().clear();
    }
    // The last step may have been junk or a run-on piece, so something may still be begun or
    // unread; the end of input must clear both in one call.
    decoder.endOfInput();
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(decoder.unread(), "");
  }
}

}  // namespace
}  // namespace zuvuza
