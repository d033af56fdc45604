#!/usr/bin/env python3
"""The program on the first virtual console of a Linux guest in qemu: the
year sheet it shows there, and that it gives the console back as it found
it.

    linux_console_test.py PROGRAM --work DIR [--console vgacon|fbcon|vga43]
                          [--cases NAME,...] [--expect sheet|notice] [--seed N]
                          [--keep]
    linux_console_test.py PROGRAM --work DIR --prepare

One boot; the cases, in this order (--cases picks some; by default those
the console can have):
  key       PROGRAM 1993 shows the sheet, the program's 8x8 font loaded
            meanwhile (its glyphs as the golden picture); a key ends it
  term      SIGTERM while it waits for the key: it is killed by SIGTERM
  stop      SIGTSTP: stopped, the console as before meanwhile; SIGCONT on a
            blanked console: the sheet drawn again; a key ends it
  refont    a font loaded while it is stopped: after SIGCONT the sheet, and
            at the end that font, not the one found at the start
  hangup    the console hung up (vhangup) under the sheet: killed by SIGHUP
  hangup-ignored  the same with SIGHUP ignored: the program ends by itself
  tall      on a console that is 80 x 50 already (a test 8x8 font): the
            sheet, and that font kept during the run and after it
  nofont    as a user who may not change the font: the notice, in a
            console's words; a key ends it
  font8x13, font8x14, font8x15, font512, font16x32
            test fonts of that size (font512: 8x16, 512 glyphs) loaded
            first: the sheet, then that font back (16x32 on a framebuffer)
  eightbit  a console that reads bytes, not UTF-8 (K_XLATE, ESC % @), the
            locale C: the sheet, also after a stop and continue, and the
            console in those modes while stopped and afterwards
  two       two programs on tty1 and tty2, which share the VGA's font: the
            second shows the sheet again once the first has put the font
            back; every console as found when both have ended
  serial    on the second serial line (TERM=vt220, no size): the notice
            names stty rows 50 cols 80; SIGTERM ends it
  nomemory  address space limits from the least it starts with up (some
            drawn with --seed): the sheet, the notice or the one-line message
            with status 255, never a crash; the font as found
  small43   the VGA's 80 x 43 mode (an 8-pixel font already): the notice
            for a console without advice on fonts
After each, the console's font (glyphs, size, Unicode map), its keyboard
and output modes, its settings (stty -g) and its size must be as before.
The sheet is compared cell by cell with the golden file (characters and
attributes; the date row by its pattern and with the guest's date), centred
on a larger console. `--expect notice` is for a program that does not
switch the font: it shows the notice worded for a window wherever the
console is smaller than the sheet.

`--prepare` only fills the cache (kernel, probe, base initramfs). The run's
folder (serial log, screens) is removed when every check holds, unless
--keep. Exit status 0 when every check holds, 1 when one does not, 77 when a
tool is missing (1 with CI=true). A PROGRAM that is not statically linked
gets its shared libraries and loader in the guest, as ldd lists them.
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import time

# The library's compiled form is not written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import qemu_guest  # noqa: E402
from pty_harness import SYSCALLS  # noqa: E402
from skipping import skip_unless_ci  # noqa: E402

GOLDEN = os.path.join(qemu_guest.HERE, "..", "..", "golden", "sheet_1993.txt")
FONT_GOLDEN = os.path.join(qemu_guest.HERE, "..", "..", "golden", "font_8x8.txt")
ALL_CASES = ["key", "term", "stop", "refont", "hangup", "hangup-ignored", "tall", "nofont",
             "font8x13", "font8x14", "font8x15", "font512", "font16x32", "eightbit", "two",
             "serial", "nomemory", "small43"]
# The cases each console can have: a VGA text console takes fonts 8 wide
# only; a framebuffer console shares no font between consoles.
CONSOLE_CASES = {
    "vgacon": [c for c in ALL_CASES if c not in ("font16x32", "small43")],
    "fbcon": ["key", "font16x32"],
    "vga43": ["small43"],
}
# What of the console is compared before and after.
STATE = ("font", "modes", "stty", "size")
DATE_ROW = re.compile(r" {34}(\d\d-\d\d-\d{4}) {36}")
# The notice as the program words it, a sentence to a line (wrapped where
# the screen is narrower), for a window that can be enlarged and for a
# console that needs a font.
NOTICES = {
    "window": ["This terminal has {has} characters;", "the year sheet needs {needs}.",
               "Enlarge the window to see it,", "or press any key to quit."],
    "console": ["This console has {has} characters;", "the year sheet needs {needs}.",
                "Load a font 8 pixels high to see it,", "or press any key to quit."],
    "smallest font": ["This console has {has} characters;", "the year sheet needs {needs}.",
                      "Press any key to quit."],
}
SERIAL_ADVICE = "Set its size with stty rows 50 cols 80 to see it,"
NEEDS = "80 x 50"
# The guest is an x86-64 machine: the number of ppoll there.
PPOLL = SYSCALLS["x86_64"]["ppoll"]


def load_golden(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    match = re.fullmatch(r"screen (\d+) x (\d+).*", lines[0])
    columns, rows = int(match.group(1)), int(match.group(2))
    if lines[1 + rows] != "attributes":
        raise qemu_guest.GuestError(f"{path}: no attributes section")
    attrs = [bytes.fromhex(h) for h in lines[2 + rows:2 + 2 * rows]]
    return rows, columns, lines[1:1 + rows], attrs


def fnv(data):
    value = 1469598103934665603
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


def golden_font_sum(path):
    """The start of `console_probe font-sum` for the font of the golden
    picture as the kernel lays it out (32 rows a glyph)."""
    lines = open(path, encoding="utf-8").read().split("\n")[1:]
    data = bytearray()
    for code in range(256):
        rows = lines[code * 9 + 1:code * 9 + 9]
        glyph = bytes(int(row.replace("#", "1").replace(".", "0"), 2) for row in rows)
        data += glyph + bytes(32 - len(glyph))
    return f"count=256 width=8 height=8 glyphs={fnv(data):016x} "


def notice_lines(wording, rows, columns):
    """The notice's lines for a screen of that size: words kept whole."""
    out = []
    for sentence in NOTICES[wording]:
        line = ""
        for word in sentence.format(has=f"{columns} x {rows}", needs=NEEDS).split(" "):
            if line and len(line) + 1 + len(word) <= columns:
                line += " " + word
            else:
                if line:
                    out.append(line)
                line = word
        out.append(line)
    return out


def notice_wording(screen):
    """The wording whose notice the screen shows, centred, grey on black;
    None when it shows none."""
    for wording in NOTICES:
        lines = notice_lines(wording, screen.rows, screen.columns)
        top = max(0, (screen.rows - len(lines)) // 2)
        expect = [""] * screen.rows
        for i, text in enumerate(lines):
            expect[top + i] = " " * max(0, (screen.columns - len(text)) // 2) + text
        if all(screen.line(r).rstrip() == expect[r] for r in range(screen.rows)):
            return wording if all(a == 0x07 for a in screen.attrs) else wording + " (not grey)"
    return None


def compare_sheet(screen, golden):
    """The cells that differ from the golden sheet centred on the screen,
    blanks grey on black around it; None when the screen is too small."""
    rows, columns, chars, attrs = golden
    if screen.rows < rows or screen.columns < columns:
        return None
    top = (screen.rows - rows) // 2
    left = (screen.columns - columns) // 2
    char_diffs, attr_diffs, examples = 0, 0, []
    for r in range(screen.rows):
        line = screen.line(r)
        for c in range(screen.columns):
            gr, gc = r - top, c - left
            inside = 0 <= gr < rows and 0 <= gc < columns
            want_attr = attrs[gr][gc] if inside else 0x07
            if screen.attr(r, c) != want_attr:
                attr_diffs += 1
                if len(examples) < 6:
                    examples.append(f"({r},{c}) attribute {screen.attr(r, c):02x}, "
                                    f"wanted {want_attr:02x}")
            if inside and gr == 0:
                continue  # the date row's characters are judged below
            want_char = chars[gr][gc] if inside else " "
            if line[c] != want_char:
                char_diffs += 1
                if len(examples) < 6:
                    examples.append(f"({r},{c}) {line[c]!r}, wanted {want_char!r}")
    match = DATE_ROW.fullmatch(screen.line(top)[left:left + columns])
    return {"char_diffs": char_diffs, "attr_diffs": attr_diffs, "examples": examples,
            "date": match.group(1) if match else None,
            "likeness": 1 - char_diffs / (rows * columns)}


class Run:
    """The cases of one boot, and what they found."""

    def __init__(self, m, program, args, log):
        self.m = m
        self.program = program
        self.args = args
        self.log = log
        self.golden = load_golden(args.golden)
        self.results = []
        # Where the program switches the font: the sheet, and the notice
        # only where the font cannot be changed. Without the switch, the
        # notice worded for a window wherever the console is too small.
        self.wanted = {"small": "sheet" if args.expect == "sheet" else "notice window",
                       "tall": "sheet",
                       "nofont": "notice console" if args.expect == "sheet" else "notice window",
                       "small43": ("notice smallest font" if args.expect == "sheet"
                                   else "notice window")}
        self.ours = golden_font_sum(args.font_golden)
        self.tag = 0

    def check(self, name, ok, detail):
        self.results.append(ok)
        self.log(f"  [{'ok' if ok else 'FAIL':4}] {name}: {detail}")
        return ok

    def dates(self):
        # The day may turn while the sheet is up: the boot's date or now.
        return {self.boot_date} | set(self.m.sh("date +%m-%d-%Y"))

    def classify(self, screen):
        """("sheet", comparison), ("notice WORDING", None) or ("other", None)."""
        sheet = compare_sheet(screen, self.golden)
        if sheet and sheet["likeness"] >= 0.9:
            return "sheet", sheet
        wording = notice_wording(screen)
        return ("notice " + wording, None) if wording else ("other", None)

    def start(self, how="run", tty="/dev/tty1", command=None):
        """Starts PROGRAM 1993 (or `command`) on `tty` (`run`: as its
        foreground job; `run-nohup`: so with SIGHUP ignored; `run-user
        1000`: as a user, the tty not its controlling terminal); returns its
        tag, pid and start time."""
        self.tag += 1
        tag = f"r{self.tag}"
        since = time.monotonic()
        command = command or f"{self.program} 1993"
        self.m.sh(f"console_probe {how} {tag} {tty} {command}")
        pid = int(self.m.wait_event(rf"{tag} started (\d+)", 20, since).group(1))
        return tag, pid, since

    def at_the_key_wait(self, pid):
        """The program sleeps in its key wait: ppoll without a timeout
        (/proc/PID/syscall: the number, then the arguments; "running" while
        it runs). A write to a virtual console is carried out on the screen
        before it returns, so by then all the program drew is there, and
        nothing but a key, a signal or a change of size changes it."""
        fields = self.m.sh(f"cat /proc/{pid}/syscall", check=False)
        fields = fields[0].split() if fields else []
        return len(fields) > 3 and fields[0] == str(PPOLL) and int(fields[3], 16) == 0

    def wait_screen(self, tag, pid, since, timeout=30, vt=1):
        """Waits until the program is at its key wait, or has ended, or time
        is up; returns the screen of console `vt` then and what it is."""
        deadline = qemu_guest.deadline_after(timeout)
        while True:
            asleep = self.at_the_key_wait(pid)
            screen = self.m.screen(vt)
            kind, sheet = self.classify(screen)
            if asleep:
                return screen, kind, sheet
            ended = self.m.events_since(rf"{tag} (exited|killed) .*", since)
            if ended or qemu_guest.left(deadline) == 0:
                return screen, kind + (f" (the program {ended[0].split(' ', 1)[1]})"
                                       if ended else " (not at the key wait in time)"), sheet

    def check_screen(self, name, want, tag, pid, since, vt=1):
        """Waits for the screen and judges it against what is wanted."""
        screen, kind, sheet = self.wait_screen(tag, pid, since, vt=vt)
        file_name = "screen-" + re.sub(r"\W+", "-", name)
        screen.save(os.path.join(self.m.run_dir, file_name + ".txt"))
        size = f"{screen.columns} x {screen.rows}"
        if kind == "sheet":
            date_ok = sheet["date"] in self.dates()
            ok = (want == "sheet" and sheet["char_diffs"] == 0 and sheet["attr_diffs"] == 0
                  and date_ok)
            detail = (f"the sheet at {size}: {sheet['char_diffs']} characters and "
                      f"{sheet['attr_diffs']} attributes differ from the golden, date "
                      f"{sheet['date']}{'' if date_ok else ' (not the guest date)'}"
                      + (f"; {'; '.join(sheet['examples'])}" if sheet["examples"] else ""))
        elif kind.startswith("notice"):
            ok = kind == want
            detail = f"the {kind.replace('notice ', 'notice for a ')} at {size}"
        else:
            ok = False
            detail = f"{kind} at {size}, first rows {screen.text()[:3 * screen.columns]!r}"
        self.check(name, ok, f"{detail} (wanted {want})")
        if not ok:
            try:
                self.m.screendump(file_name)
            except qemu_guest.GuestError:
                pass
        return ok

    def check_font(self, name, want, tty="/dev/tty1"):
        """The console's font while the program runs: `want` is the start of
        its summary (the program's 8x8 font) or a whole summary."""
        now = self.m.sh(f"console_probe font-sum {tty}")[0].split(" ", 1)[1]
        self.check(name, now.startswith(want), f"font {now} (wanted {want.strip()})")

    def check_state(self, name, want, extra, tty="/dev/tty1"):
        """The console's font, modes, settings and size against `want`."""
        now = self.m.state(tty)
        differ = [k for k in STATE if want.get(k) != now.get(k)]
        told = ("; font, modes, stty, size as before" if not differ else
                "; differs: " + ", ".join(f"{k} {want.get(k)} -> {now.get(k)}" for k in differ))
        self.check(name, not differ, extra + told)

    def ended(self, name, tag, since, want):
        """Waits for the program's end; checks it is `want` ("exited 0"),
        and that a sanitizer build reported nothing."""
        end = self.m.wait_event(rf"{tag} ((?:exited|killed) \d+)", 30, since).group(1)
        self.check(name, end == want, f"{end} (wanted {want})")
        report = self.m.sh("reports")
        if report:
            self.check(name + ": sanitizers", False, "\n".join(report))

    def switched(self, name):
        """Where the program switches the font: its 8x8 font is loaded."""
        if self.args.expect == "sheet":
            self.check_font(name, self.ours)

    def case_key(self):
        tag, pid, since = self.start()
        self.check_screen("key", self.wanted["small"], tag, pid, since)
        self.switched("key: font")
        self.m.key("spc")
        self.ended("key: end", tag, since, "exited 0")
        self.check_state("key: after", self.before, "a key ended it")

    def case_term(self):
        tag, pid, since = self.start()
        self.check_screen("term", self.wanted["small"], tag, pid, since)
        self.m.sh(f"kill -TERM {pid}")
        self.ended("term: end", tag, since, "killed 15")
        self.check_state("term: after", self.before, "SIGTERM during the key wait")

    def case_stop(self):
        tag, pid, since = self.start()
        self.check_screen("stop", self.wanted["small"], tag, pid, since)
        self.m.sh(f"kill -TSTP {pid}")
        stop = self.m.wait_event(rf"{tag} (stopped \d+|exited \d+|killed \d+)", 30, since)
        if not self.check("stop: stopped", stop.group(1) == "stopped 20",
                          f"{stop.group(1)} (wanted stopped 20)"):
            return
        self.check_state("stop: while stopped", self.before, "stopped by SIGTSTP")
        # A blank console: only a fresh drawing counts as the sheet back.
        self.m.sh(r"printf '\033[0m\033[H\033[2J' > /dev/tty1")
        continued = time.monotonic()
        self.m.sh(f"kill -CONT {pid}")
        self.m.wait_event(rf"{tag} continued", 30, continued)
        self.check_screen("stop: continued", self.wanted["small"], tag, pid, since)
        self.m.key("spc")
        self.ended("stop: end", tag, since, "exited 0")
        self.check_state("stop: after", self.before, "a key ended it after SIGCONT")

    def case_tall(self):
        self.m.sh("console_probe font-save /dev/tty1 /tmp/own.font && "
                  "console_probe font-8x8 /dev/tty1")
        tall = self.m.state()
        tag, pid, since = self.start()
        self.check_screen("tall", self.wanted["tall"], tag, pid, since)
        self.check_font("tall: font", tall["font"])
        self.m.key("spc")
        self.ended("tall: end", tag, since, "exited 0")
        self.check_state("tall: after", tall, "a key ended it; the test font kept")
        self.m.sh("console_probe font-restore /dev/tty1 /tmp/own.font")
        if self.m.state() != self.before:
            raise qemu_guest.GuestError("the console's own font did not come back")

    def case_nofont(self):
        tag, pid, since = self.start("run-user 1000")
        self.check_screen("nofont", self.wanted["nofont"], tag, pid, since)
        self.m.key("spc")
        self.ended("nofont: end", tag, since, "exited 0")
        self.check_state("nofont: after", self.before, "a key ended it")

    def own_font_back(self):
        self.m.sh("console_probe font-restore /dev/tty1 /tmp/own.font")
        if self.m.state() != self.before:
            raise qemu_guest.GuestError("the console's own font did not come back")

    def case_refont(self):
        self.m.sh("console_probe font-save /dev/tty1 /tmp/own.font")
        tag, pid, since = self.start()
        self.check_screen("refont", self.wanted["small"], tag, pid, since)
        self.m.sh(f"kill -TSTP {pid}")
        self.m.wait_event(rf"{tag} stopped \d+", 30, since)
        self.m.sh("console_probe font-make /dev/tty1 8 14 256")
        loaded = self.m.state()
        self.m.sh(r"printf '\033[0m\033[H\033[2J' > /dev/tty1")
        continued = time.monotonic()
        self.m.sh(f"kill -CONT {pid}")
        self.m.wait_event(rf"{tag} continued", 30, continued)
        self.check_screen("refont: continued", self.wanted["small"], tag, pid, since)
        self.switched("refont: font")
        self.m.key("spc")
        self.ended("refont: end", tag, since, "exited 0")
        self.check_state("refont: after", loaded, "the font loaded while stopped kept")
        self.own_font_back()

    def hang_up(self, name, how, end):
        tag, pid, since = self.start(how)
        self.check_screen(name, self.wanted["small"], tag, pid, since)
        self.m.sh("console_probe hangup /dev/tty1")
        got = self.m.wait_event(rf"{tag} ((?:exited|killed) \d+)", 30, since).group(1)
        self.check(name + ": end", re.fullmatch(end, got) is not None, f"{got} (wanted {end})")
        self.check_state(name + ": after", self.before, "hung up")

    def case_hangup(self):
        self.hang_up("hangup", "run", "killed 1")

    def case_hangup_ignored(self):
        self.hang_up("hangup-ignored", "run-nohup", r"exited \d+")

    def font_case(self, name, width, height, count):
        self.m.sh("console_probe font-save /dev/tty1 /tmp/own.font && "
                  f"console_probe font-make /dev/tty1 {width} {height} {count}")
        found = self.m.state()
        tag, pid, since = self.start()
        self.check_screen(name, self.wanted["small"], tag, pid, since)
        self.switched(name + ": font")
        self.m.key("spc")
        self.ended(name + ": end", tag, since, "exited 0")
        self.check_state(name + ": after", found, f"from a {width}x{height} font of {count} "
                         f"glyphs at {found['size']}")
        self.own_font_back()

    def case_font8x13(self):
        self.font_case("font8x13", 8, 13, 256)

    def case_font8x14(self):
        self.font_case("font8x14", 8, 14, 256)

    def case_font8x15(self):
        self.font_case("font8x15", 8, 15, 256)

    def case_font512(self):
        self.font_case("font512", 8, 16, 512)

    def case_font16x32(self):
        self.font_case("font16x32", 16, 32, 256)

    def case_eightbit(self):
        self.m.sh("console_probe set-modes /dev/tty1 8bit")
        found = self.m.state()
        tag, pid, since = self.start()
        self.check_screen("eightbit", self.wanted["small"], tag, pid, since)
        self.m.sh(f"kill -TSTP {pid}")
        self.m.wait_event(rf"{tag} stopped \d+", 30, since)
        self.check_state("eightbit: while stopped", found, f"modes {found['modes']}")
        self.m.sh(r"printf '\033[0m\033[H\033[2J' > /dev/tty1")
        continued = time.monotonic()
        self.m.sh(f"kill -CONT {pid}")
        self.m.wait_event(rf"{tag} continued", 30, continued)
        self.check_screen("eightbit: continued", self.wanted["small"], tag, pid, since)
        self.m.key("spc")
        self.ended("eightbit: end", tag, since, "exited 0")
        self.check_state("eightbit: after", found, f"modes {found['modes']}")
        self.m.sh("console_probe set-modes /dev/tty1 utf8")
        if self.m.state() != self.before:
            raise qemu_guest.GuestError("the console's modes did not come back")

    def case_two(self):
        before2 = self.m.state("/dev/tty2")
        first, first_pid, since = self.start()
        self.check_screen("two: first", self.wanted["small"], first, first_pid, since)
        second, second_pid, since2 = self.start(tty="/dev/tty2")
        self.check_screen("two: second", self.wanted["small"], second, second_pid, since2, vt=2)
        self.m.key("spc")
        self.ended("two: first end", first, since, "exited 0")
        self.check_screen("two: second after the first", self.wanted["small"], second,
                          second_pid, since2, vt=2)
        self.switched("two: font")
        self.m.sh("chvt 2")
        self.m.key("spc")
        self.ended("two: second end", second, since2, "exited 0")
        self.m.sh("chvt 1")
        self.check_state("two: after, tty1", self.before, "both ended")
        self.check_state("two: after, tty2", before2, "both ended", "/dev/tty2")

    def case_serial(self):
        line = "/dev/ttyS1"
        look = f"stty -F {line} -g"
        settings = self.m.sh(look)
        tag, pid, since = self.start(tty=line, command=f"/bin/env TERM=vt220 {self.program} 1993")
        deadline = qemu_guest.deadline_after(30)
        while not self.at_the_key_wait(pid) and qemu_guest.left(deadline) > 0:
            if self.m.events_since(rf"{tag} (exited|killed) .*", since):
                break
        out = open(os.path.join(self.m.run_dir, "ttyS1.out"), "rb").read().decode("utf-8",
                                                                                 "replace")
        told = ["This terminal has 80 x 24 characters;", SERIAL_ADVICE]
        self.check("serial", all(t in out for t in told),
                   f"the notice {'names' if SERIAL_ADVICE in out else 'does not name'} stty"
                   f" ({len(out)} bytes written)")
        self.m.sh(f"kill -TERM {pid}")
        self.ended("serial: end", tag, since, "killed 15")
        after = self.m.sh(look)
        self.check("serial: after", after == settings, f"stty {after} (wanted {settings})")

    def case_nomemory(self):
        # A sanitizer build reserves far more address space than any limit
        # here leaves: only the plain program shows what a limit does.
        with open(self.args.program, "rb") as f:
            if b"__asan_init" in f.read():
                self.log("  nomemory: not here (a sanitizer build)")
                return
        # The least limit the program starts with at all (`--help`): below
        # it the process dies in its start-up, before any code of its own.
        low, high = 512, 8192
        while high - low > 8:
            middle = (low + high) // 2
            status = self.m.sh(f"/bin/sh -c 'ulimit -v {middle}; exec {self.program} --help' "
                               ">/dev/null 2>&1; echo $?")
            low, high = (low, middle) if status == ["0"] else (middle, high)
        # From there to where the sheet has its memory, the font's and the
        # screen's: the edges, and limits between drawn from a seeded
        # generator.
        draw = random.Random(self.args.seed)
        limits = [high, high + 100, high + 300, high + 600] + sorted(
            draw.randrange(high, high + 700) for _ in range(5))
        self.log(f"  nomemory: seed {self.args.seed}, limits {limits} KiB")
        for limit in limits:
            name = f"nomemory {limit} KiB"
            tag, pid, since = self.start(
                command=f"/bin/sh -c 'ulimit -v {limit}; exec {self.program} 1993'")
            screen, kind, _ = self.wait_screen(tag, pid, since)
            if not self.m.events_since(rf"{tag} (exited|killed) .*", since):
                self.m.key("spc")
            end = self.m.wait_event(rf"{tag} ((?:exited|killed) \d+)", 30, since).group(1)
            self.check(name, end in ("exited 0", "exited 255"),
                       f"{end} (wanted exited 0 or 255), the screen then {kind}")
            self.check_state(name + ": after", self.before, "ended")

    def case_small43(self):
        tag, pid, since = self.start()
        self.check_screen("small43", self.wanted["small43"], tag, pid, since)
        self.m.key("spc")
        self.ended("small43: end", tag, since, "exited 0")
        self.check_state("small43: after", self.before, "a key ended it")

    def run(self, cases):
        facts = dict(line.split(" ", 1) for line in self.m.sh("facts") if " " in line)
        self.boot_date = facts.get("date", "")
        fb = facts.get("fb", "").rstrip(";") or "none"
        self.log(f"  console {facts.get('vtcon0')}, fb {fb}; {facts.get('info')}")
        self.before = self.m.state()
        if not all(self.before.get(k) for k in STATE):
            raise qemu_guest.GuestError(f"the console's state could not be read: {self.before}")
        self.log(f"  before: size {self.before['size']}; font {self.before['font']}")
        for name in cases:
            getattr(self, "case_" + name.replace("-", "_"))()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--work", required=True,
                        help="folder for the cache and the runs' folders (in the build tree)")
    parser.add_argument("--console", choices=sorted(qemu_guest.Machine.CONSOLES),
                        default="vgacon",
                        help="vgacon: VGA text (vga=normal); fbcon: vesafb (vga=0x314)")
    parser.add_argument("--cases", help="default: all the console can have")
    parser.add_argument("--expect", choices=["sheet", "notice"], default="sheet")
    parser.add_argument("--golden", default=GOLDEN)
    parser.add_argument("--font-golden", default=FONT_GOLDEN)
    parser.add_argument("--seed", type=int, default=1993,
                        help="the seed of the address space limits drawn for nomemory")
    parser.add_argument("--timeout", type=int, default=150,
                        help="seconds the guest may run in all (qemu is killed then)")
    parser.add_argument("--prepare", action="store_true", help="only fill the cache")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    args = parser.parse_args()
    cases = args.cases.split(",") if args.cases else CONSOLE_CASES[args.console]
    if not set(cases) <= set(ALL_CASES):
        parser.error(f"--cases: from {', '.join(ALL_CASES)}")
    started = time.monotonic()

    def log(text):
        print(text, flush=True)

    try:
        qemu_guest.check_program(args.program)
        kernel, base = qemu_guest.prepare_cache(args.work, log)
    except qemu_guest.Missing as e:
        return skip_unless_ci("linux_console_test", e)
    except qemu_guest.GuestError as e:
        print(f"linux_console_test: {e}", flush=True)
        return 1
    if args.prepare:
        log(f"linux_console_test: cache ready: {os.path.basename(kernel)}, "
            f"{os.path.basename(base)}")
        return 0

    run_dir = tempfile.mkdtemp(dir=args.work, prefix="run-")
    program_part = os.path.join(run_dir, "program.cpio.gz")
    log(f"linux_console_test: {args.program} on {os.path.basename(kernel)}, {args.console}; "
        f"run folder {run_dir}")
    results = []
    try:
        program = qemu_guest.program_initramfs(args.program, program_part)
        with qemu_guest.Machine(run_dir, kernel, [base, program_part], console=args.console,
                                bound=args.timeout) as m:
            os.remove(program_part)  # it is in the guest's initrd now
            run = Run(m, program, args, log)
            results = run.results
            m.boot(timeout=min(90, args.timeout))
            log(f"  booted in {time.monotonic() - started:.1f} s")
            run.run(cases)
    except qemu_guest.GuestError as e:
        results.append(False)
        log(f"  [FAIL] harness: {e} (serial log {run_dir}/serial.log)")
    failed = results.count(False)
    log(f"  took {time.monotonic() - started:.1f} s")
    if failed or args.keep:
        log(f"  run folder kept: {run_dir}")
    else:
        shutil.rmtree(run_dir, ignore_errors=True)
    print(f"{len(results) - failed} passed, {failed} failed", flush=True)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
