#!/usr/bin/env python3
"""Tunewick against Audacious, same protocol, runs alternating, one Xvfb display, PulseAudio null sink.
Needs env.sh, mkfixtures.sh and an Audacious template home (mktemplate-audacious.sh); builds paintwait.c on
first use. This player's template home is made here, by one throw-away start of the binary given.
  sidebyside.py TUNEWICK_BINARY [RUNS]     -> prints a table; raw rows to /tmp/peerbench/results/sbs.json
Measures: start to first map and first paint (empty, nothing loaded); RSS after 5 s; CPU idle 30 s (after 10 s);
playing the 3-min FLAC: RSS at 8 s, CPU 30 s window visible; load of the 10,000- and 100,000-entry M3U
(time to the last busy 50 ms slice before 3 s of quiet, peerbench.last_busy).
A player runs in a session of its own (paintwait), waited for while it runs up to TW_START_WAIT seconds (420 by
default); its whole group ends after its run, and with this script however it ends (SIGTERM too)."""
import json, os, shutil, signal, statistics, subprocess, sys, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerbench as pb

B = pb.B; DISP = pb.display()
TW = os.path.abspath(sys.argv[1]); RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5

def env_base():
    e = dict(os.environ)
    e.update(pb.env_rc())
    e.update(DISPLAY=DISP, LC_ALL="C.UTF-8")
    return e

TW_TMPL = f"{B}/home/tunewick-tmpl"

def tw_prepare(settings, playlist=None):
    d = f"{B}/twrun"; shutil.rmtree(d, ignore_errors=True)
    os.makedirs(f"{d}/tunewick_storage/settings")
    # A fresh copy of the template home (tw_template), as Audacious's runs get theirs; empty while it is made.
    if os.path.isdir(TW_TMPL): shutil.copytree(TW_TMPL, f"{d}/home", symlinks=True)
    else: os.makedirs(f"{d}/home")
    shutil.copy(TW, f"{d}/tunewick")
    open(f"{d}/tunewick_storage/settings/prg-settings.ini", "w").write(settings)
    open(f"{d}/tunewick_storage/settings/sys-settings.ini", "w").write("splash: 0\n")
    if playlist: shutil.copy(playlist, f"{d}/tunewick_storage/settings/playlist.m3u")
    pb.own(d)
    # A real window and the sound server, whatever the caller set (scripts/bench.sh sets SDL's dummy
    # drivers for the benchmark programs).
    e = env_base(); e.update(HOME=f"{d}/home", SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="pulseaudio")
    for k in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        e.pop(k, None)
    return [f"{d}/tunewick"], e, d

def tw_template():
    """This player's template home: what one throw-away start of the measured binary leaves in an empty HOME (its
    first-start caches), made anew on every run of this script since the binary may differ."""
    shutil.rmtree(TW_TMPL, ignore_errors=True)
    argv, e, cwd = tw_prepare("autoplay: 0\n")
    pid = start("tunewick", argv, e, cwd)[2]
    time.sleep(2); stop(pid)
    shutil.copytree(f"{cwd}/home", TW_TMPL, symlinks=True)

def aud_prepare(extra):
    e = pb.env_for("audacious", DISP)
    return ["audacious"] + extra, e, None

def ensure_paintwait():
    here = os.path.dirname(os.path.abspath(__file__))
    src, exe = f"{here}/paintwait.c", f"{B}/paintwait"
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
        subprocess.check_call(["gcc", "-O2", "-o", exe, src, "-lXext", "-lX11"])

LIMIT = os.environ.get("TW_START_WAIT") or "420"
running = set()  # the groups of the players started and not yet stopped

def start(kind, argv, e, cwd):
    ensure_paintwait()
    cls = "tunewick" if kind == "tunewick" else "audacious"
    r = subprocess.run(pb.as_user([f"{B}/paintwait", cls, LIMIT, "--"] + argv), env=e, cwd=cwd, capture_output=True, text=True)
    out = r.stdout.split()
    d = dict(zip(out[0::2], out[1::2]))
    if "MAP" not in d:
        sys.exit(f"{kind} did not start under paintwait (exit {r.returncode}): {r.stderr.strip()[-500:]}")
    running.add(int(d["PID"]))
    return float(d.get("MAP", -1)), float(d.get("PAINT", -1)), int(d["PID"]), time.monotonic()

def stop(pid):
    """Ends the player's group (paintwait started it as a session leader): SIGTERM, up to 10 s, then SIGKILL."""
    pids = pb.tree(pid)
    for sig, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 5)):
        try: os.killpg(pid, sig)
        except OSError: pass
        for q in pids:  # should any have left the group
            try: os.kill(q, sig)
            except OSError: pass
        for _ in range(int(wait * 10)):
            if not any(os.path.exists(f"/proc/{q}") and open(f"/proc/{q}/stat").read().rpartition(")")[2].split()[0] != "Z"
                       for q in pids):
                break
            time.sleep(0.1)
    running.discard(pid)
    time.sleep(0.5)

def flacm3u():
    p = f"{B}/one-flac.m3u"; open(p, "w").write(f"#EXTM3U\n{pb.FLAC}\n"); return p

def prep(kind, case):
    if kind == "tunewick":
        if case == "empty": return tw_prepare("autoplay: 0\n")
        if case == "play": return tw_prepare("autoplay: 1\nshow.list: 1\nmode: 0\nplaylist.index: 0\n", flacm3u())
        return tw_prepare("autoplay: 0\nshow.list: 1\n", f"{B}/list-{case}.m3u")
    if case == "empty": return aud_prepare([])
    if case == "play": return aud_prepare([pb.FLAC])
    return aud_prepare(["-e", f"{B}/list-{case}.m3u"])

def run(kind, case):
    argv, e, cwd = prep(kind, case)
    tmap, tpaint, pid, t0 = start(kind, argv, e, cwd)
    r = dict(kind=kind, case=case, map_ms=tmap, paint_ms=tpaint)
    if case == "empty":
        time.sleep(max(0, t0 + 5 - time.monotonic())); m = pb.mem(pid); r["rss5"] = m["rss"]; r["pss5"] = m["tree_pss"]
        time.sleep(max(0, t0 + 10 - time.monotonic())); r["idle_cpu"] = pb.cpu_window(pid, 30)
    elif case == "play":
        time.sleep(max(0, t0 + 8 - time.monotonic()))
        m = pb.mem(pid); r["rss_play"] = m["rss"]; r["pss_play"] = m["tree_pss"]
        r["sinks"] = len(pb.sink_inputs(set(pb.tree(pid)), e))
        r["play_cpu"] = pb.cpu_window(pid, 30)
    else:
        last = pb.last_busy(pid, t0, 240)
        r["load_s"] = round(last - t0 + tmap / 1000.0, 3)  # t0 is taken after the map; add it back
        r["rss_load"] = pb.mem(pid)["rss"]
        shot = f"{B}/results/sbs-{kind}-{case}.png"
        subprocess.run(["import", "-window", "root", shot], env=e)
    stop(pid)
    return r

def leave(signum, frame):
    sys.exit(f"ended by signal {signum}")

rows = []; os.makedirs(f"{B}/results", exist_ok=True)
signal.signal(signal.SIGTERM, leave); signal.signal(signal.SIGHUP, leave)
try:
    tw_template()
    for case in os.environ.get("SBS_CASES", "empty play 10000 100000").split():
        n = RUNS if case != "100000" else max(1, RUNS // 2)
        for i in range(n):
            for kind in ("tunewick", "audacious"):
                r = run(kind, case); rows.append(r); print(json.dumps(r), flush=True)
finally:
    signal.signal(signal.SIGTERM, signal.SIG_IGN); signal.signal(signal.SIGHUP, signal.SIG_IGN)
    for pid in list(running):
        stop(pid)
os.makedirs(f"{B}/results", exist_ok=True)
json.dump(rows, open(f"{B}/results/sbs.json", "w"), indent=1)
def med(kind, case, key):
    v = [r[key] for r in rows if r["kind"] == kind and r["case"] == case and r.get(key) is not None]
    return statistics.median(v) if v else None
print("| measure | Tunewick | Audacious | ratio |\n|---|---|---|---|")
for case, key, label in [("empty", "map_ms", "start to first map (ms)"), ("empty", "paint_ms", "start to first paint (ms)"),
                         ("empty", "rss5", "RSS idle 5 s (MiB)"), ("empty", "pss5", "PSS idle 5 s (MiB)"), ("empty", "idle_cpu", "CPU idle, window open (%)"),
                         ("play", "rss_play", "RSS playing FLAC (MiB)"), ("play", "pss_play", "PSS playing FLAC (MiB)"),
                         ("play", "play_cpu", "CPU playing FLAC, window shown (%)"),
                         ("10000", "load_s", "10,000-entry M3U to quiet (s)"), ("100000", "load_s", "100,000-entry M3U to quiet (s)"),
                         ("100000", "rss_load", "RSS with 100,000 entries (MiB)")]:
    a, b = med("tunewick", case, key), med("audacious", case, key)
    if a is None and b is None: continue
    print(f"| {label} | {a} | {b} | {round(a / b, 2) if a and b else '-'} |")
