/*
 * Turns codes read through ncurses into input for the decoder. Codes below KEY_MIN go on as plain
 * bytes, so the decoder still assembles multibyte characters from them; the rest are looked up as
 * keys. The lookup tries the function keys, then the fixed KEY_ constants, and last the name
 * ncurses gives the code. A code that none of these matches is dropped.
 */
#include "terminal/keys/curses_keys.h"

#include <curses.h>

#include <string_view>

namespace zuvuza {

// The keys ncurses names with a code of its own, then those the
// description defines.
std::optional<TerminalKey> CursesKey(int code) {
  using K = TerminalKeyKind;
  using M = KeyModifier;
  auto key = [](K kind, M modifier = M::None) { return TerminalKey{kind, 0, 0, modifier}; };
  // The number is kept past 12: KEY_F(13) gives 13, which the decoder's numbering also uses for
  // Shift+F1.
  if (code >= KEY_F(1) && code <= KEY_F(63)) return TerminalKey{K::Function, 0, code - KEY_F0};
  switch (code) {
    case KEY_UP:
      return key(K::Up);
    case KEY_DOWN:
      return key(K::Down);
    case KEY_LEFT:
      return key(K::Left);
    case KEY_RIGHT:
      return key(K::Right);
    // A1, A3, C1 and C3 are the keypad's corners, where a PC has Home, PageUp, End and PageDown.
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return key(K::Home);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return key(K::End);
    case KEY_PPAGE:
    case KEY_A3:
      return key(K::PageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return key(K::PageDown);
    case KEY_IC:
      return key(K::Insert);
    case KEY_DC:
      return key(K::Delete);
    case KEY_BACKSPACE:
      return key(K::Backspace);
    case KEY_ENTER:
      return key(K::KeypadEnter);
    case KEY_B2:
      return key(K::KeypadCentre);
    case KEY_BTAB:
      return key(K::BackTab);
    // ncurses has no constants for Shift+Up and Shift+Down; terminal descriptions commonly give
    // them as the scroll keys.
    case KEY_SR:
      return key(K::Up, M::Shift);
    case KEY_SF:
      return key(K::Down, M::Shift);
    case KEY_SLEFT:
      return key(K::Left, M::Shift);
    case KEY_SRIGHT:
      return key(K::Right, M::Shift);
    case KEY_SHOME:
      return key(K::Home, M::Shift);
    case KEY_SEND:
      return key(K::End, M::Shift);
    case KEY_SPREVIOUS:
      return key(K::PageUp, M::Shift);
    case KEY_SNEXT:
      return key(K::PageDown, M::Shift);
    case KEY_SIC:
      return key(K::Insert, M::Shift);
    case KEY_SDC:
      return key(K::Delete, M::Shift);
    default:
      break;
  }
  // Keys with modifiers that the terminal description names by the xterm
  // convention: kUP5 is Ctrl+Up, kLFT3 Alt+Left, kDC2 Shift+Delete.
  const char* name = keyname(code);
  if (name == nullptr) return std::nullopt;
  std::string_view text(name);
  // Three characters are the least that leave a base between the k and the digit: kUP5 gives UP.
  if (text.size() < 3 || text[0] != 'k') return std::nullopt;
  char digit = text.back();
  if (digit < '2' || digit > '8') return std::nullopt;
  std::string_view base = text.substr(1, text.size() - 2);
  M modifier = M::Shift;    // 2
  // For kUP6 this is 5, Shift and Ctrl together; one modifier is kept, Ctrl before Alt before
  // Shift, so the key is Ctrl+Up.
  int flags = digit - '1';  // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
  if (flags & 4) {
    modifier = M::Ctrl;
  } else if (flags & 2) {
    modifier = M::Alt;
  }
  struct Named {
    std::string_view name;
    K kind;
  };
  static constexpr Named kNamed[] = {
      {"UP", K::Up},     {"DN", K::Down},   {"LFT", K::Left},   {"RIT", K::Right},
      {"HOM", K::Home},  {"END", K::End},   {"PRV", K::PageUp}, {"NXT", K::PageDown},
      {"IC", K::Insert}, {"DC", K::Delete},
  };
  for (const Named& named : kNamed) {
    if (named.name == base) return key(named.kind, modifier);
  }
  return std::nullopt;
}

void DecodeCursesCode(int code, KeyDecoder& decoder) {
  if (code < KEY_MIN) {
    decoder.byte(static_cast<std::uint8_t>(code));
    return;
  }
  std::optional<TerminalKey> key = CursesKey(code);
  if (key) decoder.key(*key);  // else not a key of the PC keyboard (a mouse event)
}

}  // namespace zuvuza
