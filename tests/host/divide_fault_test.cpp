// The bridge from a divide fault of the processor to the emulated PC's
// vector, in a child process without a controlling terminal.
#include "host/divide_fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/headless_child.h"
#include "terminal/session.h"

namespace zuvuza {
namespace {

// A real divide fault of the processor: both operands are read at run time.
__attribute__((noinline, no_sanitize("undefined"))) int Divide(int a, int b) {
  volatile int dividend = a;
  volatile int divisor = b;
  volatile int quotient = dividend / divisor;
  return quotient;
}

TEST(DivideFaultBridge, FaultGoesToTheInstalledHandler) {
#if defined(__clang__)
  GTEST_SKIP() << "clang cannot unwind from a faulting instruction: the fault stays fatal";
#endif
  int status = RunHeadless([] {
    TerminalSession session;
    DivideFaultBridge bridge([] { throw 11; });
    try {
      Divide(1, 0);
    } catch (int number) {
      _exit(number);
    }
    _exit(1);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 11);
}

TEST(DivideFaultBridge, FaultNobodyTakesEndsTheProcess) {
  int status = RunHeadless([] {
    TerminalSession session;
    DivideFaultBridge bridge([] {});  // returns: the fault stays fatal
    Divide(1, 0);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGFPE);
}

}  // namespace
}  // namespace zuvuza
