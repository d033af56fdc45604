// An environment of a child's own, for the tests whose children run a
// terminal: nothing of the caller's terminal reaches them.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zuvuza {

// Replaces the process's environment with where programs are, the home
// folder and the sanitizers' options from the caller, then `variables`.
// Nothing else stays: no TERM, TERMINFO*, LINES, COLUMNS, locale,
// KONSOLE_VERSION, INSIDE_EMACS, TMUX or NO_COLOR of the caller's. For a
// child after fork, which has the environment to itself.
inline void UseOwnEnvironment(
    std::initializer_list<std::pair<const char*, const char*>> variables) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const char* name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) kept.emplace_back(name, value);
  clearenv();
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
  for (const auto& [name, value] : variables) setenv(name, value, 1);
}

}  // namespace zuvuza
