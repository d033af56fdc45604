"""A pseudo-terminal that plays the user's terminal for the built program.

It records every byte the program writes, in order; carries out the xterm
window-size request (CSI 8 ; rows ; columns t) when asked to, as xterm with
allowWindowOps does; reports the program's stops and continues; and lets a
test type keys, resize, send signals at chosen moments and hang up.

The program runs as a shell would run it: in a process group of its own,
in the foreground of the terminal, its parent (the session leader) waiting
for it, with an environment of the case's own (environment()) and nothing
of the caller's terminal: neither its variables nor its descriptors. Where
a case needs it, it runs without a controlling terminal, with closed
standard files, with resource limits, or with signals ignored or blocked.

Nothing here waits for a time to pass: every wait is for an event (bytes,
a size, a status, the end of the output), bounded by a generous deadline.
"""

import fcntl
import os
import pty
import re
import resource
import select
import signal
import struct
import termios
import threading
import time

SIZE_REQUEST = re.compile(rb"\x1b\[8;(\d+);(\d+)t")

# xterm's strings, as its terminal description gives them.
ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
CLEAR_HOME = b"\x1b[H\x1b[2J"
SHOW_CURSOR = b"\x1b[?25h"
BANNER = b"zuvuza year calendar - press any key to quit"
DEADLINE = 20.0  # seconds any awaited event may take on a loaded machine
# The numbers of the system calls a test looks for the program asleep in,
# by machine.
SYSCALLS = {"x86_64": {"write": 1, "poll": 7, "ppoll": 271}, "aarch64": {"write": 64, "ppoll": 73},
            "riscv64": {"write": 64, "ppoll": 73}, "ppc64le": {"write": 4, "ppoll": 281},
            "s390x": {"write": 4, "ppoll": 302}}


# What a run takes from the caller's environment: where programs are, and
# the options of the sanitizers a build may have. Nothing that describes the
# caller's terminal (TERM, TERMINFO*, LINES, COLUMNS, KONSOLE_VERSION,
# INSIDE_EMACS, TMUX, NO_COLOR, the locale) reaches the program.
PASSED_THROUGH = ("PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


class Failure(Exception):
    pass


def environment(**variables):
    """A run's environment: PASSED_THROUGH from the caller, TERM=xterm and
    LANG=C.UTF-8, then `variables` (a variable given None is left out)."""
    env = {name: os.environ[name] for name in PASSED_THROUGH if name in os.environ}
    env.update(TERM="xterm", LANG="C.UTF-8")
    for name, value in variables.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def get_size(fd):
    rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    return rows, columns


class PtyRun:
    """One run of the program on a pseudo-terminal of its own; the end of a
    `with` block closes it."""

    def __init__(self, program, args, rows=24, columns=80, env=None, grows=False,
                 largest=None, hold_requests=False, hold_output=False, controlling=True,
                 close_standard=(), stdin=None, stdout=None, stderr=None, limits=None,
                 ignore=(), blocked=(), keep_left=False, background=False, answers=None,
                 hold_answers=False, typed_ahead=b""):
        """grows: the size request is carried out; largest (rows, columns): no
        more than that fits the screen, so a larger request is carried out as
        far as it goes; hold_requests: the requests are only noted, until
        carry_out_held() carries them out in order (a slow or remote terminal
        that acts on them late) or hold_requests is set False (the later ones
        carried out at once). hold_output: the terminal takes no
        output (as after an XOFF) until release_output(), so the program
        waits in its first write to it. close_standard: the standard files
        (0-2) closed at the start (True for all three). ignore, blocked:
        signals ignored, or blocked, at the start. keep_left: what the
        program left unread on the terminal is read once it has ended, as
        the shell would read it next (`left`). background: the job is
        started in the background, as `&` does, until to_foreground().
        answers: {query: answer} the terminal answers as the queries come
        (echo=True for each query: the terminal sends the query itself back);
        hold_answers: only once answer_held() is called. typed_ahead: typed
        before the program starts, as a user types while the shell starts it."""
        self.program = os.path.realpath(program)
        self.grows = grows
        self.largest = largest
        self.hold_requests = hold_requests
        self.held = []  # (rows, columns) of the requests held, not yet carried out
        self.left = None  # with keep_left: what the program left unread
        self.output = bytearray()
        self.busy = False  # the reader has bytes it has not yet added to output
        self.ended = False  # the output is over: every holder of the terminal is gone
        self.scanned = 0
        self.requests = []  # (rows, columns, offset in output) of each size request
        self.answers = answers or {}
        self.hold_answers = hold_answers
        self.held_answers = []
        self.queries = []  # (query, offset in output) of each query answered or held
        self.queries_scanned = 0
        # (offset, (rows, columns)) of each ESC[?1049l: the size the terminal
        # had when it read it, before any request that came with it is
        # carried out (without an alternate screen, size() at the end is it).
        self.leaves = []
        self.events = []  # "stopped", "continued", from the session leader
        self.status = None
        self.lock = threading.Condition()
        self.closed = False
        run_environment = dict(env if env is not None else environment())
        master, slave = pty.openpty()
        self.terminal_name = os.ttyname(slave)
        set_size(slave, rows, columns)
        # Cooked, as a shell leaves the terminal.
        attributes = termios.tcgetattr(slave)
        attributes[3] |= termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN
        attributes[1] |= termios.OPOST
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        if hold_output:
            termios.tcflow(slave, termios.TCOOFF)
        self.cooked = termios.tcgetattr(master)
        if typed_ahead:
            # Queued on the terminal (its line unfinished, in cooked mode)
            # before the program exists.
            os.write(master, typed_ahead)
        events_read, events_write = os.pipe()
        leader = os.fork()
        if leader == 0:  # the session leader: a shell running one job
            try:
                os.close(master)
                os.close(events_read)
                # The caller's standard input and output (its terminal,
                # maybe) are none of the leader's business.
                null = os.open(os.devnull, os.O_RDWR)
                os.dup2(null, 0)
                os.dup2(null, 1)
                os.close(null)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                job = os.fork()
                if job == 0:
                    closed = (0, 1, 2) if close_standard is True else tuple(close_standard)
                    self._exec_job(program, args, run_environment, slave, controlling,
                                   closed, stdin, stdout, stderr, limits, ignore, blocked,
                                   background)
                if background:
                    # As a shell's fg: the terminal to the job, then a continue.
                    def to_foreground(*_):
                        os.tcsetpgrp(slave, job)
                        os.killpg(job, signal.SIGCONT)
                    signal.signal(signal.SIGUSR1, to_foreground)
                    try:
                        os.setpgid(job, job)
                    except OSError:
                        pass
                elif controlling:
                    # As the job does itself, whichever comes first; once it
                    # has started the program these fail, and need not work.
                    try:
                        os.setpgid(job, job)
                        os.tcsetpgrp(slave, job)
                    except OSError:
                        pass
                os.write(events_write, b"pid %d\n" % job)
                while True:
                    _, status = os.waitpid(job, os.WUNTRACED | os.WCONTINUED)
                    if os.WIFSTOPPED(status):
                        os.write(events_write, b"stopped\n")
                    elif os.WIFCONTINUED(status):
                        os.write(events_write, b"continued\n")
                    else:
                        if keep_left:
                            os.write(events_write, b"left %s\n" % self._unread(slave).hex().encode())
                        os.write(events_write, b"status %d\n" % status)
                        os._exit(0)
            except BaseException:
                os._exit(99)
        os.close(slave)
        os.close(events_write)
        self.leader = leader
        self.master = master
        self.events_fd = events_read
        line = self._event_line()
        if not line.startswith("pid "):
            raise Failure("the program did not start: %r" % line)
        self.pid = int(line.split()[1])
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.watcher = threading.Thread(target=self._watch, daemon=True)
        self.watcher.start()

    @staticmethod
    def _exec_job(program, args, environment, slave, controlling, closed,
                  stdin, stdout, stderr, limits, ignore, blocked, background=False):
        try:
            if background:
                os.setpgid(0, 0)
            elif controlling:
                os.setpgid(0, 0)
                os.tcsetpgrp(slave, os.getpid())
            else:
                os.setsid()  # a session of its own: no controlling terminal
            for number in range(1, signal.NSIG):
                try:
                    signal.signal(number, signal.SIG_DFL)
                except (OSError, ValueError):
                    pass
            for number in ignore:
                signal.signal(number, signal.SIG_IGN)
            files = [stdin, stdout, stderr]
            for fd, name in enumerate(files):
                if isinstance(name, int):
                    os.dup2(name, fd)
                elif name is not None:
                    opened = os.open(name, os.O_RDONLY if fd == 0 else os.O_WRONLY)
                    os.dup2(opened, fd)
                    os.close(opened)
                else:
                    os.dup2(slave, fd)
            for fd in range(3, 256):
                try:
                    os.close(fd)
                except OSError:
                    pass
            for fd in closed:
                os.close(fd)
            for limit, value in (limits or {}).items():
                resource.setrlimit(limit, (value, value))
            signal.pthread_sigmask(signal.SIG_SETMASK, list(blocked))
            os.execve(program, [program] + list(args), environment)
        finally:
            os._exit(127)

    @staticmethod
    def _unread(slave):
        """What is queued on the terminal for its next reader, as the shell
        would read it once the program has ended; the settings as found."""
        os.tcsetpgrp(slave, os.getpgrp())
        settings = termios.tcgetattr(slave)
        reading = termios.tcgetattr(slave)
        reading[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG)
        reading[6][termios.VMIN] = 0
        reading[6][termios.VTIME] = 0
        termios.tcsetattr(slave, termios.TCSANOW, reading)
        left = b""
        while True:
            chunk = os.read(slave, 4096)
            if not chunk:
                break
            left += chunk
        termios.tcsetattr(slave, termios.TCSANOW, settings)
        return left

    def _event_line(self):
        line = b""
        while not line.endswith(b"\n"):
            chunk = os.read(self.events_fd, 1)
            if not chunk:
                return ""
            line += chunk
        return line.decode().strip()

    def _watch(self):
        while True:
            line = self._event_line()
            with self.lock:
                if not line:
                    if self.status is None:
                        self.status = "lost"
                    self.lock.notify_all()
                    return
                if line.startswith("status "):
                    self.status = int(line.split()[1])
                elif line.startswith("left"):
                    self.left = bytes.fromhex(line[4:].strip())
                else:
                    self.events.append(line)
                self.lock.notify_all()

    def _read(self):
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.1)
            except (OSError, ValueError):
                return
            with self.lock:
                if self.closed:
                    return
                if not ready:
                    continue
                self.busy = True
            try:
                data = os.read(self.master, 65536)
            except OSError:
                data = b""  # EIO: the last holder of the terminal has closed it
            with self.lock:
                self.busy = False
                if not data:
                    self.ended = True
                    self.lock.notify_all()
                    return
                start = max(0, len(self.output) - len(LEAVE_ALTERNATE) + 1)
                self.output += data
                leave = self.output.find(LEAVE_ALTERNATE, start)
                while leave >= 0:
                    self.leaves.append((leave, self._size_now()))
                    leave = self.output.find(LEAVE_ALTERNATE, leave + 1)
                for match in SIZE_REQUEST.finditer(self.output, self.scanned):
                    rows, columns = int(match.group(1)), int(match.group(2))
                    self.requests.append((rows, columns, match.start()))
                    if self.grows and self.hold_requests:
                        self.held.append((rows, columns))
                    elif self.grows:
                        self._take_size(rows, columns)
                    self.scanned = match.end()
                # A request cut off at the end is found whole next time.
                self.scanned = max(self.scanned, len(self.output) - 16)
                self._answer_queries()
                self.lock.notify_all()

    def _answer_queries(self):
        if not self.answers:
            return
        longest = max(len(query) for query in self.answers)
        while True:
            found = [(self.output.find(query, self.queries_scanned), query)
                     for query in self.answers]
            found = [(at, query) for at, query in found if at >= 0]
            if not found:
                break
            at, query = min(found)
            self.queries.append((query, at))
            self.queries_scanned = at + len(query)
            answer = query if self.answers[query] is True else self.answers[query]
            if self.hold_answers:
                self.held_answers.append(answer)
            else:
                os.write(self.master, answer)
        self.queries_scanned = max(self.queries_scanned, len(self.output) - longest)

    def answer_held(self):
        """The terminal sends the answers it held back, in order."""
        with self.lock:
            self.hold_answers = False
            held, self.held_answers = self.held_answers, []
        for answer in held:
            os.write(self.master, answer)

    def _size_now(self):
        try:
            return get_size(self.master)
        except OSError:
            return None

    def _take_size(self, rows, columns):
        if self.largest:
            rows, columns = min(rows, self.largest[0]), min(columns, self.largest[1])
        set_size(self.master, rows, columns)

    def _all_read(self):
        """Nothing written to the terminal is left unread: the reader holds
        no bytes it has not added, and the master has none for it (a poll of
        the master also waits for bytes still on their way to it)."""
        if self.ended or self.closed:
            return True
        if self.busy:
            return False
        ready, _, _ = select.select([self.master], [], [], 0)
        return not ready

    # ---- What a test does ----

    def wait_until(self, what, condition, deadline=DEADLINE):
        end = time.monotonic() + deadline
        with self.lock:
            while not condition():
                left = end - time.monotonic()
                if left <= 0:
                    raise Failure("timed out waiting for %s; output so far: %r" %
                                  (what, bytes(self.output[-400:])))
                self.lock.wait(min(left, 0.1))

    def wait_for(self, text, after=0):
        """Waits for `text` in the output from offset `after`; gives its offset."""
        self.wait_until(repr(text), lambda: self.output.find(text, after) >= 0)
        return self.output.find(text, after)

    def wait_sheet(self, after=0):
        return self.wait_for(BANNER, after)

    def wait_event(self, event, count=1):
        """Waits for the count-th such event ("stopped", "continued")."""
        self.wait_until("%s (%d)" % (event, count), lambda: self.events.count(event) >= count)

    def wait_read(self):
        """While the program is stopped (or once it has ended), when nothing
        more can come: waits until all it has written has been read."""
        self.wait_until("all the output read", self._all_read)
        return len(self.output)

    def wait_exit(self, deadline=DEADLINE):
        """Waits for the status, and for the end of the output: the terminal
        is closed once the program and the session leader, the last of those
        that hold it, are gone; then everything written has been read."""
        self.wait_until("the program to end and its output to be read",
                        lambda: self.status is not None and (self.ended or self.closed),
                        deadline)
        return self.status

    def type(self, data):
        os.write(self.master, data)

    def carry_out_held(self):
        """Carries out the size requests held so far, in the order they came;
        gives how many."""
        with self.lock:
            held, self.held = self.held, []
            for rows, columns in held:
                self._take_size(rows, columns)
            return len(held)

    def kill(self, number):
        os.kill(self.pid, number)

    def stop_output(self, stopped=True):
        """The terminal stops taking output (as after Ctrl+S, or a terminal
        that stopped reading): the program's writes block until it is
        resumed."""
        fd = os.open(self.terminal_name, os.O_RDWR | os.O_NOCTTY)
        try:
            termios.tcflow(fd, termios.TCOOFF if stopped else termios.TCOON)
        finally:
            os.close(fd)

    def sleeping_in(self, call):
        """The arguments of the system call `call` ("write", "ppoll") when
        the program sleeps in it (/proc/PID/syscall: the number, then the
        arguments); None when it does not."""
        try:
            with open("/proc/%d/syscall" % self.pid) as f:
                fields = f.read().split()
        except OSError:
            return None
        number = SYSCALLS[os.uname().machine].get(call)
        if not fields or number is None or fields[0] != str(number):
            return None
        return [int(field, 16) for field in fields[1:7]]

    def poll_timeout(self):
        """The timeout, in milliseconds, of the poll or ppoll the program
        sleeps in (ppoll's timespec read from its memory); None when it
        sleeps in neither, or in one without a timeout."""
        arguments = self.sleeping_in("poll")
        if arguments is not None:
            timeout = arguments[2] & 0xFFFFFFFF
            return None if timeout >= 0x80000000 else timeout  # negative: none
        arguments = self.sleeping_in("ppoll")
        if arguments is None or arguments[2] == 0:
            return None
        try:
            with open("/proc/%d/mem" % self.pid, "rb") as f:
                f.seek(arguments[2])
                seconds, nanoseconds = struct.unpack("qq", f.read(16))
        except (OSError, struct.error):
            return None
        return seconds * 1000 + nanoseconds // 1000000

    def resize(self, rows, columns):
        set_size(self.master, rows, columns)

    def terminal_settings(self):
        return termios.tcgetattr(self.master)

    def release_output(self):
        """The terminal takes output again (see hold_output, stop_output)."""
        self.stop_output(False)

    def holds_terminal(self):
        """The program (not the child that is still to start it) has a
        descriptor above 2 open on its terminal, by its name or as /dev/tty."""
        try:
            if os.readlink("/proc/%d/exe" % self.pid) != self.program:
                return False
            names = os.listdir("/proc/%d/fd" % self.pid)
        except OSError:
            return False
        for name in names:
            if int(name) <= 2:
                continue
            try:
                if os.readlink("/proc/%d/fd/%s" % (self.pid, name)) in (self.terminal_name,
                                                                         "/dev/tty"):
                    return True
            except OSError:
                pass
        return False

    def open_files(self):
        """Where the program's standard files lead, by descriptor (0-2)."""
        found = {}
        for fd in range(3):
            try:
                found[fd] = os.readlink("/proc/%d/fd/%d" % (self.pid, fd))
            except OSError:
                found[fd] = None
        return found

    def size(self):
        return get_size(self.master)

    def size_when_left(self, after=0):
        """The size the terminal had when it read the first ESC[?1049l from
        offset `after` (None: none came)."""
        with self.lock:
            for offset, size in self.leaves:
                if offset >= after:
                    return size
        return None

    def local_flags(self):
        return termios.tcgetattr(self.master)[3]

    def raw(self):
        return self.local_flags() & (termios.ECHO | termios.ICANON) == 0

    def settings_as_found(self):
        return termios.tcgetattr(self.master) == self.cooked

    def set_cooked(self):
        termios.tcsetattr(self.master, termios.TCSANOW, self.cooked)

    def to_foreground(self):
        """The job started in the background is brought to the foreground."""
        os.kill(self.leader, signal.SIGUSR1)

    def hang_up(self):
        with self.lock:
            self.closed = True
        os.close(self.master)

    def bytes(self):
        with self.lock:
            return bytes(self.output)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except OSError:
                pass
            try:
                self.wait_exit(5)
            except Failure:
                pass
        with self.lock:
            already = self.closed
            self.closed = True
        if not already:
            try:
                os.close(self.master)
            except OSError:
                pass
        try:
            os.waitpid(self.leader, 0)
        except ChildProcessError:
            pass


def died_by(status, number):
    return isinstance(status, int) and os.WIFSIGNALED(status) and os.WTERMSIG(status) == number


def exited_with(status, code):
    return isinstance(status, int) and os.WIFEXITED(status) and os.WEXITSTATUS(status) == code


def describe(status):
    if not isinstance(status, int):
        return str(status)
    if os.WIFSIGNALED(status):
        return "killed by signal %d" % os.WTERMSIG(status)
    return "exit status %d" % os.WEXITSTATUS(status)
