#include "terminal/screen/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zuvuza {
namespace {

const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// The description reader ends the process with a message of its own when
// it runs out of memory. It is given room instead: this much address space
// is taken just before it reads, and handed back to it; where even that
// cannot be had, there is no memory to read a description with.
constexpr std::size_t kReaderRoom = 64 * 1024;

}  // namespace

bool LoadTerminfo(const char* name, int fd, int* error) {
  void* room = std::malloc(kReaderRoom);
  if (room == nullptr) {
    *error = ENOMEM;
    return false;
  }
  std::free(room);
  TERMINAL* before = cur_term;
  int status = 0;
  errno = 0;
  if (setupterm(name, fd, &status) != OK || status != 1) {
    *error = errno;
    // A failed read leaves the one in use as it was.
    TERMINAL* made = set_curterm(before);
    if (made != nullptr && made != before) del_curterm(made);
    return false;
  }
  if (before != nullptr && before != cur_term) del_curterm(before);
  *error = 0;
  return true;
}

void UnloadTerminfo() {
  TERMINAL* used = cur_term;
  if (used == nullptr) return;
  set_curterm(nullptr);
  del_curterm(used);
}

int TerminfoNumber(const char* name) {
  int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

bool TerminfoFlag(const char* name) {
  return tigetflag(name) > 0;
}

bool TerminfoHas(const char* name) {
  return Capability(name) != nullptr;
}

std::string WithoutPadding(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // $<5>, $<1.5*>, $<1000/>: digits, at most one point, then * and / in
    // either order; anything else is text as written.
    if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '<') {
      std::size_t end = i + 2;
      bool digits = false;
      while (end < value.size() &&
             (std::isdigit(static_cast<unsigned char>(value[end])) || value[end] == '.')) {
        digits = true;
        ++end;
      }
      while (end < value.size() && (value[end] == '*' || value[end] == '/')) ++end;
      if (digits && end < value.size() && value[end] == '>') {
        i = end;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

Formatting FormattingWith(std::string_view value, int parameters) {
  Formatting found = Formatting::kUsable;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') continue;
    if (++i >= value.size()) break;
    if (value[i] == '%') continue;  // a plain %
    if (value[i] == 'p') {
      if (i + 1 < value.size()) {
        int number = value[i + 1] - '0';
        if (number < 1 || number > parameters) found = Formatting::kTakesMore;
      }
      continue;
    }
    // A printf form ([:]flags width.precision, then the conversion; a '-'
    // or '+' is a flag only after the ':', else an operation), or another
    // operation of the stack language: %s prints and %l measures a text.
    const char* flags = "# ";
    if (value[i] == ':') {
      flags = "-+# ";
      ++i;
    }
    while (i < value.size() && std::strchr(flags, value[i]) != nullptr) ++i;
    while (i < value.size() && std::strchr("0123456789.", value[i]) != nullptr) ++i;
    if (i < value.size() && (value[i] == 's' || value[i] == 'l')) return Formatting::kTakesText;
  }
  return found;
}

Formatting TerminfoFormattingWith(const char* name, int parameters) {
  const char* value = Capability(name);
  return value == nullptr ? Formatting::kUsable : FormattingWith(value, parameters);
}

std::string TerminfoString(const char* name) {
  const char* value = Capability(name);
  return value != nullptr ? WithoutPadding(value) : std::string();
}

std::string TerminfoString(const char* name, int first, int second) {
  const char* value = Capability(name);
  if (value == nullptr || FormattingWith(value, 2) != Formatting::kUsable) return {};
  // Nine values, all the formatter can ask for: a string that pops more
  // than it pushed reads zeros, never what lies beyond the arguments.
  const char* done = tiparm(value, first, second, 0, 0, 0, 0, 0, 0, 0);
  return done != nullptr ? WithoutPadding(done) : std::string();
}

}  // namespace zuvuza
