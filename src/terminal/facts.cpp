#include "terminal/facts.h"

#include <cstdlib>
#include <string>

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

// Terminals known by their answers: the text of their version (XTVERSION,
// "DCS > | text ST") begins with `version`, or their secondary device
// attributes ("CSI > Pp ; Pv ; Pc c") begin with `secondary`.
struct AnsweredFact {
  std::string_view version;
  std::string_view secondary;
  bool sizeRequest;
};

constexpr AnsweredFact kAnsweredFacts[] = {
    // Konsole, as above; it has answered 1;115;0 for its secondary device
    // attributes since its early versions.
    {"Konsole", "1;115;", false},
};

}  // namespace

bool LastIdentityAnswer(std::string_view answer) {
  return answer.starts_with("\033[?") && answer.size() > 3 && answer.back() == 'c';
}

TerminalFacts FactsOfAnswers(TerminalFacts facts, const std::vector<std::string>& answers) {
  for (std::string_view answer : answers) {
    std::string_view version;
    std::string_view secondary;
    if (answer.starts_with("\033P>|") && answer.size() >= 7) {
      version = answer.substr(4, answer.size() - 6);  // less "ESC \"
    } else if (answer.starts_with("\033[>") && answer.back() == 'c') {
      secondary = answer.substr(3, answer.size() - 4);
    } else {
      continue;
    }
    for (const AnsweredFact& fact : kAnsweredFacts) {
      bool known = (!version.empty() && version.starts_with(fact.version)) ||
                   (!secondary.empty() && secondary.starts_with(fact.secondary));
      if (known) facts.sizeRequest = facts.sizeRequest && fact.sizeRequest;
    }
  }
  return facts;
}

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
