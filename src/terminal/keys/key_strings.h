// The key strings of the terminal's description: what each key it names
// sends, and the key of the PC keyboard that is. Read from the description
// that is set up (setupterm), so that the decoder can take each of them
// whole, longest first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/keys/table.h"

namespace zuvuza {

// One key the description names: the bytes it sends, and its key; nothing
// for a key the PC keyboard lacks (khlp, kund), which is still read whole
// as one key.
struct KeyString {
  std::string bytes;
  std::optional<TerminalKey> key;
};

// The key of a key capability by its terminfo name: kcuu1 Up, kf5 F5, kDC
// Shift+Delete, kUP5 Ctrl+Up (the digit of the modified keys: 2 Shift,
// 3 Alt, 4 Shift+Alt, 5 Ctrl and so on, Ctrl before Alt before Shift).
// Nothing for a name of no PC key, or of no key at all.
std::optional<TerminalKey> CapabilityKey(std::string_view name);

// Every key string of the description set up (cur_term): the standard key
// capabilities and the extended ones of the modified keys (kUP, kDN3 and so
// on). Only strings of two bytes or more that begin with Esc are kept: a
// single byte (kbs as DEL) is read as a character; the mouse's string
// (kmous) is not kept, as mouse reports are read as such. Empty without a
// description.
std::vector<KeyString> DescriptionKeyStrings();

}  // namespace zuvuza
