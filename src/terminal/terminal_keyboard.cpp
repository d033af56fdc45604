/*
 * Turns terminal input into a queue of BIOS keys, by one of two readers chosen at each call. While
 * the monitor has the full screen, ncurses decodes the keys and an Esc directly before a key
 * becomes Alt; otherwise raw bytes are read from the session's descriptor and assembled as UTF-8.
 * Peeking and flushing read what has arrived, taking only removes from the queue, and waiting
 * sleeps without reading. Once the byte reader or the wait notes the end of the terminal, peeking
 * yields Esc whenever the queue is empty.
 */
#include "terminal/terminal_keyboard.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "terminal/key_table.h"

namespace zuvuza {
namespace {

constexpr BiosKey kEscapeKey{0x1B, 0x01};

// The keys ncurses names with a code of its own.
std::optional<TerminalKey> CursesKey(int code) {
  using K = TerminalKeyKind;
  using M = KeyModifier;
  auto key = [](K kind, M modifier = M::None) { return TerminalKey{kind, 0, 0, modifier}; };
  if (code >= KEY_F(1) && code <= KEY_F(63)) return TerminalKey{K::Function, 0, code - KEY_F0};
  switch (code) {
    case KEY_UP:
      return key(K::Up);
    case KEY_DOWN:
      return key(K::Down);
    case KEY_LEFT:
      return key(K::Left);
    case KEY_RIGHT:
      return key(K::Right);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return key(K::Home);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return key(K::End);
    case KEY_PPAGE:
    case KEY_A3:
      return key(K::PageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return key(K::PageDown);
    case KEY_IC:
      return key(K::Insert);
    case KEY_DC:
      return key(K::Delete);
    case KEY_BACKSPACE:
      return key(K::Backspace);
    case KEY_ENTER:
      return key(K::KeypadEnter);
    case KEY_B2:
      return key(K::KeypadCentre);
    case KEY_BTAB:
      return key(K::BackTab);
    case KEY_SR:
      return key(K::Up, M::Shift);
    case KEY_SF:
      return key(K::Down, M::Shift);
    case KEY_SLEFT:
      return key(K::Left, M::Shift);
    case KEY_SRIGHT:
      return key(K::Right, M::Shift);
    case KEY_SHOME:
      return key(K::Home, M::Shift);
    case KEY_SEND:
      return key(K::End, M::Shift);
    case KEY_SPREVIOUS:
      return key(K::PageUp, M::Shift);
    case KEY_SNEXT:
      return key(K::PageDown, M::Shift);
    case KEY_SIC:
      return key(K::Insert, M::Shift);
    case KEY_SDC:
      return key(K::Delete, M::Shift);
    default:
      break;
  }
  // Keys with modifiers that the terminal description names by the xterm
  // convention: kUP5 is Ctrl+Up, kLFT3 Alt+Left, kDC2 Shift+Delete.
  const char* name = keyname(code);
  // Codes from here on are matched by name: kUP5 splits into the base UP and the digit 5. A code
  // without a name, or one of another shape, is no key.
  if (name == nullptr) return std::nullopt;
  std::string_view text(name);
  if (text.size() < 3 || text[0] != 'k') return std::nullopt;
  char digit = text.back();
  if (digit < '2' || digit > '8') return std::nullopt;
  std::string_view base = text.substr(1, text.size() - 2);
  M modifier = M::Shift;    // 2
  // The digit is one more than the flag bits: 5 gives 4, Ctrl; 4 gives 3, Shift and Alt. Only one
  // modifier can be kept, so Ctrl wins over Alt and Alt over Shift.
  int flags = digit - '1';  // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
  if (flags & 4) {
    modifier = M::Ctrl;
  } else if (flags & 2) {
    modifier = M::Alt;
  }
  struct Named {
    std::string_view name;
    K kind;
  };
  static constexpr Named kNamed[] = {
      {"UP", K::Up},     {"DN", K::Down},   {"LFT", K::Left},   {"RIT", K::Right},
      {"HOM", K::Home},  {"END", K::End},   {"PRV", K::PageUp}, {"NXT", K::PageDown},
      {"IC", K::Insert}, {"DC", K::Delete},
  };
  for (const Named& named : kNamed) {
    if (named.name == base) return key(named.kind, modifier);
  }
  return std::nullopt;
}

// Length of the UTF-8 sequence that `lead` begins; 0 for a byte that begins
// none.
int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Continuation bytes (0x80 to 0xBF) and 0xF8 upwards end here.
  return 0;
}

char32_t DecodeUtf8(std::string_view bytes) {
  // Needs a whole sequence of one to four bytes, as the caller has checked by length. E2 82 AC
  // gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
  auto b = [&bytes](std::size_t i) { return static_cast<char32_t>(bytes[i] & 0x3F); };
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  switch (bytes.size()) {
    case 1:
      return lead;
    case 2:
      return (static_cast<char32_t>(lead & 0x1F) << 6) | b(1);
    case 3:
      return (static_cast<char32_t>(lead & 0x0F) << 12) | (b(1) << 6) | b(2);
    default:
      return (static_cast<char32_t>(lead & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
  }
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(TerminalSession& session, TerminalMonitor& monitor)
    : session_(session), monitor_(monitor) {}

std::optional<BiosKey> TerminalKeyboard::peek() {
  readAvailable();
  // The Esc is queued, not just returned, so further peeks find the same key until it is taken.
  if (keys_.empty() && ended_)
    keys_.push_back(kEscapeKey);  // the terminal is gone: any key will do
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

BiosKey TerminalKeyboard::take() {
  // Nothing is read here, so newly typed keys are seen only after a peek or a flush has queued
  // them.
  if (keys_.empty()) return kEscapeKey;
  BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeyboard::flush() {
  // Input that has arrived but is still unread must be queued first, or it would turn up as keys
  // after the flush.
  readAvailable();
  keys_.clear();
}

void TerminalKeyboard::readAvailable() {
  if (monitor_.fullScreen()) {
    readCurses();
  } else {
    readBytes();
  }
}

void TerminalKeyboard::readCurses() {
  // Alt+key comes as Esc followed at once by the key.
  bool escape = false;
  if (session_.takeResize()) monitor_.resized();
  for (;;) {
    wint_t ch = 0;
    int kind = wget_wch(stdscr, &ch);
    // This is the loop's only way out, so stdscr has to be in a mode where the read returns ERR
    // when no key is waiting, not one that blocks.
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES) {
      // The session notes each change of size, and the monitor tells ncurses
      // of it: ncurses's own word of that change has nothing more to do.
      if (ch == KEY_RESIZE) continue;
      std::optional<TerminalKey> key = CursesKey(static_cast<int>(ch));
      if (!key) continue;  // not a key of the PC keyboard (a mouse event, for one)
      if (escape) {
        // A modifier that ncurses already reported is kept: Esc before Shift+Up stays Shift+Up,
        // though the Esc is used up.
        if (key->modifier == KeyModifier::None) key->modifier = KeyModifier::Alt;
        escape = false;
      }
      keys_.push_back(BiosKeyFor(*key));
      continue;
    }
    // This comes before the test for Esc, so two in a row make one Alt+Esc instead of starting a
    // new prefix.
    if (escape) {
      keys_.push_back(BiosKeyFor(
          TerminalKey{TerminalKeyKind::Character, static_cast<char32_t>(ch), 0, KeyModifier::Alt}));
      escape = false;
      continue;
    }
    if (ch == 0x1B) {
      escape = true;
      continue;
    }
    keys_.push_back(BiosKeyFor(TerminalKey{TerminalKeyKind::Character, static_cast<char32_t>(ch)}));
  }
  // Nothing followed the Esc in this round, so it was the Esc key itself; the prefix is not
  // carried over to the next call.
  if (escape) keys_.push_back(BiosKeyFor(TerminalKey{TerminalKeyKind::Character, 0x1B}));
  monitor_.sendOutput();
}

void TerminalKeyboard::readBytes() {
  if (!session_.open() || ended_) return;
  for (;;) {
    pollfd p{session_.fd(), POLLIN, 0};
    // The zero timeout only asks whether input is there, so the read below is tried only when the
    // descriptor is reported readable.
    int ready = poll(&p, 1, 0);
    if (ready <= 0) return;
    // A hang-up counts only when no input is reported with it, so that bytes typed before it are
    // still read.
    if ((p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ended_ = true;
      return;
    }
    char buffer[64];
    ssize_t n = read(session_.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      // The partial sequence is a member because a read may end inside a character: C3 at the end
      // of one read waits here until A9 in the next completes U+00E9.
      pendingUtf8_ += buffer[i];
      unsigned char lead = static_cast<unsigned char>(pendingUtf8_[0]);
      int length = Utf8Length(lead);
      // A first byte has no lead before it to continue, so it passes here and is judged by its
      // length alone.
      bool continuation = pendingUtf8_.size() == 1 ||
                          (static_cast<unsigned char>(pendingUtf8_.back()) & 0xC0) == 0x80;
      if (length == 0 || !continuation) {
        // Not UTF-8: the byte is a key of its own.
        keys_.push_back(BiosKey{kUnmappableCharacter, 0});
        pendingUtf8_.clear();
        continue;
      }
      if (static_cast<int>(pendingUtf8_.size()) < length) continue;
      keys_.push_back(
          BiosKeyFor(TerminalKey{TerminalKeyKind::Character, DecodeUtf8(pendingUtf8_)}));
      pendingUtf8_.clear();
    }
  }
}

void TerminalKeyboard::wait() {
  // With a key queued or the terminal ended, peek already has an answer, and sleeping could hold
  // it back indefinitely.
  if (!session_.open() || ended_ || !keys_.empty()) return;
  pollfd p{session_.fd(), POLLIN, 0};
  // There is no timeout, but a caught signal also ends the sleep, so returning does not mean that
  // a key has come; the caller has to peek again.
  int ready = poll(&p, 1, -1);
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
    ended_ = true;
  }
}

}  // namespace zuvuza
