// The terminal session's signal handling and restore, each in a child
// process: headless (a new session, so no controlling terminal), or on a
// pseudo-terminal of its own.
#include "terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace zuvuza {
namespace {

// Runs `body` in a child without a controlling terminal; gives its wait status.
int RunHeadless(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A real divide fault of the processor: both operands are read at run time.
__attribute__((noinline, no_sanitize("undefined"))) int Divide(int a, int b) {
  volatile int dividend = a;
  volatile int divisor = b;
  volatile int quotient = dividend / divisor;
  return quotient;
}

TEST(TerminalSession, DivideFaultGoesToTheInstalledHandler) {
#if defined(__clang__)
  GTEST_SKIP() << "clang cannot unwind from a faulting instruction: the fault stays fatal";
#endif
  int status = RunHeadless([] {
    TerminalSession session;
    session.onDivideFault([] { throw 11; });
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

TEST(TerminalSession, DivideFaultNobodyTakesEndsTheProcess) {
  int status = RunHeadless([] {
    TerminalSession session;
    session.onDivideFault([] {});  // returns: the fault stays fatal
    Divide(1, 0);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGFPE);
}

TEST(TerminalSession, FatalSignalsEndTheProcessByThemselves) {
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGPIPE}) {
    int status = RunHeadless([signal] {
      TerminalSession session;
      raise(signal);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", wait status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

TEST(TerminalSession, InterruptIsIgnoredForTheRunOnly) {
  int status = RunHeadless([] {
    {
      TerminalSession session;
      raise(SIGINT);  // ignored
    }
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    _exit(now.sa_handler == SIG_DFL ? 0 : 3);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A child on a pseudo-terminal of its own; the test holds the master side.
class OnPty : public testing::Test {
 protected:
  // Forks a child whose controlling terminal is a new pty; the child runs
  // `body`, which tells the parent it is ready by writing a byte to `ready`.
  void Start(const std::function<void(int ready)>& body) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    termios cooked{};
    cfmakeraw(&cooked);
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_oflag |= OPOST;
    winsize size{24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, &cooked, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(pipeFds[0]);
      body(pipeFds[1]);
      _exit(0);
    }
    close(pipeFds[1]);
    char byte = 0;
    ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
    close(pipeFds[0]);
  }

  tcflag_t LocalFlags() {
    termios now{};
    tcgetattr(master_, &now);
    return now.c_lflag;
  }

  // Everything the child wrote to its terminal, until it ended.
  std::string Drain() {
    std::string out;
    char buffer[256];
    for (;;) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  pid_t pid_ = -1;
  int master_ = -1;
};

TEST_F(OnPty, SigtermRestoresTheTerminalAndLeavesTheFullScreen) {
  Start([](int ready) {
    TerminalSession session;
    session.enterFullScreen([] {});
    char byte = session.open() ? 'y' : 'n';
    if (write(ready, &byte, 1) != 1) _exit(4);
    for (;;) pause();
  });
  EXPECT_EQ(LocalFlags() & (ECHO | ICANON | ISIG), 0u) << "not in raw mode";
  kill(pid_, SIGTERM);
  std::string out = Drain();
  int status = Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_NE(out.find("\033[?1049l"), std::string::npos) << "alternate screen not left";
  EXPECT_NE(out.find("\033[?25h"), std::string::npos) << "cursor not shown";
  EXPECT_EQ(LocalFlags() & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG});
}

TEST_F(OnPty, NormalEndUndoesEveryChange) {
  Start([](int ready) {
    bool left = false;
    {
      TerminalSession session;
      session.enterFullScreen([&left] { left = true; });
      if (write(ready, "y", 1) != 1) _exit(4);
      char key = 0;  // the parent types a key once it has looked
      if (read(session.fd(), &key, 1) != 1) _exit(6);
    }
    _exit(left ? 0 : 5);
  });
  EXPECT_EQ(LocalFlags() & (ECHO | ICANON), 0u) << "not in raw mode";
  ASSERT_EQ(write(master_, "k", 1), 1);
  Drain();
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the full screen was not left";
  EXPECT_EQ(LocalFlags() & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG});
}

TEST_F(OnPty, SizeAskedForIsGivenBackWhenTheFullScreenIsLeft) {
  Start([](int ready) {
    TerminalSession session;
    session.enterFullScreen([] {});
    if (write(ready, "y", 1) != 1) _exit(4);
    TerminalSize got = session.requestSize({50, 80});
    session.leaveFullScreen();
    _exit(got == TerminalSize{50, 80} ? 0 : 7);
  });
  // Play the terminal: grow when asked to.
  std::string out;
  char buffer[256];
  while (out.find("\033[8;50;80t") == std::string::npos) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    ASSERT_GT(n, 0) << "no size request";
    out.append(buffer, static_cast<std::size_t>(n));
  }
  winsize grown{50, 80, 0, 0};
  ioctl(master_, TIOCSWINSZ, &grown);
  out += Drain();
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the size asked for was not seen";
  std::size_t asked = out.find("\033[8;50;80t");
  std::size_t back = out.find("\033[8;24;80t");
  ASSERT_NE(asked, std::string::npos);
  ASSERT_NE(back, std::string::npos) << "the size found at start was not asked back";
  EXPECT_LT(asked, back);
}

TEST_F(OnPty, ChangeOfSizeIsNotedOnce) {
  Start([](int ready) {
    TerminalSession session;
    if (session.takeResize()) _exit(3);  // nothing changed yet
    if (write(ready, "y", 1) != 1) _exit(4);
    bool noted = false;
    for (int i = 0; i < 500 && !noted; ++i) {
      pollfd p{session.fd(), POLLIN, 0};
      poll(&p, 1, 10);
      noted = session.takeResize();
    }
    if (!noted) _exit(6);
    if (session.takeResize()) _exit(7);
    _exit(session.size() == TerminalSize{30, 100} ? 0 : 8);
  });
  winsize grown{30, 100, 0, 0};
  ioctl(master_, TIOCSWINSZ, &grown);
  Drain();
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zuvuza
