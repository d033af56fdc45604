#include "terminal/screen/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstring>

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

bool TakesOnlyNumbers(const char* value) {
  for (const char* at = value; *at != '\0'; ++at) {
    if (*at != '%') continue;
    ++at;
    if (*at == '%') continue;  // a plain %
    // A printf form ([:]flags width.precision, then the conversion; a '-'
    // or '+' is a flag only after the ':', else an operation), or another
    // operation of the stack language: %s prints and %l measures a text.
    const char* flags = "# ";
    if (*at == ':') {
      flags = "-+# ";
      ++at;
    }
    while (*at != '\0' && std::strchr(flags, *at) != nullptr) ++at;
    while (*at != '\0' && std::strchr("0123456789.", *at) != nullptr) ++at;
    if (*at == 's' || *at == 'l') return false;
    if (*at == '\0') break;
  }
  return true;
}

bool TerminfoTakesNumbers(const char* name) {
  const char* value = Capability(name);
  return value == nullptr || TakesOnlyNumbers(value);
}

std::string TerminfoString(const char* name, int first, int second) {
  const char* value = Capability(name);
  if (value == nullptr || !TakesOnlyNumbers(value)) return {};
  const char* done = tiparm(value, first, second);
  return done != nullptr ? Padded(done) : std::string();
}

}  // namespace zuvuza
