"""A Linux guest in qemu whose first virtual console a test drives: a shell
on the serial line runs commands, QMP types keys and takes screendumps,
/dev/vcsa1 and /dev/vcsu1 are read over the serial line.

The kernel comes from Debian's package (apt-get download, once), the
initramfs is made here: static busybox, the console probe, the `linux`
terminfo entry and the program under test (with the shared libraries it
needs, if any). Used by linux_console_test.py.
"""

import base64
import ctypes
import fcntl
import gzip
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE_SOURCE = os.path.join(HERE, "console_probe.cpp")

TERMINFO_PLACES = ["/usr/share/terminfo/l/linux", "/lib/terminfo/l/linux",
                   "/etc/terminfo/l/linux"]
# The serial line's terminal, for the case on the second serial port.
SERIAL_TERMINFO_PLACES = [p.replace("l/linux", "v/vt220") for p in TERMINFO_PLACES]
BUSYBOX_PLACES = ["/bin/busybox", "/usr/bin/busybox"]
KERNEL_META_PACKAGE = "linux-image-amd64"

# The Debian package that brings each tool, for the message when it is missing.
TOOL_PACKAGES = {
    "qemu-system-x86_64": "qemu-system-x86",
    "g++": "g++",
    "timeout": "coreutils",
    "apt-get": "apt",
    "apt-cache": "apt",
    "dpkg-deb": "dpkg",
    "tar": "tar",
}


class GuestError(Exception):
    pass


class Missing(GuestError):
    """A tool or package of the host is missing."""


def deadline_after(seconds):
    return time.monotonic() + seconds


def left(deadline):
    return max(0.0, deadline - time.monotonic())


# ---------------------------------------------------------------------------
# Host tools and the cache

def is_static(path):
    """True when the ELF file has no program interpreter."""
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF" or head[4] != 2:
            return False
        phoff, = struct.unpack_from("<Q", head, 32)
        phentsize, phnum = struct.unpack_from("<HH", head, 54)
        for i in range(phnum):
            f.seek(phoff + i * phentsize)
            if struct.unpack("<I", f.read(4))[0] == 3:  # PT_INTERP
                return False
    return True


def first_existing(places, accept=lambda path: True):
    return next((p for p in places if os.path.exists(p) and accept(p)), None)


def check_tools(need_kernel_download):
    """Raises Missing with a one-line message naming what to install."""
    tools = ["qemu-system-x86_64", "g++", "timeout"]
    if need_kernel_download:
        tools += ["apt-get", "apt-cache", "dpkg-deb", "tar"]
    missing = [TOOL_PACKAGES[t] for t in tools if shutil.which(t) is None]
    if first_existing(BUSYBOX_PLACES, is_static) is None:
        missing.append("busybox-static")
    if first_existing(TERMINFO_PLACES) is None or first_existing(SERIAL_TERMINFO_PLACES) is None:
        missing.append("ncurses-base")
    if missing:
        raise Missing("missing: apt-get install " + " ".join(sorted(set(missing))))


class Cache:
    """The kernel and the pieces of the initramfs, kept between runs and
    shared by runs side by side: each piece is made under a lock and put in
    place by a rename."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    def locked(self):
        lock = open(os.path.join(self.folder, ".lock"), "w")
        fcntl.flock(lock, fcntl.LOCK_EX)
        return lock

    def _kernels(self):
        return sorted(f for f in os.listdir(self.folder) if f.startswith("vmlinuz-"))

    def has_kernel(self):
        return bool(self._kernels())

    def kernel(self, log):
        if not self._kernels():
            with self.locked():
                if not self._kernels():
                    self._fetch_kernel(log)
        return os.path.join(self.folder, self._kernels()[-1])

    def _fetch_kernel(self, log):
        """Takes /boot/vmlinuz-* out of the package that linux-image-amd64
        depends on; nothing is installed. Empty or stale package lists are
        brought up to date once, where this process may (root)."""
        scratch = tempfile.mkdtemp(dir=self.folder, prefix="download-")
        try:
            try:
                package = self._download(scratch, log)
            except GuestError as first:
                if os.geteuid() != 0:
                    raise Missing(f"{first} (apt-get update may help)")
                log(f"{first}; running apt-get update")
                subprocess.run(["apt-get", "update", "-q"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=600)
                package = self._download(scratch, log)
            deb = next(os.path.join(scratch, f) for f in os.listdir(scratch)
                       if f.endswith(".deb"))
            tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE)
            subprocess.run(["tar", "-x", "-C", scratch, "--wildcards", "./boot/vmlinuz-*"],
                           stdin=tar.stdout, check=True, timeout=600)
            tar.stdout.close()
            if tar.wait(timeout=60) != 0:
                raise GuestError(f"dpkg-deb could not read {deb}")
            boot = os.path.join(scratch, "boot")
            for name in os.listdir(boot):
                os.replace(os.path.join(boot, name), os.path.join(self.folder, name))
            log(f"kernel of {package} kept in {self.folder}")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def _download(self, scratch, log):
        out = subprocess.run(["apt-cache", "depends", KERNEL_META_PACKAGE],
                             capture_output=True, text=True, timeout=60).stdout
        match = re.search(r"Depends:\s*(linux-image-\S+)", out)
        if not match:
            raise GuestError(f"the package lists do not know {KERNEL_META_PACKAGE}")
        package = match.group(1)
        log(f"downloading {package} (once)")
        got = subprocess.run(["apt-get", "download", "-q", package], cwd=scratch,
                             timeout=900, capture_output=True, text=True)
        if got.returncode != 0:
            raise GuestError(f"apt-get download {package} failed: {got.stderr.strip()}")
        return package

    def built(self, name, sources, build):
        """Path of a piece named after the hash of its sources; `build(path)`
        makes it when absent. Older pieces of that name are removed."""
        digest = hashlib.sha256()
        for source in sources:
            digest.update(source if isinstance(source, bytes) else open(source, "rb").read())
        path = os.path.join(self.folder, f"{name}-{digest.hexdigest()[:16]}")
        if os.path.exists(path):
            return path
        with self.locked():
            if not os.path.exists(path):
                scratch = path + f".tmp{os.getpid()}"
                build(scratch)
                os.replace(scratch, path)
                for other in os.listdir(self.folder):
                    if other.startswith(name + "-") and other != os.path.basename(path):
                        os.remove(os.path.join(self.folder, other))
        return path


def compile_static(sources, out):
    cmd = ["g++", "-std=c++20", "-static", "-O2", "-Wall", "-Wextra", "-Wpedantic",
           "-o", out, *sources]
    result = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise GuestError("build failed: " + " ".join(cmd) + "\n" + result.stderr)


# ---------------------------------------------------------------------------
# cpio newc, the initramfs format (the kernel takes several archives one
# after another)

class Cpio:
    def __init__(self):
        self.parts = []
        self.ino = 1000

    def _entry(self, name, mode, data=b"", rdev=(0, 0)):
        self.ino += 1
        name_bytes = name.encode() + b"\0"
        fields = [self.ino, mode, 0, 0, 1, 0, len(data), 0, 0, rdev[0], rdev[1],
                  len(name_bytes), 0]
        head = b"070701" + b"".join(b"%08x" % v for v in fields)
        blob = head + name_bytes
        blob += b"\0" * (-len(blob) % 4)
        blob += data
        blob += b"\0" * (-len(blob) % 4)
        self.parts.append(blob)

    def dir(self, name, mode=0o755):
        self._entry(name, 0o040000 | mode)

    def file(self, name, data, mode=0o644):
        self._entry(name, 0o100000 | mode, data)

    def symlink(self, name, target):
        self._entry(name, 0o120000 | 0o777, target.encode())

    def chardev(self, name, major, minor, mode=0o600):
        self._entry(name, 0o020000 | mode, rdev=(major, minor))

    def gz(self):
        self._entry("TRAILER!!!", 0)
        return gzip.compress(b"".join(self.parts), compresslevel=6, mtime=0)


GUEST_INIT = r"""#!/bin/sh
/bin/busybox mkdir -p /proc /sys /dev /tmp /run
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev
/bin/busybox --install -s /bin
exec >/dev/null 2>&1 </dev/null
dmesg -n 1
# The control shell gets the serial line as its own controlling terminal,
# so that nothing it opens later becomes one by accident. Only children
# open terminals: this process must not take one.
while :; do
  setsid -c /bin/sh /guest/control.sh </dev/ttyS0 >/dev/ttyS0 2>&1
done
"""

# A sanitizer build's reports go to files (the helper `reports` shows
# them), not onto the console under test.
GUEST_CONTROL = r"""stty -echo -onlcr
export PATH=/bin:/guest TERM=linux TERMINFO=/usr/share/terminfo HOME=/
export ASAN_OPTIONS=log_path=/tmp/sanitizer
export UBSAN_OPTIONS=log_path=/tmp/sanitizer:print_stacktrace=1
unset LANG LC_ALL LC_CTYPE
cd /tmp
. /guest/helpers.sh
echo "@@READY $(uname -r)"
while IFS= read -r line; do
  eval "$line"
done
"""

# Helpers the host calls by name; each prints lines the host parses.
GUEST_HELPERS = r"""
T=/dev/tty1
state() {
  echo "font $(console_probe font-sum ${1:-$T} | cut -d' ' -f2-)"
  echo "modes $(console_probe modes ${1:-$T} | cut -d' ' -f2-)"
  echo "stty $(stty -F ${1:-$T} -g)"
  echo "size $(stty -F ${1:-$T} size)"
}
dump() {
  echo "@@DATA vcsa $(gzip -c /dev/vcsa${1:-1} | base64 | tr -d '\n')"
  echo "@@DATA vcsu $(gzip -c /dev/vcsu${1:-1} | base64 | tr -d '\n')"
}
reports() {
  cat /tmp/sanitizer.* 2>/dev/null
  rm -f /tmp/sanitizer.*
}
facts() {
  echo "vtcon0 $(cat /sys/class/vtconsole/vtcon0/name 2>/dev/null)"
  echo "fb $(cat /proc/fb | tr '\n' ';')"
  echo "date $(date +%m-%d-%Y)"
  console_probe info $T
}
"""


def base_initramfs(cache, probe_path):
    """The part of the initramfs that does not change with the program."""
    busybox = first_existing(BUSYBOX_PLACES, is_static)
    terminfo = first_existing(TERMINFO_PLACES)
    serial_terminfo = first_existing(SERIAL_TERMINFO_PLACES)
    sources = [busybox, terminfo, serial_terminfo, probe_path, GUEST_INIT.encode(),
               GUEST_CONTROL.encode(), GUEST_HELPERS.encode()]

    def build(path):
        c = Cpio()
        for d in ["bin", "dev", "guest", "proc", "sys", "tmp", "usr", "usr/share",
                  "usr/share/terminfo", "usr/share/terminfo/l", "usr/share/terminfo/v"]:
            c.dir(d)
        c.chardev("dev/console", 5, 1)
        c.chardev("dev/ttyS0", 4, 64)
        c.file("bin/busybox", open(busybox, "rb").read(), 0o755)
        c.symlink("bin/sh", "busybox")
        c.file("init", GUEST_INIT.encode(), 0o755)
        c.file("guest/control.sh", GUEST_CONTROL.encode())
        c.file("guest/helpers.sh", GUEST_HELPERS.encode())
        c.file("guest/console_probe", open(probe_path, "rb").read(), 0o755)
        c.file("usr/share/terminfo/l/linux", open(terminfo, "rb").read())
        c.file("usr/share/terminfo/v/vt220", open(serial_terminfo, "rb").read())
        with open(path, "wb") as f:
            f.write(c.gz())

    return cache.built("base-initramfs", sources, build)


def shared_libraries(program):
    """What the dynamic loader maps for `program`, as ldd finds them: its
    shared libraries and the loader itself; nothing for a static program."""
    if is_static(program):
        return []
    listing = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=60)
    if listing.returncode != 0 or "not found" in listing.stdout:
        raise GuestError(f"ldd {program}: {listing.stdout.strip()} {listing.stderr.strip()}")
    return re.findall(r"(/\S+) \(0x[0-9a-f]+\)", listing.stdout)


def program_initramfs(program, out):
    """The program as an archive of its own, with the shared libraries and
    the loader it needs at the paths ldd gives (the guest has none of its
    own); returns its path in the guest."""
    c = Cpio()
    folders = {"guest", "guest/bin"}
    libraries = [p.lstrip("/") for p in shared_libraries(program)]
    for path in libraries:
        parts = path.split("/")
        folders.update("/".join(parts[:i]) for i in range(1, len(parts)))
    for folder in sorted(folders, key=lambda f: f.count("/")):
        c.dir(folder)
    for path in libraries:
        c.file(path, open("/" + path, "rb").read(), 0o755)
    name = os.path.basename(program)
    c.file("guest/bin/" + name, open(program, "rb").read(), 0o755)
    with open(out, "wb") as f:
        f.write(c.gz())
    return "/guest/bin/" + name


def check_program(program):
    if not os.path.isfile(program) or not os.access(program, os.X_OK):
        raise GuestError(f"{program}: not an executable file")


def prepare_cache(work, log):
    """Checks the tools and fills the cache: (kernel, base initramfs)."""
    cache = Cache(os.path.join(work, "cache"))
    check_tools(need_kernel_download=not cache.has_kernel())
    kernel = cache.kernel(log)
    probe = cache.built("console_probe", [PROBE_SOURCE],
                        lambda out: compile_static([PROBE_SOURCE], out))
    return kernel, base_initramfs(cache, probe)


# ---------------------------------------------------------------------------
# QMP

class Qmp:
    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.sock.close()
                if time.monotonic() > deadline:
                    raise GuestError("QMP socket did not come up")
                time.sleep(0.05)
        self.file = self.sock.makefile("rwb")
        self._read()  # greeting
        self.call("qmp_capabilities")

    def _read(self):
        line = self.file.readline()
        if not line:
            raise GuestError("QMP closed")
        return json.loads(line)

    def call(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.file.write(json.dumps(message).encode() + b"\n")
        self.file.flush()
        while True:
            reply = self._read()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise GuestError(f"QMP {command}: {reply['error']}")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def ppm_to_png(ppm_path, png_path):
    data = open(ppm_path, "rb").read()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not match:
        raise GuestError("screendump is not a P6 PPM")
    width, height = int(match.group(1)), int(match.group(2))
    pixels = data[match.end():]
    rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    with open(png_path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Screen contents

class Screen:
    """A virtual console's cells: vcsa (size, cursor, glyph and attribute
    bytes) and vcsu (one 32-bit character per cell)."""

    def __init__(self, vcsa, vcsu):
        self.rows, self.columns, self.cursor_x, self.cursor_y = vcsa[0], vcsa[1], vcsa[2], vcsa[3]
        cells = self.rows * self.columns
        self.attrs = vcsa[5:5 + 2 * cells:2]
        codes = struct.unpack(f"<{len(vcsu) // 4}I", vcsu[:len(vcsu) // 4 * 4])
        # Read while the console changed its size, vcsu may be shorter.
        self.chars = "".join(chr(c) if c else " " for c in codes[:cells]).ljust(cells)
        self.raw = (vcsa, vcsu)

    def line(self, row):
        return self.chars[row * self.columns:(row + 1) * self.columns]

    def text(self):
        return "\n".join(self.line(r) for r in range(self.rows))

    def attr(self, row, column):
        return self.attrs[row * self.columns + column]

    def same(self, other):
        return other is not None and self.raw == other.raw

    def save(self, path):
        """Writes the screen in the layout of the golden files."""
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"screen {self.columns} x {self.rows}, cursor {self.cursor_x},"
                    f"{self.cursor_y}\n{self.text()}\nattributes\n")
            for r in range(self.rows):
                f.write(self.attrs[r * self.columns:(r + 1) * self.columns].hex() + "\n")


# ---------------------------------------------------------------------------
# The machine

def _die_with_parent():
    """Run in the child before exec: SIGTERM when the test process dies, so
    that a test killed at its timeout leaves no guest running."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Machine:
    """One qemu guest. Use as a context manager: qemu is always killed."""

    CONSOLES = {"vgacon": "vga=normal", "fbcon": "vga=0x314", "vga43": "vga=0x0F02"}

    def __init__(self, run_dir, kernel, initrds, console="vgacon", bound=150):
        self.run_dir = run_dir
        self.events = []
        self.lines = queue.Queue()
        self.cond = threading.Condition()
        self.counter = 0
        self.qmp = None
        self.initrd = os.path.join(run_dir, "initrd.gz")
        with open(self.initrd, "wb") as out:
            for part in initrds:
                with open(part, "rb") as f:
                    shutil.copyfileobj(f, out)
        # A socket's path is limited to about 100 bytes: a private folder
        # of its own under the temporary folder, not the run folder.
        self.socket_dir = tempfile.mkdtemp(prefix="zuvuza-qmp-")
        self.qmp_path = os.path.join(self.socket_dir, "qmp.sock")
        append = f"console=ttyS0,115200 console=tty0 {self.CONSOLES[console]} nomodeset"
        cmd = ["timeout", "-s", "KILL", str(bound), "qemu-system-x86_64", "-nodefaults",
               "-accel", "tcg", "-machine", "pc", "-m", "512", "-vga", "std",
               "-display", "none", "-kernel", kernel, "-initrd", self.initrd,
               "-append", append, "-serial", "stdio",
               # The second serial line: what is written there goes to a file.
               "-serial", f"file:{os.path.join(run_dir, 'ttyS1.out')}",
               "-qmp", f"unix:{self.qmp_path},server=on,wait=off", "-no-reboot"]
        self.serial_log = open(os.path.join(run_dir, "serial.log"), "wb")
        with open(os.path.join(run_dir, "qemu.stderr"), "wb") as stderr:
            self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=stderr, start_new_session=True,
                                         preexec_fn=_die_with_parent)
        self.reader = threading.Thread(target=self._read_serial, daemon=True)
        self.reader.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def kill(self):
        if self.qmp:
            self.qmp.close()
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self.reader.join(timeout=10)
        self.serial_log.close()
        shutil.rmtree(self.socket_dir, ignore_errors=True)
        try:
            os.remove(self.initrd)
        except FileNotFoundError:
            pass

    def _read_serial(self):
        buffer = b""
        while True:
            chunk = self.proc.stdout.read1(65536)
            if not chunk:
                self.lines.put(None)
                with self.cond:
                    self.cond.notify_all()
                return
            self.serial_log.write(chunk)
            self.serial_log.flush()
            buffer += chunk
            *complete, buffer = buffer.split(b"\n")
            for raw in complete:
                line = raw.replace(b"\r", b"").decode("utf-8", "replace")
                if line.startswith("@@EVENT "):
                    with self.cond:
                        self.events.append((time.monotonic(), line[8:]))
                        self.cond.notify_all()
                else:
                    self.lines.put(line)

    def _next_line(self, deadline):
        try:
            line = self.lines.get(timeout=left(deadline))
        except queue.Empty:
            raise GuestError("no answer on the serial line in time")
        if line is None:
            raise GuestError("qemu ended: " + self.tail())
        return line

    def tail(self):
        try:
            with open(os.path.join(self.run_dir, "serial.log"), "rb") as f:
                return f.read()[-600:].decode("utf-8", "replace")
        except OSError:
            return ""

    def boot(self, timeout):
        deadline = deadline_after(timeout)
        while True:
            line = self._next_line(deadline)
            if line.startswith("@@READY"):
                self.kernel_release = line.split()[1] if len(line.split()) > 1 else "?"
                break
        self.qmp = Qmp(self.qmp_path, deadline)

    def sh(self, command, timeout=30, check=True):
        """Runs a command in the guest's serial shell; returns its output lines."""
        self.counter += 1
        tag = f"@@DONE {self.counter} "
        # A list that ends in "&" takes no ";" after it.
        end = " " if command.rstrip().endswith("&") else " ; "
        line = f"{{ {command}{end}}} 2>&1; echo \"{tag}$?\"\n"
        if len(line) > 1000:
            raise GuestError("command too long for the serial line")
        self.proc.stdin.write(line.encode())
        self.proc.stdin.flush()
        deadline = deadline_after(timeout)
        out = []
        while True:
            got = self._next_line(deadline)
            if got.startswith(tag):
                status = int(got[len(tag):])
                if check and status != 0:
                    raise GuestError(f"guest command failed ({status}): {command}\n" +
                                     "\n".join(out))
                return out
            out.append(got)

    def state(self, tty="/dev/tty1"):
        """The console's font summary, `stty -g` and `stty size`."""
        return dict(line.partition(" ")[::2] for line in self.sh(f"state {tty}"))

    def screen(self, vt=1):
        data = {}
        for line in self.sh(f"dump {vt}"):
            if line.startswith("@@DATA "):
                _, name, b64 = line.split(" ", 2)
                data[name] = gzip.decompress(base64.b64decode(b64))
        return Screen(data["vcsa"], data["vcsu"])

    def wait_event(self, pattern, timeout, since=0.0):
        """Waits for an event line matching `pattern` (a regex) seen after
        `since`; returns the match."""
        deadline = deadline_after(timeout)
        regex = re.compile(pattern)
        with self.cond:
            while True:
                for stamp, text in self.events:
                    if stamp >= since:
                        match = regex.fullmatch(text)
                        if match:
                            return match
                if self.proc.poll() is not None:
                    raise GuestError("qemu ended while waiting for " + pattern)
                if not self.cond.wait(timeout=min(1.0, left(deadline))) and left(deadline) == 0:
                    raise GuestError(f"no event {pattern!r} in {timeout} s")

    def events_since(self, pattern, since):
        regex = re.compile(pattern)
        with self.cond:
            return [t for s, t in self.events if s >= since and regex.fullmatch(t)]

    def key(self, qcode="spc"):
        self.qmp.call("send-key", keys=[{"type": "qcode", "data": qcode}])

    def screendump(self, name):
        """The guest's display as RUN/NAME.png."""
        ppm = os.path.join(self.run_dir, name + ".ppm")
        png = os.path.join(self.run_dir, name + ".png")
        self.qmp.call("screendump", filename=ppm)
        ppm_to_png(ppm, png)
        os.remove(ppm)
        return png
