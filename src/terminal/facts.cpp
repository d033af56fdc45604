#include "terminal/facts.h"

#include <cstdlib>

namespace zuvuza {
namespace {

struct Fact {
  const char* variable;  // set by the terminal in its programs' environment
  bool sizeRequest;
  bool untypedIsXterm;
};

constexpr Fact kFacts[] = {
    // Konsole answers the size request by changing its terminal's size
    // without its window: half the sheet is out of sight, and the notice
    // that would ask for a larger window never comes.
    {"KONSOLE_VERSION", false, true},
    // Emacs' shell and eshell leave TERM unset (its terminal emulator sets
    // it): there the escape sequences an xterm takes show as text, and a
    // key is sent only with Enter.
    {"INSIDE_EMACS", true, false},
};

}  // namespace

TerminalFacts FactsOf(const std::function<const char*(const char*)>& environment) {
  TerminalFacts facts;
  for (const Fact& fact : kFacts) {
    if (environment(fact.variable) == nullptr) continue;
    facts.sizeRequest = facts.sizeRequest && fact.sizeRequest;
    facts.untypedIsXterm = facts.untypedIsXterm && fact.untypedIsXterm;
  }
  return facts;
}

TerminalFacts FactsOfThisTerminal() {
  return FactsOf([](const char* name) { return std::getenv(name); });
}

}  // namespace zuvuza
