"""The program in a tmux pane of a fixed size, for the cases that look at
the screen itself (capture-pane) rather than at the bytes.

A small script in the pane prints a line, waits for Enter, runs the
program, then prints its status; the server is a private one (its own
socket, no configuration file) and is killed at the end.
"""

import os
import shutil
import subprocess
import tempfile
import time

import pty_harness as h
from skipping import Missing


class Tmux:
    def __init__(self, program, columns, rows, args, term=None, options=()):
        if shutil.which("tmux") is None:
            raise Missing("tmux")
        self.work = tempfile.mkdtemp(prefix="zuvuza-tmux-")
        self.socket = "zuvuza-front-%d" % os.getpid()
        script = os.path.join(self.work, "run.sh")
        with open(script, "w") as f:
            f.write("cd %s || exit 1\n" % self.work)
            if term:
                f.write("export TERM=%s\n" % term)
            f.write("echo before the run\nread -rs _\n")
            f.write('"$@"; echo "$?" >status.new; mv status.new status\n')
            f.write("echo program ended\nexec sleep 600\n")
        self.t("kill-server")
        command = ["new-session", "-d", "-x", str(columns), "-y", str(rows),
                   "-e", "LANG=C.UTF-8", "bash", script, program] + list(args)
        for _ in range(40):
            if self.t(*command).returncode == 0:
                break
            time.sleep(0.05)
        for option in options:
            self.t("set-option", "-g", *option)
        # The line may be wrapped in a narrow pane.
        self.wait_for("the pane", lambda: "before the run" in "".join(self.screen()))
        self.t("send-keys", "Enter")

    def t(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def screen(self):
        return self.t("capture-pane", "-p").stdout.split("\n")

    def flag(self, name):
        return self.t("display-message", "-p", "#{%s}" % name).stdout.strip()

    def wait_for(self, what, condition):
        end = time.monotonic() + h.DEADLINE
        while not condition():
            if time.monotonic() > end:
                raise h.Failure("timed out waiting for %s; screen:\n%s" %
                                (what, "\n".join(self.screen())))
            time.sleep(0.05)

    def status(self):
        path = os.path.join(self.work, "status")
        self.wait_for("the end", lambda: os.path.exists(path))
        with open(path) as f:
            return int(f.read())

    def close(self):
        self.t("kill-server")
        shutil.rmtree(self.work, ignore_errors=True)
        # The server leaves its socket behind.
        folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        try:
            os.unlink(os.path.join(folder, self.socket))
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def row(screen, number):
    """Row `number` (from 1) of a captured screen, empty past its end."""
    return screen[number - 1] if number <= len(screen) else ""
