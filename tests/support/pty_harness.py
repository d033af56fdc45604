"""A pseudo-terminal that plays the user's terminal for the built program.

It records every byte the program writes, in order; carries out the xterm
window-size request (CSI 8 ; rows ; columns t) when asked to, as xterm with
allowWindowOps does; reports the program's stops and continues; and lets a
test type keys, resize, send signals at chosen moments and hang up.

The program runs as a shell would run it: in a process group of its own,
in the foreground of the terminal, its parent (the session leader) waiting
for it. Where a case needs it, it runs without a controlling terminal, with
closed standard files, with resource limits, or with signals ignored or
blocked.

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
SYSCALLS = {"x86_64": {"write": 1, "ppoll": 271}, "aarch64": {"write": 64, "ppoll": 73},
            "riscv64": {"write": 64, "ppoll": 73}, "ppc64le": {"write": 4, "ppoll": 281},
            "s390x": {"write": 4, "ppoll": 302}}


class Failure(Exception):
    pass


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
                 ignore=(), blocked=(), request_delay=0.0, keep_left=False,
                 typed_ahead=b""):
        """grows: the size request is carried out; largest (rows, columns): no
        more than that fits the screen, so a larger request is carried out as
        far as it goes; request_delay: each request carried out that many
        seconds after it came, in order. hold_output: the terminal takes no
        output (as after an XOFF) until release_output(), so the program
        waits in its first write to it. close_standard: the standard files
        (0-2) closed at the start (True for all three). ignore, blocked:
        signals ignored, or blocked, at the start. keep_left: what the
        program left unread on the terminal is read once it has ended, as
        the shell would read it next (`left`). typed_ahead: typed before the
        program starts, as a user types while the shell starts it."""
        self.program = os.path.realpath(program)
        self.grows = grows
        self.largest = largest
        self.hold_requests = hold_requests
        # A terminal that carries out each size request this long after it
        # came, in order (as a slow or remote one does).
        self.request_delay = request_delay
        self.delayed = []  # (due, rows, columns) not yet carried out
        self.carried_out = 0  # size requests carried out so far
        self.left = None  # with keep_left: what the program left unread
        self.output = bytearray()
        self.busy = False  # the reader has bytes it has not yet added to output
        self.ended = False  # the output is over: every holder of the terminal is gone
        self.scanned = 0
        self.requests = []  # (rows, columns, offset in output) of each size request
        # (offset, (rows, columns)) of each ESC[?1049l: the size the terminal
        # had when it read it, before any request that came with it is
        # carried out (without an alternate screen, size() at the end is it).
        self.leaves = []
        self.events = []  # "stopped", "continued", from the session leader
        self.status = None
        self.lock = threading.Condition()
        self.closed = False
        environment = dict(env if env is not None else os.environ)
        environment.setdefault("TERM", "xterm")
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
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                job = os.fork()
                if job == 0:
                    closed = (0, 1, 2) if close_standard is True else tuple(close_standard)
                    self._exec_job(program, args, environment, slave, controlling,
                                   closed, stdin, stdout, stderr, limits, ignore, blocked)
                if controlling:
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
        if request_delay > 0:
            threading.Thread(target=self._carry_out_late, daemon=True).start()
        self.watcher = threading.Thread(target=self._watch, daemon=True)
        self.watcher.start()

    @staticmethod
    def _exec_job(program, args, environment, slave, controlling, closed,
                  stdin, stdout, stderr, limits, ignore, blocked):
        try:
            if controlling:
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
                    if self.grows and self.request_delay > 0:
                        self.delayed.append((time.monotonic() + self.request_delay, rows, columns))
                    elif self.grows and not self.hold_requests:
                        self._take_size(rows, columns)
                        self.carried_out += 1
                    self.scanned = match.end()
                # A request cut off at the end is found whole next time.
                self.scanned = max(self.scanned, len(self.output) - 16)
                self.lock.notify_all()

    def _carry_out_late(self):
        while True:
            with self.lock:
                if self.closed:
                    return
                due = self.delayed[0] if self.delayed else None
                if due is not None and due[0] <= time.monotonic():
                    self.delayed.pop(0)
                    self._take_size(due[1], due[2])
                    self.carried_out += 1
                    self.lock.notify_all()
                    continue
                wait = 0.1 if due is None else min(0.1, due[0] - time.monotonic())
                self.lock.wait(max(wait, 0.001))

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
        if not fields or fields[0] != str(SYSCALLS[os.uname().machine][call]):
            return None
        return [int(field, 16) for field in fields[1:7]]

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
