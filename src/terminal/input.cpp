#include "terminal/input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "terminal/signals.h"
#include "terminal/size_request.h"

namespace zuvuza {
namespace {

// How long a lone Esc or a character begun waits for what may follow: a
// terminal sends a key's sequence in one write, and a quarter of a second
// is known to annoy.
constexpr int kSequenceMilliseconds = 25;
// How long the rest of a sequence under way is waited for: its first bytes
// tell it is no key typed alone, and a loaded system or a slow line may
// hand over the rest later.
constexpr int kSequenceRestMilliseconds = 500;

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

std::optional<std::uint8_t> TerminalInput::readByte() {
  for (;;) {
    std::uint8_t byte = 0;
    ssize_t n = ::read(device_.fd(), &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    hungUp_ = true;  // the end, or an error: no key will come
    return std::nullopt;
  }
}

void TerminalInput::read(KeyDecoder& decoder) {
  if (!device_.open() || !decoder.keys().empty()) return;
  // Bytes read past the last key come first; they stay unread while a key
  // waits to be taken, so that the last one can be given back. Then what
  // was typed while the terminal's answers were awaited.
  decoder.decodeUnread();
  while (decoder.keys().empty() && !typed_.empty()) {
    decoder.byte(static_cast<std::uint8_t>(typed_.front()));
    typed_.erase(0, 1);
  }
  while (decoder.keys().empty()) {
    bool waiting = decoder.waiting();
    int wait = !waiting                     ? 0
               : decoder.sequenceUnderWay() ? kSequenceRestMilliseconds
                                            : kSequenceMilliseconds;
    if (!readable(wait)) {
      if (hungUp_) {
        decoder.endOfInput();
        break;
      }
      if (!waiting) break;
      decoder.timeOut();
      continue;
    }
    std::optional<std::uint8_t> byte = readByte();
    if (!byte) {
      decoder.endOfInput();
      break;
    }
    decoder.byte(*byte);
  }
}

void TerminalInput::flush(KeyDecoder& decoder) {
  decoder.clear();
  typed_.clear();
  if (device_.open()) tcflush(device_.fd(), TCIFLUSH);
}

void TerminalInput::wait() {
  if (!device_.open() || hungUp_) return;
  pollfd p{device_.fd(), POLLIN, 0};
  int ready = ppoll(&p, 1, nullptr, &TerminalSignals::WaitMask());
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
}

std::vector<std::string> TerminalInput::ask(std::string_view query,
                                            const std::function<bool(std::string_view)>& last,
                                            int milliseconds) {
  std::vector<std::string> answers;
  if (!device_.open() || hungUp_ || !device_.write(query)) return answers;
  // The answers are told apart from what is typed by the key decoder's
  // grammar; every other byte is kept as typed.
  std::string_view echo = query.substr(std::min(query.rfind('\033'), query.size()));
  KeyDecoder decoder;
  std::string read;
  std::size_t begun = 0;  // where the sequence being read began
  bool done = false;
  decoder.onAnswer([&](std::string_view answer) {
    answers.emplace_back(answer);
    read.erase(std::min(begun, read.size()));
    done = done || last(answer);
  });
  timespec deadline = MillisecondsFromNow(milliseconds);
  while (!done) {
    int left = MillisecondsLeft(deadline);
    if (left == 0 || !readable(left)) break;
    std::optional<std::uint8_t> byte = readByte();
    if (!byte) break;
    if (!decoder.waiting()) begun = read.size();
    read += static_cast<char>(*byte);
    decoder.byte(*byte);
    // A line that echoes what it is sent gives the query back: its last
    // question, whole, ends the wait as an answer would.
    if (read.size() >= echo.size() &&
        read.compare(read.size() - echo.size(), echo.size(), echo) == 0) {
      read.erase(read.size() - echo.size());
      decoder.clear();
      done = true;
    }
  }
  typed_ += read;
  return answers;
}

void TerminalInput::giveBack(std::string_view bytes) {
  if (!typed_.empty()) {
    typed_.insert(0, bytes);
    bytes = typed_;
  }
  if (bytes.empty() || !device_.open() || hungUp_) return;
  // What is queued behind them is read first and put back after them, so
  // that the order stays as typed.
  std::string all(bytes);
  int queued = 0;
  if (ioctl(device_.fd(), FIONREAD, &queued) == 0 && queued > 0) {
    while (readable(0)) {
      std::optional<std::uint8_t> byte = readByte();
      if (!byte) break;
      all += static_cast<char>(*byte);
    }
  }
  for (char byte : all) {
    if (ioctl(device_.fd(), TIOCSTI, &byte) != 0) break;
  }
}

}  // namespace zuvuza
