#include "terminal/terminfo_string.h"

#include <curses.h>
#include <term.h>

namespace zuvuza {
namespace {

// Collects what tputs writes; one capability at a time, on one thread.
std::string* collected = nullptr;

int Collect(int c) {
  if (collected != nullptr) *collected += static_cast<char>(c);
  return c;
}

}  // namespace

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  collected = &out;
  tputs(value, 1, Collect);
  collected = nullptr;
  return out;
}

}  // namespace zuvuza
