// What is known of particular terminals that their descriptions do not
// say: one small table, each fact with its reason, so that the next such
// terminal is one line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// What the terminal asks of itself to be known by its answers (its version,
// XTVERSION; its secondary device attributes), then its primary device
// attributes, which every terminal answers: the last answer to wait for.
inline constexpr std::string_view kIdentityQuery = "\033[>q\033[>c\033[c";
// Whether `answer` is the one that ends the answers to kIdentityQuery.
bool LastIdentityAnswer(std::string_view answer);
// `facts` with what the terminal's answers to kIdentityQuery tell of it:
// Konsole is known by them where its variable is not passed on (ssh, su,
// sudo).
TerminalFacts FactsOfAnswers(TerminalFacts facts, const std::vector<std::string>& answers);

}  // namespace zuvuza
