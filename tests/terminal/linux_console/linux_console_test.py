#!/usr/bin/env python3
"""The program on the first virtual console of a Linux guest in qemu: the
year sheet it shows there, and that it gives the console back as it found
it.

    linux_console_test.py PROGRAM --work DIR [--console vgacon|fbcon]
                          [--cases NAME,...] [--expect sheet|notice] [--keep]
    linux_console_test.py PROGRAM --work DIR --prepare

One boot; the cases, in this order (--cases picks some):
  key     PROGRAM 1993 shows the sheet; a key ends it with status 0
  term    SIGTERM while it waits for the key: it is killed by SIGTERM
  stop    SIGTSTP: stopped, the console as before meanwhile; SIGCONT on a
          blanked console: the sheet drawn again; a key ends it
  tall    on a console that is 80 x 50 already (a test 8x8 font): the
          sheet, and that font kept
  nofont  as a user who may not change the font: the notice, in a
          console's words; a key ends it
After each, the console's font (glyphs, size, Unicode map), its settings
(stty -g) and its size must be as before. The sheet is compared cell by cell
with the golden file (characters and attributes; the date row by its pattern
and with the guest's date), centred on a larger console. `--expect notice`
is for a program that does not switch the font: it shows the notice worded
for a window wherever the console is smaller than the sheet.

`--prepare` only fills the cache (kernel, probe, base initramfs). The run's
folder (serial log, screens) is removed when every check holds, unless
--keep. Exit status 0 when every check holds, 1 when one does not, 77 when a
tool is missing (1 with CI=true). A PROGRAM that is not statically linked
gets its shared libraries and loader in the guest, as ldd lists them.
"""

import argparse
import os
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
ALL_CASES = ["key", "term", "stop", "tall", "nofont"]
# What of the console is compared before and after.
STATE = ("font", "stty", "size")
DATE_ROW = re.compile(r" {34}(\d\d-\d\d-\d{4}) {36}")
# The notice as the program words it, a sentence to a line (wrapped where
# the screen is narrower), for a window that can be enlarged and for a
# console that needs a font.
NOTICES = {
    "window": ["This terminal has {has} characters;", "the year sheet needs {needs}.",
               "Enlarge the window to see it,", "or press any key to quit."],
    "console": ["This console has {has} characters;", "the year sheet needs {needs}.",
                "Load a font 8 pixels high to see it,", "or press any key to quit."],
}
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
                       "nofont": "notice console" if args.expect == "sheet" else "notice window"}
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

    def start(self, how="run"):
        """Starts PROGRAM 1993 on tty1 (`run`: as its foreground job;
        `run-user 1000`: as a user, tty1 not its controlling terminal);
        returns its tag, pid and start time."""
        self.tag += 1
        tag = f"r{self.tag}"
        since = time.monotonic()
        self.m.sh(f"console_probe {how} {tag} /dev/tty1 {self.program} 1993")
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

    def wait_screen(self, tag, pid, since, timeout=30):
        """Waits until the program is at its key wait, or has ended, or time
        is up; returns the screen then and what it is."""
        deadline = qemu_guest.deadline_after(timeout)
        while True:
            asleep = self.at_the_key_wait(pid)
            screen = self.m.screen()
            kind, sheet = self.classify(screen)
            if asleep:
                return screen, kind, sheet
            ended = self.m.events_since(rf"{tag} (exited|killed) .*", since)
            if ended or qemu_guest.left(deadline) == 0:
                return screen, kind + (f" (the program {ended[0].split(' ', 1)[1]})"
                                       if ended else " (not at the key wait in time)"), sheet

    def check_screen(self, name, want, tag, pid, since):
        """Waits for the screen and judges it against what is wanted."""
        screen, kind, sheet = self.wait_screen(tag, pid, since)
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

    def check_state(self, name, want, extra):
        """The console's font, settings and size against `want`."""
        now = self.m.state()
        differ = [k for k in STATE if want.get(k) != now.get(k)]
        self.check(name, not differ, extra + ("; font, stty, size as before" if not differ else
                   "; differs: " + ", ".join(f"{k} {want.get(k)} -> {now.get(k)}"
                                             for k in differ)))

    def ended(self, name, tag, since, want):
        """Waits for the program's end; checks it is `want` ("exited 0"),
        and that a sanitizer build reported nothing."""
        end = self.m.wait_event(rf"{tag} ((?:exited|killed) \d+)", 30, since).group(1)
        self.check(name, end == want, f"{end} (wanted {want})")
        report = self.m.sh("reports")
        if report:
            self.check(name + ": sanitizers", False, "\n".join(report))

    def case_key(self):
        tag, pid, since = self.start()
        self.check_screen("key", self.wanted["small"], tag, pid, since)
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
            getattr(self, "case_" + name)()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--work", required=True,
                        help="folder for the cache and the runs' folders (in the build tree)")
    parser.add_argument("--console", choices=sorted(qemu_guest.Machine.CONSOLES),
                        default="vgacon",
                        help="vgacon: VGA text (vga=normal); fbcon: vesafb (vga=0x314)")
    parser.add_argument("--cases", default=",".join(ALL_CASES))
    parser.add_argument("--expect", choices=["sheet", "notice"], default="sheet")
    parser.add_argument("--golden", default=GOLDEN)
    parser.add_argument("--timeout", type=int, default=150,
                        help="seconds the guest may run in all (qemu is killed then)")
    parser.add_argument("--prepare", action="store_true", help="only fill the cache")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    args = parser.parse_args()
    cases = args.cases.split(",")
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
