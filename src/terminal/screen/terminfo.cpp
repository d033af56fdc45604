#include "terminal/screen/terminfo.h"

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

std::string Padded(const char* value) {
  std::string out;
  collected = &out;
  tputs(value, 1, Collect);
  collected = nullptr;
  return out;
}

const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

}  // namespace

std::string TerminfoString(const char* name) {
  const char* value = Capability(name);
  return value != nullptr ? Padded(value) : std::string();
}

std::string TerminfoString(const char* name, int first, int second) {
  const char* value = Capability(name);
  if (value == nullptr) return {};
  const char* done = tiparm(value, first, second);
  return done != nullptr ? Padded(done) : std::string();
}

}  // namespace zuvuza
