#include "terminal/keys/key_strings.h"

#include <curses.h>
#include <term.h>

#include <array>
#include <charconv>

namespace zuvuza {
namespace {

using K = TerminalKeyKind;
using M = KeyModifier;

constexpr char kEscape = '\x1B';

TerminalKey Key(K kind, M modifier = M::None) {
  return TerminalKey{kind, 0, 0, modifier};
}

// The keys whose modified forms the descriptions name by the xterm
// convention: kLFT Shift+Left, kLFT5 Ctrl+Left.
struct ModifiedFamily {
  std::string_view name;
  K kind;
};
constexpr ModifiedFamily kModifiedFamilies[] = {
    {"UP", K::Up},   {"DN", K::Down},    {"LFT", K::Left},     {"RIT", K::Right}, {"HOM", K::Home},
    {"END", K::End}, {"PRV", K::PageUp}, {"NXT", K::PageDown}, {"IC", K::Insert}, {"DC", K::Delete},
};

// The keys ncurses' own codes stand for, by their capability names.
struct NamedKey {
  std::string_view name;
  TerminalKey key;
};
const NamedKey kNamedKeys[] = {
    {"kcuu1", Key(K::Up)},         {"kcud1", Key(K::Down)},
    {"kcub1", Key(K::Left)},       {"kcuf1", Key(K::Right)},
    {"khome", Key(K::Home)},       {"ka1", Key(K::Home)},
    {"kfnd", Key(K::Home)},        {"kend", Key(K::End)},
    {"kc1", Key(K::End)},          {"kslt", Key(K::End)},
    {"kpp", Key(K::PageUp)},       {"ka3", Key(K::PageUp)},
    {"knp", Key(K::PageDown)},     {"kc3", Key(K::PageDown)},
    {"kich1", Key(K::Insert)},     {"kdch1", Key(K::Delete)},
    {"kbs", Key(K::Backspace)},    {"kent", Key(K::KeypadEnter)},
    {"kb2", Key(K::KeypadCentre)}, {"kcbt", Key(K::BackTab)},
    {"kri", Key(K::Up, M::Shift)}, {"kind", Key(K::Down, M::Shift)},
};

// The modifier of the xterm convention's digit: 2 to 8 less one are the
// bits Shift 1, Alt 2, Ctrl 4; the one the table keeps is Ctrl, then Alt,
// then Shift.
M ModifierOfDigit(char digit) {
  int flags = digit - '1';
  if (flags & 4) return M::Ctrl;
  if (flags & 2) return M::Alt;
  return M::Shift;
}

}  // namespace

std::optional<TerminalKey> CapabilityKey(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  if (name.size() < 2 || name[0] != 'k') return std::nullopt;
  if (name[1] == 'f') {
    int number = 0;
    std::string_view digits = name.substr(2);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    bool whole = error == std::errc{} && end == digits.data() + digits.size() && digits[0] != '0';
    if (whole && number >= 1 && number <= 63) return TerminalKey{K::Function, 0, number};
    return std::nullopt;
  }
  std::string_view base = name.substr(1);
  M modifier = M::Shift;  // without a digit: the shifted key
  if (char last = base.back(); last >= '2' && last <= '8') {
    modifier = ModifierOfDigit(last);
    base.remove_suffix(1);
  }
  for (const ModifiedFamily& family : kModifiedFamilies) {
    if (family.name == base) return Key(family.kind, modifier);
  }
  return std::nullopt;
}

std::vector<KeyString> DescriptionKeyStrings() {
  std::vector<KeyString> strings;
  if (cur_term == nullptr) return strings;
  auto add = [&strings](const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
    std::string bytes(value);
    if (bytes.size() < 2 || bytes[0] != kEscape) return;
    strings.push_back(KeyString{std::move(bytes), CapabilityKey(name)});
  };
  for (int i = 0; strnames[i] != nullptr; ++i) {
    std::string_view name = strnames[i];
    if (name.size() > 1 && name[0] == 'k' && name != "kmous") add(strnames[i]);
  }
  // The extended names of the modified keys, bare and with each digit.
  for (const ModifiedFamily& family : kModifiedFamilies) {
    std::string name = "k" + std::string(family.name);
    add(name.c_str());
    for (char digit = '2'; digit <= '8'; ++digit) add((name + digit).c_str());
  }
  return strings;
}

}  // namespace zuvuza
