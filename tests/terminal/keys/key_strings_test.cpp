/*
 * Checks the two steps that turn a terminfo description into key strings: CapabilityKey maps a
 * capability's name to a PC key, and DescriptionKeyStrings lists the byte strings of the
 * description in cur_term. For each terminal a Description object loads the system's entry, the
 * strings are read from it and compared with the table, and then each string is fed to a
 * KeyDecoder that was given the whole list. cur_term and the environment are shared by the whole
 * process, so a test that changes them restores them before it ends.
 */
#include "terminal/keys/key_strings.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/keys/decoder.h"

namespace zuvuza {
namespace {

using K = TerminalKeyKind;
using M = KeyModifier;

// A key as text, so that a failure shows which key came instead.
std::string Describe(const std::optional<TerminalKey>& key) {
  if (!key) return "no PC key";
  // Indexed by the value of the enum, so the names must stay in the order of TerminalKeyKind, and
  // those below in the order of KeyModifier. A new kind needs its name here, or the index runs
  // past the end.
  static const char* const kKinds[] = {"Character", "F",           "Up",           "Down",
                                       "Left",      "Right",       "Home",         "End",
                                       "PageUp",    "PageDown",    "Insert",       "Delete",
                                       "Backspace", "KeypadEnter", "KeypadCentre", "BackTab"};
  static const char* const kModifiers[] = {"", "Shift+", "Ctrl+", "Alt+"};
  std::string text = kModifiers[static_cast<int>(key->modifier)];
  text += kKinds[static_cast<int>(key->kind)];
  // The number and the character are shown only for the kinds that use them: F15 for a function
  // key, "Character 97" for the letter a, "Ctrl+Up" for a cursor key.
  if (key->kind == K::Function) text += std::to_string(key->number);
  if (key->kind == K::Character) text += " " + std::to_string(key->character);
  return text;
}

std::optional<TerminalKey> Key(K kind, M modifier = M::None) {
  return TerminalKey{kind, 0, 0, modifier};
}
// The number runs on past 12 instead of carrying a modifier: xterm's Esc [1;2R, which is Shift+F3,
// is expected as F15, that is 12 + 3.
std::optional<TerminalKey> Fn(int number) {
  return TerminalKey{K::Function, 0, number};
}

struct NameCase {
  const char* name;
  std::optional<TerminalKey> key;
};

TEST(CapabilityKey, NamesTheKeysAsNcursesCodesDo) {
  // In the extended names the digit less one is a set of bits: 1 Shift, 2 Alt, 4 Ctrl. A key keeps
  // one modifier, Ctrl before Alt before Shift: kRIT7 has 6, Alt and Ctrl, and becomes Ctrl+Right;
  // kHOM4 has 3, Shift and Alt, and becomes Alt+Home. Digits outside 2 to 8 name no key. Function
  // keys count from 1 to 63, written without a leading zero.
  const NameCase cases[] = {
      {"kcuu1", Key(K::Up)},
      {"kcud1", Key(K::Down)},
      {"kcub1", Key(K::Left)},
      {"kcuf1", Key(K::Right)},
      {"khome", Key(K::Home)},
      {"ka1", Key(K::Home)},
      {"kfnd", Key(K::Home)},
      {"kend", Key(K::End)},
      {"kc1", Key(K::End)},
      {"kslt", Key(K::End)},
      {"kpp", Key(K::PageUp)},
      {"ka3", Key(K::PageUp)},
      {"knp", Key(K::PageDown)},
      {"kc3", Key(K::PageDown)},
      {"kich1", Key(K::Insert)},
      {"kdch1", Key(K::Delete)},
      {"kbs", Key(K::Backspace)},
      {"kent", Key(K::KeypadEnter)},
      {"kb2", Key(K::KeypadCentre)},
      {"kcbt", Key(K::BackTab)},
      {"kf1", Fn(1)},
      {"kf12", Fn(12)},
      {"kf13", Fn(13)},
      {"kf63", Fn(63)},
      {"kri", Key(K::Up, M::Shift)},
      {"kind", Key(K::Down, M::Shift)},
      // The extended names: bare with Shift, and the digit's modifier.
      {"kUP", Key(K::Up, M::Shift)},
      {"kDN", Key(K::Down, M::Shift)},
      {"kLFT", Key(K::Left, M::Shift)},
      {"kRIT", Key(K::Right, M::Shift)},
      {"kHOM", Key(K::Home, M::Shift)},
      {"kEND", Key(K::End, M::Shift)},
      {"kPRV", Key(K::PageUp, M::Shift)},
      {"kNXT", Key(K::PageDown, M::Shift)},
      {"kIC", Key(K::Insert, M::Shift)},
      {"kDC", Key(K::Delete, M::Shift)},
      {"kDC2", Key(K::Delete, M::Shift)},
      {"kLFT3", Key(K::Left, M::Alt)},
      {"kHOM4", Key(K::Home, M::Alt)},
      {"kUP5", Key(K::Up, M::Ctrl)},
      {"kNXT6", Key(K::PageDown, M::Ctrl)},
      {"kRIT7", Key(K::Right, M::Ctrl)},
      {"kEND8", Key(K::End, M::Ctrl)},
      // Keys of no PC key, and names of no key.
      {"kf0", std::nullopt},
      {"kf64", std::nullopt},
      {"kf01", std::nullopt},
      {"kf", std::nullopt},
      {"khlp", std::nullopt},
      {"kund", std::nullopt},
      {"kmous", std::nullopt},
      {"kUP9", std::nullopt},
      {"kUP1", std::nullopt},
      {"kBEG5", std::nullopt},
      {"kpADD", std::nullopt},
      {"k", std::nullopt},
      {"cup", std::nullopt},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(Describe(CapabilityKey(c.name)), Describe(c.key)) << c.name;
  }
}

// A description of the system's database set up as cur_term, by TERM and
// TERMINFO set to the folder that holds it; the environment and the
// description before are put back after.
class Description {
 public:
  explicit Description(const std::string& name) {
    for (const char* variable : {"TERM", "TERMINFO", "TERMINFO_DIRS"}) {
      const char* value = std::getenv(variable);
      // The value is copied, since the setenv calls below may make getenv's pointer invalid. The
      // flag keeps a variable that was not set apart from an empty one.
      saved_.push_back({variable, value != nullptr, value != nullptr ? value : ""});
    }
    previous_ = cur_term;
    for (const char* folder :
         {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"}) {
      // The database files an entry under its first letter, as in x/xterm. The first folder that
      // has the file decides: the loop ends there even if setupterm then fails.
      std::string path = std::string(folder) + "/" + name[0] + "/" + name;
      if (!std::filesystem::exists(path)) continue;
      setenv("TERM", name.c_str(), 1);
      setenv("TERMINFO", folder, 1);
      // With this one left set, the search could go on to folders other than the one chosen.
      unsetenv("TERMINFO_DIRS");
      int fd = open("/dev/null", O_WRONLY);
      // With somewhere to put the error, setupterm returns it; given a null pointer it would print
      // a message and end the whole test program.
      int error = 0;
      // A new description, cur_term's former one kept for the end.
      if (setupterm(name.c_str(), fd, &error) == OK) set_ = true;
      if (fd >= 0) close(fd);
      break;
    }
  }
  ~Description() {
    // Only a description loaded here is freed. If none was, cur_term is not this object's to
    // delete.
    if (set_) del_curterm(cur_term);
    set_curterm(previous_);
    for (const Saved& s : saved_) {
      if (s.had) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  // Two copies would each free the same description and restore the environment twice.
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  bool set() const { return set_; }

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
  TERMINAL* previous_ = nullptr;
  bool set_ = false;
};

// An empty key means that the string is kept but stands for no PC key, like the Help key of vt220.
// A string that must not be listed at all goes into absent instead.
struct Entry {
  const char* bytes;
  std::optional<TerminalKey> key;
};

struct DescriptionCase {
  const char* term;
  bool required;  // the tests need it; the others are skipped where missing
  std::vector<Entry> entries;
  std::vector<const char*> absent;  // strings that are not kept
};

// GoogleTest finds this by its name and prints the terminal's name for the parameter, in place of
// a dump of the object's bytes.
void PrintTo(const DescriptionCase& c, std::ostream* out) {
  *out << c.term;
}

class RealDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(RealDescription, GivesItsKeyStringsEachReadWholeAsOneKey) {
  const DescriptionCase& c = GetParam();
  Description description(c.term);
  if (!description.set()) {
    if (c.required) FAIL() << "no description for " << c.term;
    GTEST_SKIP() << "the system has no description for " << c.term;
  }
  std::vector<KeyString> strings = DescriptionKeyStrings();
  ASSERT_FALSE(strings.empty());
  for (const KeyString& s : strings) {
    // Keys of a single byte, such as 7Fh or 08h for Backspace, must not be listed. The length is
    // asserted first, so that the look at the first byte below never meets an empty string.
    ASSERT_GE(s.bytes.size(), 2u);
    EXPECT_EQ(s.bytes[0], '\x1B');
  }
  // The same bytes may be listed under more than one capability, so an entry with a PC key is
  // preferred and one without is the second choice. The pointer stays good as long as strings is
  // not changed.
  auto find = [&strings](const std::string& bytes) -> const KeyString* {
    for (const KeyString& s : strings) {
      if (s.bytes == bytes && s.key) return &s;
    }
    for (const KeyString& s : strings) {
      if (s.bytes == bytes) return &s;
    }
    return nullptr;
  };
  for (const Entry& e : c.entries) {
    const KeyString* found = find(e.bytes);
    ASSERT_NE(found, nullptr) << c.term << ": " << e.bytes + 1;
    EXPECT_EQ(Describe(found->key), Describe(e.key)) << c.term << ": " << e.bytes + 1;
  }
  for (const char* bytes : c.absent) EXPECT_EQ(find(bytes), nullptr) << bytes + 1;

  // Each of them, alone between two waits, is one key and leaves nothing.
  for (const KeyString& s : strings) {
    // The decoder gets all the strings, so one that is also the start of a longer one can leave it
    // waiting; the time-out then has to settle it as a whole key. Nothing may be left in unread().
    KeyDecoder decoder(true, strings);
    for (char b : s.bytes) decoder.byte(static_cast<std::uint8_t>(b));
    if (decoder.waiting()) decoder.timeOut();
    EXPECT_EQ(decoder.keys().size(), 1u) << c.term << ": " << s.bytes.substr(1);
    EXPECT_EQ(decoder.unread(), "") << c.term << ": " << s.bytes.substr(1);
    EXPECT_FALSE(decoder.waiting());
    // A string of no PC key must still yield exactly one key, though which one is not checked. The
    // test for empty guards front(), as the size check above does not stop the loop.
    if (s.key && !decoder.keys().empty()) {
      EXPECT_EQ(decoder.keys().front(), BiosKeyFor(*s.key)) << c.term << ": " << s.bytes.substr(1);
    }
  }
}

// Only xterm must be present, the others are skipped where the system lacks them. The same bytes
// need not mean the same on each: Esc [G is the keypad's centre on linux. The strings Esc [M and
// Esc [<, which begin mouse reports, must stay out of the list, or the decoder would take the
// start of a report for a key.
INSTANTIATE_TEST_SUITE_P(
    Terminals, RealDescription,
    testing::Values(DescriptionCase{"xterm",
                                    true,
                                    {{"\x1BOA", Key(K::Up)},
                                     {"\x1B[1;5A", Key(K::Up, M::Ctrl)},
                                     {"\x1B[1;2A", Key(K::Up, M::Shift)},
                                     {"\x1B[1;2R", Fn(15)},
                                     {"\x1B[3;2~", Key(K::Delete, M::Shift)},
                                     {"\x1B[3;5~", Key(K::Delete, M::Ctrl)},
                                     {"\x1BOP", Fn(1)},
                                     {"\x1B[17~", Fn(6)},
                                     {"\x1B[Z", Key(K::BackTab)}},
                                    {"\x1B[<", "\x7F"}},
                    DescriptionCase{"xterm-256color",
                                    false,
                                    {{"\x1B[1;5A", Key(K::Up, M::Ctrl)}, {"\x1B[1;2R", Fn(15)}},
                                    {"\x1B[<"}},
                    DescriptionCase{"linux",
                                    false,
                                    {{"\x1B[[A", Fn(1)},
                                     {"\x1B[[E", Fn(5)},
                                     {"\x1B[A", Key(K::Up)},
                                     {"\x1B[G", Key(K::KeypadCentre)},
                                     {"\x1B\t", Key(K::BackTab)},
                                     {"\x1B[25~", Fn(13)}},
                                    {"\x1B[M"}},
                    DescriptionCase{"vt220",
                                    false,
                                    {{"\x1B[A", Key(K::Up)},
                                     {"\x1B[1~", Key(K::Home)},
                                     {"\x1B[17~", Fn(6)},
                                     {"\x1B[25~", Fn(13)},
                                     {"\x1B[28~", std::nullopt}},  // Help
                                    {"\x08"}},
                    DescriptionCase{
                        "screen", false, {{"\x1BOA", Key(K::Up)}, {"\x1BOP", Fn(1)}}, {"\x1B[M"}},
                    DescriptionCase{"tmux-256color",
                                    false,
                                    {{"\x1B[1;5A", Key(K::Up, M::Ctrl)},
                                     {"\x1B[3;5~", Key(K::Delete, M::Ctrl)}},
                                    {"\x1B[M"}}),
    [](const testing::TestParamInfo<DescriptionCase>& info) {
      // GoogleTest takes only letters, digits and underscores here, so xterm-256color becomes
      // xterm_256color. The cast is needed because isalnum is undefined for a negative char.
      std::string name;
      for (const char* p = info.param.term; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(DescriptionKeyStrings, NoneWithoutADescription) {
  // set_curterm hands back the description it replaces, which is put back below so that later
  // tests find it unchanged.
  TERMINAL* previous = set_curterm(nullptr);
  EXPECT_TRUE(DescriptionKeyStrings().empty());
  set_curterm(previous);
}

}  // namespace
}  // namespace zuvuza
