#!/usr/bin/env python3
"""Shared helpers of the side-by-side harness: the environment of env.sh, process-tree CPU time and
memory read from /proc, and the PulseAudio stream check."""
import os, shutil, subprocess, time

B = os.environ.get("PEERBENCH", "/tmp/peerbench")
FLAC = f"{B}/tone-3min.flac"
TCK = os.sysconf("SC_CLK_TCK")


def env_rc():
    """The variables env.sh wrote (PulseAudio, D-Bus, the display)."""
    e = {}
    for l in open(f"{B}/env.rc"):
        if l.startswith("export "):
            k, v = l[7:].strip().split("=", 1)
            e[k] = v.strip("'")
    return e


def display():
    return env_rc().get("PEER_DISPLAY", ":99")


def user_ids():
    """The user (uid, gid) env.sh chose for the players; this process's own when env.rc names none."""
    e = env_rc()
    return int(e.get("PEER_UID", os.getuid())), int(e.get("PEER_GID", os.getgid()))


def as_user(argv):
    """argv run as the players' user (setpriv when this process is another user, i.e. root)."""
    uid, gid = user_ids()
    if uid == os.getuid():
        return argv
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"] + argv


def own(path):
    """Gives a folder tree the players write in to their user."""
    uid, gid = user_ids()
    if uid == os.getuid():
        return
    for d, dirs, files in os.walk(path):
        os.lchown(d, uid, gid)
        for n in dirs + files:
            os.lchown(os.path.join(d, n), uid, gid)


def env_for(peer, disp):
    """The peer's environment: env.sh's variables and a fresh copy of its template home."""
    e = dict(os.environ)
    e.update(env_rc())
    home = f"{B}/home/{peer}-run-{disp.strip(':')}"
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(f"{B}/home/{peer}-tmpl", home, symlinks=True)
    own(home)
    e.update(HOME=home, DISPLAY=disp, LC_ALL="C.UTF-8")
    for k in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        e.pop(k, None)
    return e


def children_map():
    m = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                s = open(f"/proc/{d}/stat").read()
                ppid = int(s[s.rfind(")") + 2:].split()[1])
                m.setdefault(ppid, []).append(int(d))
            except OSError:
                pass
    return m


def tree(pid):
    m = children_map(); out = [pid]; i = 0
    while i < len(out):
        out += m.get(out[i], []); i += 1
    return out


def stat_fields(pid):
    s = open(f"/proc/{pid}/stat").read()
    return s[s.rfind(")") + 2:].split()  # fields from state (index 0 == field 3)


def process_clock(pid):
    """The clock id of a process's CPU time (clock_getcpuclockid: all its threads, ended ones too)."""
    return ((~pid) << 3) | 2


def cpu_s(root):
    """CPU seconds (user + system) of the process tree, plus reaped children of root.
    Each process's own time is read exactly (its CPU clock, in nanoseconds): /proc's user and system
    times count whole clock ticks (10 ms), so a program that wakes now and then for a fraction of a
    millisecond shows a tick of 20 % of a 50 ms slice whenever its total passes a multiple of 10 ms.
    Reaped children are known only in ticks."""
    tot = 0.0
    for p in tree(root):
        try:
            try:
                tot += time.clock_gettime(process_clock(p))
            except OSError:
                f = stat_fields(p)  # the clock refused (another user's process without the right)
                tot += (int(f[11]) + int(f[12])) / TCK
            if p == root:
                f = stat_fields(p)
                tot += (int(f[13]) + int(f[14])) / TCK
        except OSError:
            pass
    return tot


def mem(root):
    def st(p):
        d = {}
        for l in open(f"/proc/{p}/status"):
            if l.startswith(("VmRSS", "VmHWM")):
                k, v = l.split(":"); d[k] = int(v.split()[0]) / 1024
        return d
    main = st(root)
    trss, tpss = 0.0, 0.0
    for p in tree(root):
        try:
            trss += st(p).get("VmRSS", 0)
            for l in open(f"/proc/{p}/smaps_rollup"):
                if l.startswith("Pss:"):
                    tpss += int(l.split()[1]) / 1024
        except OSError:
            pass
    return dict(rss=round(main.get("VmRSS", 0), 1), hwm=round(main.get("VmHWM", 0), 1),
                tree_rss=round(trss, 1), tree_pss=round(tpss, 1), nproc=len(tree(root)))


def sink_inputs(pid_set, e):
    """PulseAudio sink inputs (app name, corked, sink) of our processes."""
    r = subprocess.run(as_user(["pactl", "list", "sink-inputs"]), env=e, capture_output=True, text=True).stdout
    out = []
    for blk in r.split("Sink Input #")[1:]:
        d = {}
        for l in blk.splitlines():
            l = l.strip()
            if l.startswith("Corked:"): d["corked"] = l.split(":")[1].strip()
            if l.startswith("Sink:"): d["sink"] = l.split(":")[1].strip()
            if l.startswith("application.name ="): d["app"] = l.split("=", 1)[1].strip().strip('"')
            if l.startswith("application.process.id ="): d["pid"] = int(l.split("=", 1)[1].strip().strip('"'))
        if d.get("pid") in pid_set:
            out.append(d)
    return out


def last_busy(pid, since, cap):
    """The "to quiet" rule: the tree's CPU time read every 50 ms from now; returns the time (monotonic)
    of the last 50 ms slice in which it used more than 10 % of a core (5 ms), once 3 s have passed
    without such a slice, or `cap` seconds after `since`."""
    prev_t, prev_c = time.monotonic(), cpu_s(pid); last = prev_t
    while True:
        time.sleep(0.05); t, c = time.monotonic(), cpu_s(pid)
        if (c - prev_c) / (t - prev_t) > 0.10: last = t
        prev_t, prev_c = t, c
        if t - last > 3.0 or t - since > cap: return last


def cpu_window(pid, secs):
    """Per cent of one core the process tree used over `secs` of wall time (CPU time, not wall)."""
    c0, t0 = cpu_s(pid), time.monotonic()
    time.sleep(secs)
    c1, t1 = cpu_s(pid), time.monotonic()
    return round(100 * (c1 - c0) / (t1 - t0), 3)
