/*
 * Asks a terminal for a new size with an escape sequence, then rereads the size the kernel reports
 * until it changes. RequestSize formats the sequence, sends it through WriteTerminal and calls
 * SizeOf between short sleeps. Limits are absolute times on the monotonic clock, so repeated waits
 * share one budget; a null deadline leaves writes unlimited and the wait bounded by its step count
 * alone.
 */
#include "terminal/size_request.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "terminal/write_all.h"

namespace zuvuza {
namespace {

constexpr int kWaitSteps = 25;
constexpr int kWaitMilliseconds = 10;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// CSI 8 ; rows ; columns t, built without snprintf, which is not
// async-signal-safe.
int Format(char* out, TerminalSize size) {
  // For 25 rows and 80 columns this gives the ten bytes ESC [8;25;80t. Two numbers of at most 11
  // digits and six fixed bytes make 28 at most, which fits the caller's 32; no terminating null is
  // added.
  int n = 0;
  auto number = [&](int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 11);
    while (count > 0) out[n++] = digits[--count];
  };
  out[n++] = '\033';
  out[n++] = '[';
  out[n++] = '8';
  out[n++] = ';';
  number(size.rows);
  out[n++] = ';';
  number(size.columns);
  out[n++] = 't';
  return n;
}

}  // namespace

TerminalSize SizeOf(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

timespec MillisecondsFromNow(long milliseconds) {
  timespec at = Now();
  at.tv_sec += milliseconds / 1000;
  at.tv_nsec += (milliseconds % 1000) * 1000000L;
  if (at.tv_nsec >= 1000000000L) {
    at.tv_sec += 1;
    at.tv_nsec -= 1000000000L;
  }
  return at;
}

int MillisecondsLeft(const timespec& deadline) {
  timespec now = Now();
  // Adding 999999 ns rounds up: 0.2 ms left counts as 1, so 0 is returned only once the deadline
  // is reached.
  long long left = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000 +
                   (static_cast<long long>(deadline.tv_nsec) - now.tv_nsec + 999999) / 1000000;
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WriteTerminal(int fd, const char* bytes, std::size_t length, const timespec* deadline) {
  if (deadline == nullptr) return WriteAll(fd, bytes, length);
  int flags = fcntl(fd, F_GETFL);
  // The flag belongs to the open file description, which other processes may share, so it is put
  // back below, and only if it was clear before.
  bool changed =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  bool written = true;
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int left = MillisecondsLeft(*deadline);
    if (n < 0 && errno == EAGAIN && left > 0) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, left);
      continue;
    }
    written = false;
    break;
  }
  if (changed) fcntl(fd, F_SETFL, flags);
  return written;
}

TerminalSize RequestSize(int fd, TerminalSize wanted, TerminalSize from, const timespec* deadline,
                         const sigset_t* sleepMask, bool* written) {
  char request[32];
  bool sent =
      WriteTerminal(fd, request, static_cast<std::size_t>(Format(request, wanted)), deadline);
  if (written != nullptr) *written = sent;
  TerminalSize now = SizeOf(fd);
  for (int i = 0; i < kWaitSteps && now == from && now != wanted; ++i) {
    int wait = kWaitMilliseconds;
    if (deadline != nullptr && (wait = std::min(wait, MillisecondsLeft(*deadline))) == 0) break;
    timespec step{0, wait * 1000000L};
    // With no descriptors this is a plain sleep; a signal that the mask lets in ends it early, and
    // the size is read again at once.
    ppoll(nullptr, 0, &step, sleepMask);
    now = SizeOf(fd);
  }
  return now;
}

}  // namespace zuvuza
