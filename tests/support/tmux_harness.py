"""The program in a tmux pane of a fixed size, for the cases that look at
the screen itself (capture-pane) rather than at the bytes.

A small script in the pane prints a line, waits for Enter, runs the
program, then prints its status; the server is a private one (its own
socket in a scratch folder, no configuration file), started with a run's
environment (pty_harness.environment) that its panes inherit, and killed at
the end.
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
        self.socket = os.path.join(self.work, "socket")
        script = os.path.join(self.work, "run.sh")
        with open(script, "w") as f:
            f.write("cd %s || exit 1\n" % self.work)
            if term:
                f.write("export TERM=%s\n" % term)
            f.write("echo before the run\nread -rs _\n")
            f.write('"$@"; echo "$?" >status.new; mv status.new status\n')
            f.write("echo program ended\nexec sleep 600\n")
        try:
            self._start(["new-session", "-d", "-x", str(columns), "-y", str(rows),
                         "bash", script, program] + list(args), options)
        except BaseException:
            self.close()
            raise

    def _start(self, command, options):
        started = self.t(*command)
        if started.returncode != 0:
            raise h.Failure("tmux did not start (status %d)" % started.returncode)
        for option in options:
            self.t("set-option", "-g", *option)
        # The line may be wrapped in a narrow pane.
        self.wait_for("the pane", lambda: "before the run" in "".join(self.screen()))
        self.t("send-keys", "Enter")

    def t(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              env=h.environment(), stdin=subprocess.DEVNULL,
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
        shutil.rmtree(self.work, ignore_errors=True)  # the socket with it

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def row(screen, number):
    """Row `number` (from 1) of a captured screen, empty past its end."""
    return screen[number - 1] if number <= len(screen) else ""
