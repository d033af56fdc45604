"""What a test script does when a case cannot run here.

A case that needs something not installed (tmux, localedef, qemu, ...) is
skipped, exit status 77 (CTest's SKIP_RETURN_CODE), except under CI
(CI=true), where everything it needs is meant to be there: there it fails.
A case that this build or machine cannot show at all (a sanitizer build's
address space, a system call number not known here) is skipped everywhere.
"""

import os

SKIPPED = 77


class Missing(Exception):
    """Something the case needs is not installed."""


class NotHere(Exception):
    """The case cannot be shown by this build of the program, on this machine."""


def skip_unless_ci(what, reason):
    """Says that `what` is left out (`reason`: what it needs), and gives the
    exit status: 77, or 1 under CI."""
    required = os.environ.get("CI") == "true"
    print("%s: %s: %s" % (what, "failed (required under CI)" if required else "skipped", reason),
          flush=True)
    return 1 if required else SKIPPED


def not_here(what, reason):
    """Says that `what` cannot be shown here, and gives the exit status 77."""
    print("%s: skipped: not in this build: %s" % (what, reason), flush=True)
    return SKIPPED
