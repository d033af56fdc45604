// The console's keyboard: one key at a time, never waiting for one.
#include "console/console.h"

namespace zuvuza {

TextValue Console::PollKey() {
  if (state_.inputRedirected) {
    auto byte = platform_.readStandardInput();
    if (!byte) {
      state_.exitStatus = 0;
      EndProgram();  // the end of input ends the run
    }
    return TextValue(std::string_view(reinterpret_cast<const char*>(&*byte), 1));
  }
  if (!platform_.keyWaiting(state_.enhancedKeyboard)) return TextValue();
  BiosKey key = platform_.readKey(state_.enhancedKeyboard);
  bool extended = key.character == 0 || (state_.enhancedKeyboard && key.scanCode != 0 &&
                                         (key.character == 0xE0 || key.character == 0xF0));
  if (extended) {
    const char two[] = {'\0', static_cast<char>(key.scanCode)};
    return TextValue(std::string_view(two, 2));
  }
  const char one = static_cast<char>(key.character);
  return TextValue(std::string_view(&one, 1));
}

}  // namespace zuvuza
