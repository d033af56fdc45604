#include "terminal/screen/description.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "terminal/screen/cell_style.h"
#include "terminal/screen/failure.h"
#include "terminal/screen/terminfo.h"

namespace zuvuza {
namespace {

std::string Reason(int error) {
  return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

// Why a description could not be read, where it is worth telling: the
// process is at its limit of open files when not even one more can be had.
std::string WhyNotRead(int fd, int error) {
  if (error == EMFILE || error == ENFILE) return Reason(error);
  int probe = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    close(probe);
    return {};
  }
  error = errno;
  return error == EMFILE || error == ENFILE ? Reason(error) : std::string();
}

// The parameterised strings the renderer and the session format, with the
// numbers they are given.
struct Formatted {
  const char* name;
  int parameters;
};
constexpr Formatted kFormatted[] = {{"cup", 2},   {"csr", 2},  {"setaf", 1},
                                    {"setab", 1}, {"setf", 1}, {"setb", 1}};

// The line-drawing letters' stand-ins on a terminal without the set: the
// ones curses libraries have always used.
char StandIn(char letter) {
  switch (letter) {
    case 'l':
    case 'm':
    case 'k':
    case 'j':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'n':
    case '`':
      return '+';
    case 'q':
    case 'o':
    case 'p':
    case 'r':
      return '-';
    case 'x':
      return '|';
    case 's':
      return '_';
    case 'a':
      return ':';
    case 'f':
      return '\'';
    case 'g':
    case 'h':
    case 'i':
    case '0':
      return '#';
    case '~':
      return 'o';
    case ',':
    case 'y':
      return '<';
    case '+':
    case 'z':
      return '>';
    case '.':
      return 'v';
    case '-':
      return '^';
    case '{':
      return '*';
    case '|':
      return '!';
    case '}':
      return 'f';
    default:
      return ' ';
  }
}

}  // namespace

TerminalDescription::TerminalDescription(int fd, bool untypedIsXterm) {
  const char* type = std::getenv("TERM");
  bool typed = type != nullptr && *type != '\0';
  if (!typed && !untypedIsXterm) {
    throw TerminalFailure(
        "the terminal has no type (TERM is not set), as in Emacs' shell, and so no cursor "
        "addressing, which the year sheet needs");
  }
  std::string name = typed ? type : "xterm";
  int error = 0;
  std::string why;  // a cause worth telling, where a description was not read
  bool fellBack = false;
  bool loaded = LoadTerminfo(name.c_str(), fd, &error);
  if (!loaded) why = WhyNotRead(fd, error);
  // An unknown terminal type is taken for an xterm; a limit on open files
  // is no unknown type.
  if (!loaded && why.empty() && error != ENOMEM && name != "xterm") {
    fellBack = true;
    loaded = LoadTerminfo("xterm", fd, &error);
    if (!loaded) why = WhyNotRead(fd, error);
  }
  if (!loaded) {
    if (error == ENOMEM) throw std::bad_alloc();
    std::string fallback = fellBack ? " (nor 'xterm')" : "";
    // What else an open or a read of the description met is not worth telling.
    throw TerminalFailure("cannot read the description of the terminal type '" + name + "'" +
                          fallback + why);
  }
  std::string used = fellBack ? "xterm" : name;
  try {
    if (!TerminfoHas("cup")) {
      throw TerminalFailure("the terminal type '" + used +
                            "' has no cursor addressing, which the year sheet needs");
    }
    for (const Formatted& formatted : kFormatted) {
      Formatting formatting = TerminfoFormattingWith(formatted.name, formatted.parameters);
      if (formatting == Formatting::kUsable) continue;
      std::string what =
          formatting == Formatting::kTakesText
              ? " a text parameter"
              : " a parameter past the " + std::to_string(formatted.parameters) + " it is given";
      throw TerminalFailure("the description of the terminal type '" + used + "' gives " +
                            formatted.name + what + ": it cannot be used");
    }
  } catch (...) {
    UnloadTerminfo();
    throw;
  }
}

TerminalDescription::~TerminalDescription() {
  UnloadTerminfo();
}

std::string TerminalDescription::capability(const char* name) const {
  return TerminfoString(name);
}

int TerminalDescription::number(const char* name) const {
  return TerminfoNumber(name);
}

TerminalStrings TerminalDescription::strings(bool colour) const {
  TerminalStrings s;
  s.cursorAddress = [](int row, int column) { return TerminfoString("cup", row, column); };
  bool ansi = TerminfoHas("setaf") && TerminfoHas("setab");
  if (colour && (ansi || (TerminfoHas("setf") && TerminfoHas("setb")))) {
    // With colour pairs to spare for every combination, as a colour
    // library would need them.
    int colours = TerminfoNumber("colors");
    int pairs = TerminfoNumber("pairs");
    s.sixteenColours = colours >= 16 && pairs >= 128;
    s.colours = s.sixteenColours || (colours >= 8 && pairs >= 64);
  }
  if (ansi) {
    s.foreground = [](int c) { return TerminfoString("setaf", c); };
    s.background = [](int c) { return TerminfoString("setab", c); };
  } else {
    // Eight colours only: bright is bold. The older setf and setb count
    // colours as the VGA does; the swap of blue and red that makes ANSI
    // numbers of VGA ones also undoes itself.
    s.sixteenColours = false;
    s.foreground = [](int c) { return TerminfoString("setf", AnsiColour(c)); };
    s.background = [](int c) { return TerminfoString("setb", AnsiColour(c)); };
  }
  s.lastCellWraps = TerminfoFlag("am") && !TerminfoFlag("xenl");
  s.exitAttributes = TerminfoString("sgr0");
  s.bold = TerminfoString("bold");
  s.blink = TerminfoString("blink");
  s.reverse = TerminfoString("rev");
  s.enterLineDrawing = TerminfoString("smacs");
  s.exitLineDrawing = TerminfoString("rmacs");
  s.clear = TerminfoString("clear");
  s.hideCursor = TerminfoString("civis");
  s.showCursor = TerminfoString("cnorm");
  return s;
}

GlyphTable TerminalDescription::glyphBytes(const ScreenGlyphs& glyphs) const {
  // acsc pairs each letter of the VT100 set with the byte that shows it in
  // the terminal's alternate set.
  std::string pairs = TerminfoString("acsc");
  GlyphTable table;
  for (int value = 0; value < 256; ++value) {
    auto code = static_cast<std::uint8_t>(value);
    GlyphBytes& bytes = table[code];
    char letter = glyphs[code].lineDrawing;
    if (letter == 0) {
      glyphs.appendText(bytes.bytes, code);
      continue;
    }
    bytes.bytes = std::string(1, StandIn(letter));
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == letter) {
        bytes.bytes = std::string(1, pairs[i + 1]);
        bytes.lineDrawing = true;
      }
    }
  }
  return table;
}

std::string TerminalDescription::enterString(int rows) const {
  return TerminfoString("enacs") + TerminfoString("smcup") + TerminfoString("csr", 0, rows - 1) +
         TerminfoString("sgr0") + TerminfoString("rmir") + TerminfoString("smam") +
         TerminfoString("smkx") + TerminfoString("civis");
}

}  // namespace zuvuza
