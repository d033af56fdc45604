/*
 * Collects the emulated PC's settings from the arguments, the clock and the standard handles.
 */
#include "host/process_config.h"

#include <unistd.h>

#include <ctime>

namespace zuvuza {

std::string JoinArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

PcConfig ProcessConfig(int argc, const char* const* argv) {
  PcConfig config;
  config.commandTail = JoinArguments(argc, argv);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 93 and 6 mean July 1993. If the conversion
  // fails, the config keeps its initial date.
  if (localtime_r(&now, &local) != nullptr) {
    config.date = DosDate{static_cast<std::int16_t>(local.tm_year + 1900),
                          static_cast<std::uint8_t>(local.tm_mon + 1),
                          static_cast<std::uint8_t>(local.tm_mday)};
  }
  config.inputRedirected = isatty(STDIN_FILENO) == 0;
  config.outputRedirected = isatty(STDOUT_FILENO) == 0;
  return config;
}

}  // namespace zuvuza
