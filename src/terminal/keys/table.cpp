#include "terminal/keys/table.h"

#include <array>
#include <string_view>

#include "terminal/screen/cp437.h"

namespace zuvuza {
namespace {

// The keys of the US layout row by row: the scan code of a row's first key,
// then what its keys type without and with Shift.
struct KeyRow {
  std::uint8_t firstScan;
  std::string_view plain;
  std::string_view shifted;
};
constexpr KeyRow kUsLayout[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

// Scan codes of the keys for the ASCII characters 20h-7Eh.
constexpr std::array<std::uint8_t, 95> PrintableScanCodes() {
  std::array<std::uint8_t, 95> scan{};
  for (const KeyRow& row : kUsLayout) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto code = static_cast<std::uint8_t>(row.firstScan + i);
      scan[static_cast<std::uint8_t>(row.plain[i]) - 0x20] = code;
      scan[static_cast<std::uint8_t>(row.shifted[i]) - 0x20] = code;
    }
  }
  return scan;
}
constexpr std::array<std::uint8_t, 95> kPrintableScan = PrintableScanCodes();

// Scan codes of the control characters 00h-1Fh: Ctrl+@ (Ctrl+2), Ctrl+A to
// Ctrl+Z (Backspace, Tab and Enter for 08h, 09h and 0Dh), Esc, Ctrl+\ ] ^ _.
constexpr std::uint8_t kControlScan[32] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
};

BiosKey Extended(std::uint8_t scan) {
  return BiosKey{0x00, scan};
}

// Scan codes of the navigation keys: plain (and shifted), with Ctrl, with Alt.
struct NavigationScan {
  std::uint8_t plain, ctrl, alt;
};

NavigationScan Navigation(TerminalKeyKind kind) {
  switch (kind) {
    case TerminalKeyKind::Up:
      return {0x48, 0x8D, 0x98};
    case TerminalKeyKind::Down:
      return {0x50, 0x91, 0xA0};
    case TerminalKeyKind::Left:
      return {0x4B, 0x73, 0x9B};
    case TerminalKeyKind::Right:
      return {0x4D, 0x74, 0x9D};
    case TerminalKeyKind::Home:
      return {0x47, 0x77, 0x97};
    case TerminalKeyKind::End:
      return {0x4F, 0x75, 0x9F};
    case TerminalKeyKind::PageUp:
      return {0x49, 0x84, 0x99};
    case TerminalKeyKind::PageDown:
      return {0x51, 0x76, 0xA1};
    case TerminalKeyKind::Insert:
      return {0x52, 0x92, 0xA2};
    case TerminalKeyKind::Delete:
      return {0x53, 0x93, 0xA3};
    default:
      return {0x4C, 0x8F, 0x4C};  // keypad centre
  }
}

// Function keys by the xterm numbering: 1-12 plain, 13-24 Shift, 25-36 Ctrl,
// 37-48 Ctrl+Shift (as Ctrl), 49-60 Alt, 61-63 Alt+Shift (as Alt). Each bank
// has its scan codes for F1-F10 and for F11-F12.
BiosKey FunctionKey(int number) {
  struct Bank {
    std::uint8_t f1, f11;
  };
  constexpr Bank kPlain{0x3B, 0x85}, kShift{0x54, 0x87}, kCtrl{0x5E, 0x89}, kAlt{0x68, 0x8B};
  if (number < 1 || number > 63) return Extended(0);
  int index = (number - 1) % 12;
  int bank = (number - 1) / 12;
  const Bank& b = bank == 0 ? kPlain : bank == 1 ? kShift : bank <= 3 ? kCtrl : kAlt;
  std::uint8_t scan = index < 10 ? static_cast<std::uint8_t>(b.f1 + index)
                                 : static_cast<std::uint8_t>(b.f11 + index - 10);
  return Extended(scan);
}

// F1-F12 with a modifier as their number in that numbering; other numbers
// already say their modifier.
int WithBank(int number, KeyModifier modifier) {
  if (number < 1 || number > 12) return number;
  switch (modifier) {
    case KeyModifier::Shift:
      return number + 12;
    case KeyModifier::Ctrl:
      return number + 24;
    case KeyModifier::Alt:
      return number + 48;
    default:
      return number;
  }
}

BiosKey AltCharacter(char32_t c) {
  if (c >= '1' && c <= '9') return Extended(static_cast<std::uint8_t>(0x78 + (c - '1')));
  switch (c) {
    case '0':
      return Extended(0x81);
    case '-':
      return Extended(0x82);
    case '=':
      return Extended(0x83);
    case '\t':
      return Extended(0xA5);
    case 0x1B:
      return Extended(0x01);
    case 0x08:
    case 0x7F:
      return Extended(0x0E);
    case '\r':
      return Extended(0x1C);
    case ' ':
      return BiosKey{' ', 0x39};
    default:
      break;
  }
  if (c > 0x20 && c < 0x7F) return Extended(kPrintableScan[c - 0x20]);
  return BiosKey{};  // replaced by the plain character below
}

// Ctrl with a character, as a terminal that reports the modifier apart
// gives it (kitty): Ctrl+A to Ctrl+Z and Ctrl+@ [ \\ ] ^ _ as the control
// characters a terminal sends for them; Enter, Tab and Backspace with Ctrl as
// the enhanced keyboard's BIOS gives them. Nothing for the others, which are
// typed as they are.
BiosKey CtrlCharacter(char32_t c) {
  switch (c) {
    case '\r':
      return BiosKey{0x0A, 0x1C};
    case '\t':
      return Extended(0x94);
    case 0x08:
    case 0x7F:
      return BiosKey{0x7F, 0x0E};
    default:
      break;
  }
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c >= '@' && c <= '_')
    return BiosKey{static_cast<std::uint8_t>(c - '@'), kControlScan[c - '@']};
  return BiosKey{};
}

BiosKey PlainCharacter(char32_t c) {
  if (c < 0x20) return BiosKey{static_cast<std::uint8_t>(c), kControlScan[c]};
  if (c < 0x7F) return BiosKey{static_cast<std::uint8_t>(c), kPrintableScan[c - 0x20]};
  if (c == 0x7F) return BiosKey{0x08, 0x0E};
  if (std::optional<std::uint8_t> code = UnicodeToCp437(c)) return BiosKey{*code, 0};
  return BiosKey{kUnmappableCharacter, 0};
}

}  // namespace

BiosKey BiosKeyFor(const TerminalKey& key) {
  switch (key.kind) {
    case TerminalKeyKind::Character:
      if (key.modifier == KeyModifier::Alt || key.modifier == KeyModifier::Ctrl) {
        BiosKey modified = key.modifier == KeyModifier::Alt ? AltCharacter(key.character)
                                                            : CtrlCharacter(key.character);
        if (modified.character != 0 || modified.scanCode != 0) return modified;
      }
      return PlainCharacter(key.character);
    case TerminalKeyKind::Function:
      return FunctionKey(WithBank(key.number, key.modifier));
    case TerminalKeyKind::Backspace:
      return key.modifier == KeyModifier::Alt ? Extended(0x0E) : BiosKey{0x08, 0x0E};
    case TerminalKeyKind::KeypadEnter:
      return BiosKey{0x0D, 0xE0};
    case TerminalKeyKind::BackTab:
      return Extended(0x0F);
    default:
      break;
  }
  NavigationScan scan = Navigation(key.kind);
  switch (key.modifier) {
    case KeyModifier::Ctrl:
      return Extended(scan.ctrl);
    case KeyModifier::Alt:
      return Extended(scan.alt);
    default:
      return Extended(scan.plain);
  }
}

}  // namespace zuvuza
