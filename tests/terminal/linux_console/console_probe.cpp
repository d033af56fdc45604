// Probe for the Linux virtual console, run inside the test guest as root:
// sums up and loads console fonts and Unicode maps, reports the console's
// mode and size, and runs a program on a console, reporting its stops and
// its end. Built static, so that it needs nothing in the guest.
//
//   console_probe info TTY               mode, keyboard type, active VT, size
//   console_probe font-sum TTY           font geometry, a hash of the glyphs,
//                                        the Unicode map's size and an
//                                        order-free hash of it
//   console_probe font-save TTY FILE     keeps font and Unicode map in FILE
//   console_probe font-restore TTY FILE  loads them back from FILE
//   console_probe font-8x8 TTY           loads an 8x8 font made from the
//                                        current one (its map stays)
//   console_probe font-make TTY W H N    loads a font of N glyphs W x H of
//                                        simple patterns (its map stays)
//   console_probe modes TTY              the keyboard mode and whether the
//                                        console reads UTF-8 (found by
//                                        writing one character in the
//                                        top left corner)
//   console_probe set-modes TTY utf8|8bit
//                                        keyboard and output in that mode
//   console_probe hangup TTY             hangs the terminal up (vhangup)
//   console_probe run TAG TTY PROG ARG...
//       runs PROG as the foreground job of TTY, its controlling terminal
//   console_probe run-nohup TAG TTY PROG ARG...
//       the same with SIGHUP ignored
//   console_probe run-user UID TAG TTY PROG ARG...
//       runs PROG as UID on TTY without a controlling terminal
//
// `run` and `run-user` report on standard output:
//   @@EVENT TAG started PID | stopped SIG | continued | exited N | killed SIG

#include <fcntl.h>
#include <grp.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kMaxGlyphs = 512;
constexpr unsigned kMaxSide = 32;
constexpr std::size_t kMaxFontBytes = kMaxGlyphs * kMaxSide * (kMaxSide / 8);

struct Font {
  unsigned width = 0;
  unsigned height = 0;
  unsigned count = 0;
  std::vector<unsigned char> data;  // 32 rows per glyph, as the kernel lays it
  std::vector<unipair> map;
};

// One whole line in a single write, so that lines from several processes on
// the serial line do not mix.
void Line(const std::string& text) {
  std::string line = text + "\n";
  ssize_t ignored = write(STDOUT_FILENO, line.data(), line.size());
  (void)ignored;
}

[[noreturn]] void Fail(const std::string& what) {
  std::string text = "console_probe: " + what + ": " + std::strerror(errno) + "\n";
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
  std::exit(1);
}

int OpenTty(const char* path) {
  int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(std::string("open ") + path);
  return fd;
}

std::uint64_t Fnv(const unsigned char* bytes, std::size_t size) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::size_t GlyphBytes(unsigned width) {
  return std::size_t{(width + 7) / 8} * kMaxSide;
}

bool ReadMap(int fd, std::vector<unipair>& map) {
  unimapdesc desc{};
  // With no room the kernel answers ENOMEM and tells the count.
  if (ioctl(fd, GIO_UNIMAP, &desc) == 0) {
    map.clear();
    return true;
  }
  if (errno != ENOMEM) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    map.assign(desc.entry_ct, unipair{});
    desc.entries = map.data();
    if (ioctl(fd, GIO_UNIMAP, &desc) == 0) {
      map.resize(desc.entry_ct);
      return true;
    }
    if (errno != ENOMEM) return false;
  }
  return false;
}

Font ReadFont(int fd) {
  Font font;
  font.data.assign(kMaxFontBytes, 0);
  console_font_op op{};
  op.op = KD_FONT_OP_GET;
  op.width = kMaxSide;
  op.height = kMaxSide;
  op.charcount = kMaxGlyphs;
  op.data = font.data.data();
  if (ioctl(fd, KDFONTOP, &op) != 0) Fail("KDFONTOP get");
  font.width = op.width;
  font.height = op.height;
  font.count = op.charcount;
  font.data.resize(GlyphBytes(font.width) * font.count);
  if (!ReadMap(fd, font.map)) Fail("GIO_UNIMAP");
  return font;
}

bool LoadMap(int fd, std::vector<unipair> map) {
  unimapinit init{};
  if (ioctl(fd, PIO_UNIMAPCLR, &init) != 0) return false;
  unimapdesc desc{};
  desc.entry_ct = static_cast<unsigned short>(map.size());
  desc.entries = map.data();
  return ioctl(fd, PIO_UNIMAP, &desc) == 0;
}

bool LoadGlyphs(int fd, const Font& font) {
  std::vector<unsigned char> data = font.data;
  console_font_op op{};
  op.op = KD_FONT_OP_SET;
  op.width = font.width;
  op.height = font.height;
  op.charcount = font.count;
  op.data = data.data();
  return ioctl(fd, KDFONTOP, &op) == 0;
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The map is hashed sorted: the kernel hands it out in an order of its own.
std::string Summary(const Font& font) {
  std::vector<unipair> sorted = font.map;
  std::sort(sorted.begin(), sorted.end(), [](const unipair& a, const unipair& b) {
    return a.unicode != b.unicode ? a.unicode < b.unicode : a.fontpos < b.fontpos;
  });
  std::vector<unsigned char> bytes;
  for (const unipair& pair : sorted) {
    bytes.push_back(static_cast<unsigned char>(pair.unicode >> 8));
    bytes.push_back(static_cast<unsigned char>(pair.unicode));
    bytes.push_back(static_cast<unsigned char>(pair.fontpos >> 8));
    bytes.push_back(static_cast<unsigned char>(pair.fontpos));
  }
  return "count=" + std::to_string(font.count) + " width=" + std::to_string(font.width) +
         " height=" + std::to_string(font.height) +
         " glyphs=" + Hex(Fnv(font.data.data(), font.data.size())) +
         " unimap=" + std::to_string(font.map.size()) + ":" + Hex(Fnv(bytes.data(), bytes.size()));
}

std::string SizeOf(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) Fail("TIOCGWINSZ");
  return std::to_string(ws.ws_row) + " " + std::to_string(ws.ws_col);
}

// File layout: "CONFONT1", width, height, count, map size (4 bytes each,
// native order), glyph data, map pairs.
void SaveFont(const Font& font, const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) Fail(std::string("open ") + path);
  std::uint32_t head[4] = {font.width, font.height, font.count,
                           static_cast<std::uint32_t>(font.map.size())};
  std::fwrite("CONFONT1", 1, 8, file);
  std::fwrite(head, sizeof head, 1, file);
  std::fwrite(font.data.data(), 1, font.data.size(), file);
  std::fwrite(font.map.data(), sizeof(unipair), font.map.size(), file);
  if (std::fclose(file) != 0) Fail("write font file");
}

Font LoadFontFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) Fail(std::string("open ") + path);
  char magic[8];
  std::uint32_t head[4];
  Font font;
  if (std::fread(magic, 1, 8, file) != 8 || std::memcmp(magic, "CONFONT1", 8) != 0 ||
      std::fread(head, sizeof head, 1, file) != 1) {
    errno = EINVAL;
    Fail("font file");
  }
  font.width = head[0];
  font.height = head[1];
  font.count = head[2];
  font.data.resize(GlyphBytes(font.width) * font.count);
  font.map.resize(head[3]);
  if (std::fread(font.data.data(), 1, font.data.size(), file) != font.data.size() ||
      std::fread(font.map.data(), sizeof(unipair), font.map.size(), file) != font.map.size()) {
    errno = EINVAL;
    Fail("font file");
  }
  std::fclose(file);
  return font;
}

// An 8x8 font from the current one: each new row is the OR of the rows it
// stands for, so that thin lines stay visible. A test font only.
Font EightByEight(const Font& from) {
  Font font;
  font.width = 8;
  font.height = 8;
  font.count = std::min(from.count, 256u);
  font.data.assign(GlyphBytes(8) * font.count, 0);
  std::size_t pitch = GlyphBytes(from.width);
  for (unsigned glyph = 0; glyph < font.count; ++glyph) {
    const unsigned char* in = from.data.data() + glyph * pitch;
    unsigned char* out = font.data.data() + glyph * GlyphBytes(8);
    for (unsigned row = 0; row < from.height; ++row) {
      unsigned char bits = in[row * ((from.width + 7) / 8)];  // leftmost 8 columns
      out[row * 8 / from.height] |= bits;
    }
  }
  return font;
}

// Glyphs of a pattern that differs from glyph to glyph and row to row.
Font PatternFont(const Font& from, unsigned width, unsigned height, unsigned count) {
  Font font;
  font.width = width;
  font.height = height;
  font.count = count;
  font.map = from.map;
  std::size_t pitch = GlyphBytes(width);
  std::size_t rowBytes = (width + 7) / 8;
  font.data.assign(pitch * count, 0);
  for (unsigned glyph = 0; glyph < count; ++glyph) {
    for (unsigned row = 0; row < height; ++row) {
      for (std::size_t byte = 0; byte < rowBytes; ++byte) {
        font.data[glyph * pitch + row * rowBytes + byte] =
            static_cast<unsigned char>((glyph * 7 + row * 13 + byte * 5) ^ (glyph >> 3));
      }
    }
  }
  return font;
}

// The number N of /dev/ttyN.
int ConsoleNumber(const char* path) {
  const char* digits = path + std::strlen(path);
  while (digits > path && digits[-1] >= '0' && digits[-1] <= '9') --digits;
  return std::atoi(digits);
}

// Writes U+00E9 in the top left corner and reads where the cursor went:
// one cell on a console that reads UTF-8, two on one that reads bytes.
int Modes(const char* path) {
  int fd = OpenTty(path);
  int mode = -1;
  if (ioctl(fd, KDGKBMODE, &mode) != 0) Fail("KDGKBMODE");
  const char probe[] = "\0337\033[1;1H\303\251";
  if (write(fd, probe, sizeof probe - 1) != static_cast<ssize_t>(sizeof probe - 1)) Fail("write");
  std::string vcsa = "/dev/vcsa" + std::to_string(ConsoleNumber(path));
  int screen = open(vcsa.c_str(), O_RDONLY | O_CLOEXEC);
  unsigned char head[4] = {};
  if (screen < 0 || read(screen, head, sizeof head) != sizeof head) Fail("read " + vcsa);
  close(screen);
  if (write(fd, "\0338", 2) != 2) Fail("write");
  const char* names[] = {"raw", "xlate", "mediumraw", "unicode", "off"};
  Line(std::string("modes kb=") + (mode >= 0 && mode <= 4 ? names[mode] : std::to_string(mode)) +
       " out=" +
       (head[2] == 1   ? "utf8"
        : head[2] == 2 ? "8bit"
                       : "?" + std::to_string(head[2])));
  return 0;
}

int SetModes(const char* path, const std::string& which) {
  int fd = OpenTty(path);
  bool utf8 = which == "utf8";
  if (ioctl(fd, KDSKBMODE, utf8 ? K_UNICODE : K_XLATE) != 0) Fail("KDSKBMODE");
  const char* out = utf8 ? "\033%G" : "\033%@";
  if (write(fd, out, 3) != 3) Fail("write");
  return 0;
}

int Info(const char* path) {
  int fd = OpenTty(path);
  int mode = -1;
  char kb = 0;
  vt_stat state{};
  std::string text = "info";
  text += ioctl(fd, KDGETMODE, &mode) == 0
              ? std::string(" mode=") + (mode == KD_TEXT ? "text" : std::to_string(mode))
              : " mode=error:" + std::to_string(errno);
  text += ioctl(fd, KDGKBTYPE, &kb) == 0 ? " kbtype=" + std::to_string(kb)
                                         : " kbtype=error:" + std::to_string(errno);
  text += ioctl(fd, VT_GETSTATE, &state) == 0 ? " active=" + std::to_string(state.v_active)
                                              : " active=error:" + std::to_string(errno);
  text += " size=" + SizeOf(fd);
  Line(text);
  return 0;
}

volatile sig_atomic_t jobGroup = 0;

// As a shell on a hang-up: the job is sent SIGHUP too (the kernel signals
// the session's leader only), and this process stays to report its end.
void ForwardHangUp(int) {
  if (jobGroup > 0) kill(-jobGroup, SIGHUP);
}

// Reports the job's stops and its end from waitpid until it ends.
int Watch(const std::string& tag, pid_t job, int tty) {
  std::string say = "@@EVENT " + tag + " ";
  Line(say + "started " + std::to_string(job));
  for (;;) {
    int status = 0;
    pid_t got = waitpid(job, &status, WUNTRACED | WCONTINUED);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("waitpid");
    }
    if (WIFSTOPPED(status)) {
      Line(say + "stopped " + std::to_string(WSTOPSIG(status)));
    } else if (WIFCONTINUED(status)) {
      Line(say + "continued");
    } else if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tty >= 0) tcsetpgrp(tty, getpgrp());
      Line(say + (WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status))
                                    : "killed " + std::to_string(WTERMSIG(status))));
      return 0;
    }
  }
}

void OnTty(int fd) {
  dup2(fd, 0);
  dup2(fd, 1);
  dup2(fd, 2);
  if (fd > 2) close(fd);
}

// Acts as a job control shell would for one job: a session of its own with
// TTY as its controlling terminal, the job in a process group of its own in
// the foreground. The job's group is not orphaned (this process, its parent,
// is in the same session), so SIGTSTP can stop it.
int Run(const char* tag, const char* path, char** argv, bool ignoreHangUp) {
  pid_t first = fork();
  if (first < 0) Fail("fork");
  if (first > 0) return 0;  // the caller's shell goes on at once
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  if (setsid() < 0) Fail("setsid");
  int fd = open(path, O_RDWR);  // a session leader's first tty becomes its own
  if (fd < 0) Fail(std::string("open ") + path);
  if (ioctl(fd, TIOCSCTTY, 0) != 0 && errno != EPERM) Fail("TIOCSCTTY");
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigaddset(&block, SIGCHLD);
  sigprocmask(SIG_BLOCK, &block, &old);
  pid_t job = fork();
  if (job < 0) Fail("fork");
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(fd, getpid());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGHUP, SIGTERM})
      signal(s, SIG_DFL);
    if (ignoreHangUp) signal(SIGHUP, SIG_IGN);
    OnTty(fd);
    execv(argv[0], argv);
    Fail(std::string("exec ") + argv[0]);
  }
  setpgid(job, job);
  tcsetpgrp(fd, job);
  jobGroup = job;
  struct sigaction forward {};
  forward.sa_handler = ForwardHangUp;
  sigaction(SIGHUP, &forward, nullptr);
  return Watch(tag, job, fd);
}

// The job as a user who may not change the console's font: not root, and
// the console, opened here, is not its controlling terminal.
int RunUser(const char* uid_text, const char* tag, const char* path, char** argv) {
  uid_t uid = static_cast<uid_t>(std::strtoul(uid_text, nullptr, 10));
  pid_t first = fork();
  if (first < 0) Fail("fork");
  if (first > 0) return 0;
  if (setsid() < 0) Fail("setsid");
  pid_t job = fork();
  if (job < 0) Fail("fork");
  if (job == 0) {
    OnTty(OpenTty(path));
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) Fail("drop to user");
    execv(argv[0], argv);
    Fail(std::string("exec ") + argv[0]);
  }
  return Watch(tag, job, -1);
}

int Usage() {
  std::fputs(
      "usage: console_probe info|font-sum|font-save|font-restore|font-8x8|font-make|modes|"
      "set-modes|hangup|run|run-nohup|run-user ...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1];
  const char* path = argv[2];
  if (command == "info") return Info(path);
  if (command == "font-sum") {
    Line("font " + Summary(ReadFont(OpenTty(path))));
    return 0;
  }
  if (command == "font-save" && argc == 4) {
    SaveFont(ReadFont(OpenTty(path)), argv[3]);
    return 0;
  }
  if (command == "font-restore" && argc == 4) {
    int fd = OpenTty(path);
    Font font = LoadFontFile(argv[3]);
    if (!LoadGlyphs(fd, font)) Fail("KDFONTOP set");
    if (!LoadMap(fd, font.map)) Fail("PIO_UNIMAP");
    return 0;
  }
  if (command == "font-8x8") {
    int fd = OpenTty(path);
    if (!LoadGlyphs(fd, EightByEight(ReadFont(fd)))) Fail("KDFONTOP set");
    return 0;
  }
  if (command == "font-make" && argc == 6) {
    int fd = OpenTty(path);
    Font font = PatternFont(ReadFont(fd), static_cast<unsigned>(std::atoi(argv[3])),
                            static_cast<unsigned>(std::atoi(argv[4])),
                            static_cast<unsigned>(std::atoi(argv[5])));
    if (!LoadGlyphs(fd, font)) Fail("KDFONTOP set");
    return 0;
  }
  if (command == "modes") return Modes(path);
  if (command == "set-modes" && argc == 4) return SetModes(path, argv[3]);
  if (command == "hangup") {
    if (ioctl(OpenTty(path), TIOCVHANGUP) != 0) Fail("TIOCVHANGUP");
    return 0;
  }
  if (command == "run" && argc >= 5) return Run(argv[2], argv[3], argv + 4, false);
  if (command == "run-nohup" && argc >= 5) return Run(argv[2], argv[3], argv + 4, true);
  if (command == "run-user" && argc >= 6) return RunUser(argv[2], argv[3], argv[4], argv + 5);
  return Usage();
}
