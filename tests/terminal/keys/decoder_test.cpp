/*
 * Checks how raw terminal bytes become BIOS keys, by feeding a KeyDecoder one byte at a time and
 * comparing the keys it gathers with a table. Bytes go in through byte(), and a sequence still
 * open at the end is settled by timeOut() or endOfInput(), so a test must call one of them or send
 * the rest before it compares the keys. The decoder reads UTF-8 or, when made with false, the
 * codeset of the current LC_CTYPE locale. That locale belongs to the whole process, so the tests
 * that change it put the former one back.
 */
#include "terminal/keys/decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zuvuza {
namespace {

// Expected both for bytes that form no character and for a character the code page lacks; the
// cases tell the two apart by how many of these keys they list.
constexpr BiosKey kQuestion{'?', 0};

// A new decoder for each call, so no open sequence carries over between cases. The cast keeps
// bytes above 7Fh from turning negative where char is signed, and endOfInput() settles a sequence
// the bytes left unfinished.
std::vector<BiosKey> Decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  for (char c : bytes) decoder.byte(static_cast<std::uint8_t>(c));
  decoder.endOfInput();
  return {decoder.keys().begin(), decoder.keys().end()};
}

// The expected key goes through BiosKeyFor as well, so these tests hold the decoding to account
// and leave the codes themselves to the table's own test.
BiosKey Char(char32_t c, KeyModifier modifier = KeyModifier::None) {
  return BiosKeyFor(TerminalKey{TerminalKeyKind::Character, c, 0, modifier});
}

TEST(KeyDecoder, Utf8CharactersAndBytesThatAreNone) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<BiosKey> keys;
  };
  // Broken input gives one '?' for the part that could still have begun a character, then reading
  // starts again at the byte that broke it. E2 95 x is thus '?' and x, but ED A0 80 is three: A0
  // may not follow ED, and A0 and 80 can begin nothing. A valid character outside the code page is
  // a single '?', whatever its length. The literals split before a letter such as A because a hex
  // escape would otherwise take it as a further digit.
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
      {"overlong in three bytes", "\xE0\x80\x80", {kQuestion, kQuestion, kQuestion}},
      {"overlong in four bytes", "\xF0\x80\x80\x80", {kQuestion, kQuestion, kQuestion, kQuestion}},
      {"a lead past F4", "\xF5\x80\x80\x80", {kQuestion, kQuestion, kQuestion, kQuestion}},
      {"a lead C1", "\xC1\xBF", {kQuestion, kQuestion}},
      // The first and last code points of each length and around the
      // surrogates: one character each (none of them in the code page).
      {"U+0080", "\xC2\x80", {kQuestion}},
      {"U+00A0, the no-break space", "\xC2\xA0", {BiosKey{0xFF, 0}}},
      {"U+07FF", "\xDF\xBF", {kQuestion}},
      {"U+0800", "\xE0\xA0\x80", {kQuestion}},
      {"U+D7FF", "\xED\x9F\xBF", {kQuestion}},
      {"U+E000", "\xEE\x80\x80", {kQuestion}},
      {"U+FFFF", "\xEF\xBF\xBF", {kQuestion}},
      {"U+10000", "\xF0\x90\x80\x80", {kQuestion}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {kQuestion}},
      {"Esc alone", "\x1B", {Char(0x1B)}},
      {"Alt+x", "\x1Bx", {Char('x', KeyModifier::Alt)}},
      {"Alt+Esc", "\x1B\x1B", {Char(0x1B, KeyModifier::Alt)}},
      {"Esc then a byte that is none", "\x1B\xFF", {Char(0x1B), kQuestion}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoder, ACharacterBegunStaysOpenUntilTheWaitForItEnds) {
  KeyDecoder decoder;
  decoder.byte(0xC3);
  EXPECT_TRUE(decoder.waiting());
  EXPECT_TRUE(decoder.keys().empty());
  decoder.byte(0xA9);
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            std::vector<BiosKey>{Char(U'\u00E9')});
  // Nothing more comes, or the input ends: the character begun is '?'.
  for (bool timeOut : {true, false}) {
    // E9 opens a three-byte UTF-8 sequence, so it alone is neither a character nor yet an error
    // until one of the two calls ends the wait.
    KeyDecoder alone;
    alone.byte(0xE9);
    if (timeOut) {
      alone.timeOut();
    } else {
      alone.endOfInput();
    }
    EXPECT_FALSE(alone.waiting());
    EXPECT_EQ(std::vector<BiosKey>(alone.keys().begin(), alone.keys().end()),
              std::vector<BiosKey>{kQuestion});
  }
}

// A cursor or function key's sequence in raw bytes is one key, not an Alt
// key and the rest.
TEST(KeyDecoder, KeySequencesAreOneKeyEach) {
  struct Case {
    std::string bytes;
    TerminalKey key;
  };
  // Cursor keys come with either [ or O after the Esc, and both must give the same key. In the
  // function keys the third value is the key's number: Esc [15~ is F5.
  const Case cases[] = {
      {"\x1b[A", {TerminalKeyKind::Up}},
      {"\x1bOB", {TerminalKeyKind::Down}},
      {"\x1b[D", {TerminalKeyKind::Left}},
      {"\x1bOC", {TerminalKeyKind::Right}},
      {"\x1b[6~", {TerminalKeyKind::PageDown}},
      {"\x1bOP", {TerminalKeyKind::Function, 0, 1}},
      {"\x1b[15~", {TerminalKeyKind::Function, 0, 5}},
  };
  for (const Case& c : cases) {
    // The leading Esc is left out of the message, so that a failure does not send a live key
    // sequence to the terminal.
    EXPECT_EQ(Decode(c.bytes), std::vector<BiosKey>{BiosKeyFor(c.key)}) << c.bytes.substr(1);
  }
}

TEST(KeyDecoder, AnotherCodesetThroughTheLocale) {
  // The C locale's codeset is ASCII: a byte above 7Fh is no character there.
  std::string old = std::setlocale(LC_CTYPE, nullptr);
  // The former name was copied into a string first, because a later setlocale call may overwrite
  // the text its pointer refers to.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(Decode("a\xE9"
                   "b",
                   false),
            (std::vector<BiosKey>{Char('a'), kQuestion, Char('b')}));
  std::setlocale(LC_CTYPE, old.c_str());
}

// A locale whose codeset is multibyte but not UTF-8: EUC-JP, as the system
// has it or made with localedef in a folder of the test's own (LOCPATH).
// Its name, or empty with `why` set when it cannot be had.
class EucJpLocale {
 public:
  // What the destructor needs, LOCPATH and the locale's name, is saved before anything changes,
  // since the constructor can return at several points.
  EucJpLocale() {
    const char* previous = std::getenv("LOCPATH");
    if (previous != nullptr) savedPath_ = previous;
    hadPath_ = previous != nullptr;
    old_ = std::setlocale(LC_CTYPE, nullptr);
    // Systems spell the codeset differently, so each name is tried before a locale is built.
    for (const char* name : {"ja_JP.EUC-JP", "ja_JP.eucJP", "ja_JP.eucjp"}) {
      if (std::setlocale(LC_CTYPE, name) != nullptr) {
        name_ = name;
        return;
      }
    }
    // mkdtemp writes the folder's real name over the X's, so it needs a buffer of its own that it
    // may change.
    std::string pattern = std::filesystem::temp_directory_path() / "zuvuza-locale-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      why_ = "no folder for the locale";
      return;
    }
    // Set only once the folder exists; the destructor removes a folder only when this is not
    // empty.
    folder_ = pattern;
    std::string command =
        "localedef -i ja_JP -f EUC-JP '" + folder_ + "/ja_JP.EUC-JP' >/dev/null 2>&1";
    // The status serves the message alone. Whether the locale was made is judged by setlocale
    // accepting it.
    int made = std::system(command.c_str());
    // Must come before the setlocale call below, which finds the new locale through LOCPATH.
    setenv("LOCPATH", folder_.c_str(), 1);
    if (std::setlocale(LC_CTYPE, "ja_JP.EUC-JP") != nullptr) {
      name_ = "ja_JP.EUC-JP";
      return;
    }
    why_ = "no EUC-JP locale, and localedef could not make one (status " + std::to_string(made) +
           "; Debian: locales)";
  }
  ~EucJpLocale() {
    std::setlocale(LC_CTYPE, old_.c_str());
    if (hadPath_) {
      setenv("LOCPATH", savedPath_.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // A copy would restore the locale and remove the folder a second time, while the other object
  // still relied on them.
  EucJpLocale(const EucJpLocale&) = delete;
  EucJpLocale& operator=(const EucJpLocale&) = delete;

  bool made() const { return !name_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::string old_, name_, why_, folder_, savedPath_;
  // Tells a LOCPATH that was not set from one set to an empty string, which savedPath_ alone
  // cannot.
  bool hadPath_ = false;
};

TEST(KeyDecoder, AMultibyteCodesetThatIsNotUtf8) {
  // Must outlive the decoders below, which read the codeset of the locale it sets.
  EucJpLocale locale;
  if (!locale.made()) {
    const char* ci = std::getenv("CI");
    // On the CI machine a missing locale is a failure, so that the test cannot drop out unnoticed;
    // elsewhere it is only skipped.
    if (ci != nullptr && std::string(ci) == "true") FAIL() << locale.why();
    GTEST_SKIP() << locale.why();
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<BiosKey> keys;
  };
  // A1 DE is a pair, while 8F announces a character of three bytes, so 8F AB B1 is one key. As in
  // UTF-8, the byte that breaks a sequence is read afresh: C3 then Esc gives '?' and a whole Esc.
  const Case cases[] = {
      {"two bytes", "a\xA1\xDE", {Char('a'), Char(U'\u00B1')}},                     // ±
      {"three bytes", "\xA1\xDE\x8F\xAB\xB1", {Char(U'\u00B1'), Char(U'\u00E9')}},  // ± é
      {"a sequence broken by a letter",
       "\xC3"
       "A",
       {kQuestion, Char('A')}},
      {"a sequence broken by an Esc", "\xC3\x1B", {kQuestion, Char(0x1B)}},
      {"a byte that begins none",
       "\xFF"
       "b",
       {kQuestion, Char('b')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, false), c.keys) << c.name;
  }
  // A character begun stays open while it is waited for.
  KeyDecoder decoder(false);
  decoder.byte(0xA1);
  EXPECT_TRUE(decoder.waiting());
  EXPECT_TRUE(decoder.keys().empty());
  decoder.byte(0xDE);
  EXPECT_EQ(std::vector<BiosKey>(decoder.keys().begin(), decoder.keys().end()),
            std::vector<BiosKey>{Char(U'\u00B1')});
}

}  // namespace
}  // namespace zuvuza
