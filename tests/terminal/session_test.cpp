// The terminal session's signal handling and restore, each in a child
// process: headless (a new session, so no controlling terminal), or on a
// pseudo-terminal of its own.
#include "terminal/session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/headless_child.h"
#include "support/own_environment.h"

namespace zuvuza {
namespace {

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

// Without a terminal there is nothing to restore: no handler is installed
// and no signal blocked, SIGINT alone is ignored.
TEST(TerminalSession, WithoutATerminalOnlyInterruptChanges) {
  int status = RunHeadless([] {
    const int kept[] = {SIGTERM, SIGHUP, SIGSEGV, SIGTSTP, SIGCONT, SIGWINCH, SIGRTMIN};
    struct sigaction before[std::size(kept)] = {};
    for (std::size_t i = 0; i < std::size(kept); ++i) sigaction(kept[i], nullptr, &before[i]);
    sigset_t maskBefore;
    sigprocmask(SIG_BLOCK, nullptr, &maskBefore);

    TerminalSession session;
    if (session.open()) _exit(2);
    for (std::size_t i = 0; i < std::size(kept); ++i) {
      struct sigaction now {};
      sigaction(kept[i], nullptr, &now);
      if (now.sa_handler != before[i].sa_handler) _exit(3);
    }
    struct sigaction interrupt {};
    sigaction(SIGINT, nullptr, &interrupt);
    if (interrupt.sa_handler != SIG_IGN) _exit(4);
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int signal : {SIGTSTP, SIGCONT, SIGWINCH})
      if (sigismember(&mask, signal) != sigismember(&maskBefore, signal)) _exit(5);
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A blank screen of `rows` x `columns` for the session to show.
struct BlankScreen {
  BlankScreen(int rows, int columns) : cells(static_cast<std::size_t>(rows * columns * 2), 0) {
    view.rows = rows;
    view.columns = columns;
    view.startScreen = false;
    view.cells = cells;
  }
  std::vector<std::uint8_t> cells;
  ScreenView view;
};

// A child on a pseudo-terminal of its own; the test holds the master side.
class OnPty : public testing::Test {
 protected:
  // Forks a child whose controlling terminal is a new pty (its standard
  // files too), with an environment of its own (an xterm, UTF-8); the child
  // runs `body`, which tells the parent it is ready by writing a byte to
  // `ready`.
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
      UseOwnEnvironment({{"TERM", "xterm"}, {"LANG", "C.UTF-8"}});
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

// On a terminal, where the session's handlers are installed: each signal
// that ends the process still ends it, by that signal, once the handler
// has given the terminal back.
TEST_F(OnPty, FatalSignalsEndTheProcessByThemselves) {
  for (int signal : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGPIPE, SIGUSR1, SIGRTMIN}) {
    Start([signal](int ready) {
      // As a process starts (a sanitizer's own handler put aside): nothing
      // of the session may keep the signal from ending it.
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      sigaction(signal, &fallback, nullptr);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      TerminalSession session;
      if (!session.open()) _exit(2);
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      if (now.sa_handler == SIG_DFL) _exit(3);  // no handler: nothing tested
      BlankScreen screen(24, 80);
      session.fullScreen().enter(screen.view);
      termios taken{};
      tcgetattr(session.device().fd(), &taken);
      if ((taken.c_lflag & (ECHO | ICANON)) != 0) _exit(6);  // not raw: nothing to restore
      if (write(ready, "y", 1) != 1) _exit(4);
      raise(signal);
      _exit(5);
    });
    std::string out = Drain();
    int status = Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", wait status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_NE(out.find("\033[?1049l"), std::string::npos) << "signal " << signal;
    EXPECT_EQ(LocalFlags() & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG})
        << "signal " << signal << ": the settings not put back";
    close(master_);
    master_ = -1;
  }
}

TEST_F(OnPty, SigtermRestoresTheTerminalAndLeavesTheFullScreen) {
  Start([](int ready) {
    TerminalSession session;
    BlankScreen screen(24, 80);
    session.fullScreen().enter(screen.view);
    session.fullScreen().present(screen.view);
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
    {
      TerminalSession session;
      BlankScreen screen(24, 80);
      session.fullScreen().enter(screen.view);
      if (write(ready, "y", 1) != 1) _exit(4);
      char key = 0;  // the parent types a key once it has looked
      if (read(session.device().fd(), &key, 1) != 1) _exit(6);
    }
    _exit(0);
  });
  EXPECT_EQ(LocalFlags() & (ECHO | ICANON), 0u) << "not in raw mode";
  ASSERT_EQ(write(master_, "k", 1), 1);
  std::string out = Drain();
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::size_t entered = out.find("\033[?1049h");
  std::size_t left = out.rfind("\033[?1049l");
  ASSERT_NE(entered, std::string::npos) << "the full screen was not entered";
  ASSERT_NE(left, std::string::npos) << "the full screen was not left";
  EXPECT_LT(entered, left);
  EXPECT_EQ(LocalFlags() & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG});
}

TEST_F(OnPty, SizeAskedForIsGivenBackBeforeTheFullScreenIsLeft) {
  Start([](int ready) {
    TerminalSession session;
    if (write(ready, "y", 1) != 1) _exit(4);
    // The parent takes each size in its own time: looked for until it has,
    // within a bound that only a lost request reaches.
    auto reaches = [&session](TerminalSize size) {
      for (int i = 0; i < 1000 && session.device().size() != size; ++i) usleep(10000);
      return session.device().size() == size;
    };
    BlankScreen screen(50, 80);
    session.fullScreen().enter(screen.view);
    if (!reaches(TerminalSize{50, 80})) _exit(7);
    session.fullScreen().leave();
    _exit(reaches(TerminalSize{24, 80}) ? 0 : 8);
  });
  // Play the terminal: take each size asked for.
  std::string out;
  char buffer[256];
  std::size_t seen = 0;
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; (at = out.find("\033[8;", seen)) != std::string::npos;) {
      std::size_t end = out.find('t', at);
      if (end == std::string::npos) break;
      int rows = 0, columns = 0;
      if (std::sscanf(out.c_str() + at, "\033[8;%d;%dt", &rows, &columns) == 2) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
      }
      seen = end + 1;
    }
  }
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the sizes asked for were not seen";
  std::size_t entered = out.find("\033[?1049h");
  std::size_t asked = out.find("\033[8;50;80t");
  std::size_t home = out.find("\033[H\033[2J", asked);
  std::size_t back = out.find("\033[8;24;80t");
  std::size_t left = out.find("\033[?1049l");
  ASSERT_NE(asked, std::string::npos) << "no size request";
  ASSERT_NE(back, std::string::npos) << "the size found at start was not asked back";
  // The alternate screen, the request; then cleared with the cursor home,
  // the size back, and the alternate screen left last.
  EXPECT_LT(entered, asked);
  EXPECT_LT(asked, home);
  EXPECT_LT(home, back);
  EXPECT_LT(back, left);
  EXPECT_NE(left, std::string::npos);
}

TEST_F(OnPty, ChangeOfSizeIsNotedOnceWhetherItWaitedOrWasCaught) {
  // The parent says through this pipe that it has resized the terminal;
  // the resize signal is sent before the resize returns.
  int resized[2];
  int checked[2];  // and the child that it has taken the first change
  ASSERT_EQ(pipe(resized), 0);
  ASSERT_EQ(pipe(checked), 0);
  Start([&resized, &checked](int ready) {
    close(resized[1]);
    close(checked[0]);
    TerminalSession session;
    if (TerminalSignals::TakeResize()) _exit(3);  // nothing changed yet
    if (write(ready, "y", 1) != 1) _exit(4);
    char byte = 0;
    if (read(resized[0], &byte, 1) != 1) _exit(9);
    // Blocked outside the wait, the signal waits; it is taken once, with
    // the size read after it.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGWINCH) != 1) _exit(10);
    if (!TerminalSignals::TakeResize()) _exit(5);
    if (TerminalSignals::TakeResize()) _exit(7);
    sigpending(&pending);
    if (sigismember(&pending, SIGWINCH) == 1) _exit(11);
    if (session.device().size() != TerminalSize{30, 100}) _exit(8);
    // Caught while the process sleeps, it is noted once too.
    if (write(checked[1], "y", 1) != 1) _exit(4);
    pollfd p{session.device().fd(), POLLIN, 0};
    timespec bound{5, 0};  // reached only when the signal is lost
    ppoll(&p, 1, &bound, &TerminalSignals::WaitMask());
    if (!TerminalSignals::TakeResize()) _exit(6);
    if (TerminalSignals::TakeResize()) _exit(7);
    _exit(session.device().size() == TerminalSize{40, 120} ? 0 : 8);
  });
  close(resized[0]);
  winsize grown{30, 100, 0, 0};
  ioctl(master_, TIOCSWINSZ, &grown);
  ASSERT_EQ(write(resized[1], "r", 1), 1);
  close(resized[1]);
  close(checked[1]);
  char byte = 0;
  ASSERT_EQ(read(checked[0], &byte, 1), 1);
  close(checked[0]);
  winsize larger{40, 120, 0, 0};
  ioctl(master_, TIOCSWINSZ, &larger);
  Drain();
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zuvuza
