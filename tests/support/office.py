# LibreOffice started once, headless, for the scripts that have it draw, convert or render pictures
# (tests/wendimg/wmfpeers.py, bench/platform/metafile_peer.py): its own profile folder, reached
# through a named pipe, and closed again however the script's work ends.
#
# Its first start (a new profile, files not yet read since the install, every core busy) can take
# minutes, so the script waits for it as long as any of its processes lives, up to TW_START_WAIT
# seconds (420 by default, inside a test's 600). The office runs in a session of its own, and that
# whole process group ends with the script: after its work, on an exception, on sys.exit and on
# SIGTERM or SIGHUP (the launcher the script starts is not the office, which runs as its child);
# should the script die outright (SIGKILL, a crash), a guardian process ends the group.
import contextlib
import os
import signal
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def startlimit():
    """The most seconds to wait for a started program to answer (TW_START_WAIT, 420 by default)."""
    try:
        return max(1.0, float(os.environ.get("TW_START_WAIT", "")))
    except ValueError:
        return 420.0


def grouplives(proc):
    """Whether the launcher `proc` or any process of its group lives: a zombie that waits for its
    parent (or for init) to collect it is not counted."""
    if proc.poll() is None:
        return True
    try:
        os.killpg(proc.pid, 0)
    except ProcessLookupError:
        return False
    for name in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % name) as f:
                # "pid (name) state ppid pgrp ...": the name may hold blanks and brackets.
                state, _, pgrp = f.read().rpartition(")")[2].split()[:3]
        except (OSError, ValueError):
            continue
        if int(pgrp) == proc.pid and state not in "ZX":
            return True
    return False


def endgroup(proc, grace):
    """Asks the whole group to end, waits up to `grace` seconds, then kills what is left of it."""
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5)):
        if not grouplives(proc):
            break
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        if proc.poll() is None:
            proc.send_signal(sig)  # should it have left the group
        end = time.monotonic() + wait
        while grouplives(proc) and time.monotonic() < end:
            time.sleep(0.05)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


# The guardian: waits for the end of its standard input, the script's pipe, which comes however the
# script ends, then kills the group it was given.
GUARDIAN = """import os, signal, sys
sys.stdin.buffer.read()
try:
    os.killpg(int(sys.argv[1]), signal.SIGKILL)
except OSError:
    pass
"""


def _leave(signum, frame):
    sys.exit("ended by signal %d" % signum)


@contextlib.contextmanager
def started(profile, pipeprefix):
    """Starts LibreOffice with the profile folder `profile` on the pipe `pipeprefix` + this process's
    number and yields its component context and desktop; leaves the script, saying how long it
    waited, when the office does not answer while it runs or ends without answering. After the
    work the office is asked to close and given 30 s; after anything else it is ended at once."""
    pipe = "%s%d" % (pipeprefix, os.getpid())
    previous = {s: signal.signal(s, _leave) for s in (signal.SIGTERM, signal.SIGHUP)}
    office = guardian = None
    closed = False
    try:
        start = time.monotonic()
        office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                                   "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                                   "--accept=pipe,name=%s;urp;" % pipe],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        guardian = subprocess.Popen([sys.executable, "-c", GUARDIAN, str(office.pid)], stdin=subprocess.PIPE,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        limit = startlimit()
        ctx = None
        while ctx is None:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except Exception:
                waited = time.monotonic() - start
                if not grouplives(office):
                    sys.exit("LibreOffice ended after %.1f s without answering (its launcher's exit status %s)" %
                             (waited, office.returncode))
                if waited >= limit:
                    sys.exit("LibreOffice did not answer within %.1f s while it ran (TW_START_WAIT=%g); "
                             "ended it" % (waited, limit))
                time.sleep(0.1)
        print("LibreOffice answered after %.1f s" % (time.monotonic() - start), file=sys.stderr)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        yield ctx, desktop
        try:
            desktop.terminate()
            closed = True
        except Exception:
            pass
    finally:
        # Cleaning up runs to its end: a second signal would leave the office behind.
        for s in previous:
            signal.signal(s, signal.SIG_IGN)
        if office is not None:
            if closed:
                # The launcher ends with the office.
                try:
                    office.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    pass
            endgroup(office, 5)
        if guardian is not None:
            guardian.stdin.close()
            guardian.wait()
        for s, handler in previous.items():
            signal.signal(s, signal.SIG_DFL if handler is None else handler)
