#include "terminal/input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "terminal/signals.h"

namespace zuvuza {
namespace {

// How long a lone Esc or a character begun waits for what may follow: a
// terminal sends a key's sequence in one write, and a quarter of a second
// is known to annoy.
constexpr int kSequenceMilliseconds = 25;

}  // namespace

bool TerminalInput::readable(int milliseconds) {
  if (hungUp_) return false;
  for (;;) {
    pollfd p{device_.fd(), POLLIN, 0};
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // The signals stay blocked: none cuts the short wait.
    int ready = ppoll(&p, 1, &wait, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((p.revents & POLLIN) != 0) return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    return false;
  }
}

void TerminalInput::read(KeyDecoder& decoder) {
  if (!device_.open() || !decoder.keys().empty()) return;
  // Bytes read past the last key come first; they stay unread while a key
  // waits to be taken, so that the last one can be given back.
  decoder.decodeUnread();
  while (decoder.keys().empty()) {
    bool waiting = decoder.waiting();
    if (!readable(waiting ? kSequenceMilliseconds : 0)) {
      if (hungUp_) {
        decoder.endOfInput();
        break;
      }
      if (!waiting) break;
      decoder.timeOut();
      continue;
    }
    unsigned char byte = 0;
    ssize_t n = ::read(device_.fd(), &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      hungUp_ = true;
      decoder.endOfInput();
      break;
    }
    decoder.byte(byte);
  }
}

void TerminalInput::flush(KeyDecoder& decoder) {
  decoder.clear();
  if (device_.open()) tcflush(device_.fd(), TCIFLUSH);
}

void TerminalInput::wait() {
  if (!device_.open() || hungUp_) return;
  pollfd p{device_.fd(), POLLIN, 0};
  int ready = ppoll(&p, 1, nullptr, &TerminalSignals::WaitMask());
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
}

void TerminalInput::giveBack(std::string_view bytes) {
  if (bytes.empty() || !device_.open() || hungUp_) return;
  // What is queued behind them is read first and put back after them, so
  // that the order stays as typed.
  std::string all(bytes);
  int queued = 0;
  if (ioctl(device_.fd(), FIONREAD, &queued) == 0 && queued > 0) {
    while (readable(0)) {
      char byte = 0;
      if (::read(device_.fd(), &byte, 1) != 1) break;
      all += byte;
    }
  }
  for (char byte : all) {
    if (ioctl(device_.fd(), TIOCSTI, &byte) != 0) break;
  }
}

}  // namespace zuvuza
