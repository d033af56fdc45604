// Preloaded into a shared build of the program: a fault inside the key
// wait, once the sheet is on the terminal. ZUVUZA_FAULT says which:
//   overflow  the stack runs out (as in a library's runaway recursion);
//   exit      exit(3), as a library that gives up calls it;
//   terminate std::terminate() with no exception, as the C++ runtime does
//             when it cannot even make the exception for want of memory.
// Anything else, or unset, changes nothing.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr char kBanner[] = "press any key to quit";
volatile bool bannerWritten = false;
volatile int depthLimit = 1 << 30;  // never reached: the stack ends first
volatile char sink;

__attribute__((noinline)) int Deeper(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  sink = frame[0];
  if (depth > depthLimit) return 0;
  return Deeper(depth + 1) + frame[0];
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t length) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (!bannerWritten && memmem(bytes, length, kBanner, sizeof kBanner - 1) != nullptr)
    bannerWritten = true;
  return real(fd, bytes, length);
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  static auto real = Next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
  const char* fault = getenv("ZUVUZA_FAULT");
  // The key wait: one descriptor, no timeout.
  if (fault != nullptr && bannerWritten && count == 1 && timeout == nullptr) {
    if (strcmp(fault, "overflow") == 0) sink = static_cast<char>(Deeper(0));
    if (strcmp(fault, "exit") == 0) exit(3);
    if (strcmp(fault, "terminate") == 0) std::terminate();
  }
  return real(fds, count, timeout, mask);
}
