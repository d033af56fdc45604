// What is known of particular terminals that their descriptions do not
// say: one small table, each fact with its reason, so that the next such
// terminal is one line.
#pragma once

#include <functional>

namespace zuvuza {

struct TerminalFacts {
  // The terminal may be asked to grow (the xterm window-size request).
  bool sizeRequest = true;
  // Where TERM is not set, the terminal is taken for an xterm.
  bool untypedIsXterm = true;
};

// The facts of the terminal this process runs in, found by the variables
// that terminals put in the environment of their programs; `environment`
// gives a variable's value, nullptr when it is not set.
TerminalFacts FactsOf(const std::function<const char*(const char*)>& environment);

// The same, from this process's own environment.
TerminalFacts FactsOfThisTerminal();

}  // namespace zuvuza
