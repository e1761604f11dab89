#!/usr/bin/python3
"""Benchmarks the real window under a virtual X server (Xvfb), from outside as a player's
machine sees it, and from the window's own trace.

usage: bench_window.py PATH/TO/trelloquin [PICTURE_DIR] [RUNS]

Each run starts the game (SDL's file audio driver, TRELLOQUIN_TRACE on, settings in a
scratch folder), waits 3 s for the title, measures the process's CPU share (all threads,
from /proc) for 3 s, types Space through XTest and times until the window's pixels change
(title to line-up; in every other run right after three F12s, whose screenshots must not hold
up the key), types Space again, waits 1.5 s into the game, measures the CPU share in
play for 3 s, and leaves with Esc. Printed, over all runs (default 10):
  - CPU at the title screen and in play, % of one core
  - key to changed pixels, ms, alone and right after three F12s
  - speaker change to its first sample handed to the audio device, ms (from the trace; the
    device's own output buffer comes on top)
  - pacing error: how far emulated time runs fast or slow against real time, fitted over
    each run, and how far it strays from that line
Needs Xvfb and python3-xlib (Debian: apt-get install xvfb python3-xlib).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, XK, display
    from Xlib.ext import xtest
except ImportError:
    sys.exit("bench_window: python3-xlib is not installed (Debian: apt-get install python3-xlib)")

HZ = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ  # utime + stime, all threads


def cpu_share(pid, seconds):
    before, started = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - before) / (time.monotonic() - started)


def find_window(d, name):
    """The viewable window with this title, searched from the root."""
    pending = [d.screen().root]
    while pending:
        w = pending.pop()
        try:
            if w.get_wm_name() == name and w.get_attributes().map_state == X.IsViewable:
                return w
            pending.extend(w.query_tree().children)
        except Exception:
            pass
    return None


def press(d, keysym):
    code = d.keysym_to_keycode(XK.string_to_keysym(keysym))
    xtest.fake_input(d, X.KeyPress, code)
    d.sync()
    xtest.fake_input(d, X.KeyRelease, code)
    d.sync()


def rows_of(w, geometry):
    """Eight rows across the window, at ninths of its height."""
    return b"".join(w.get_image(0, geometry.height * k // 9, geometry.width, 1, X.ZPixmap, 0xFFFFFFFF).data
                    for k in range(1, 9))


def key_to_pixels(d, w, keysym):
    """Milliseconds from the key until over a thousandth of the sampled pixels changed."""
    geometry = w.get_geometry()
    before = rows_of(w, geometry)
    started = time.perf_counter()
    press(d, keysym)
    while True:
        now = rows_of(w, geometry)
        took = time.perf_counter() - started
        if sum(1 for a, b in zip(now[::4], before[::4]) if a != b) > len(now) // 1000 or took > 2.0:
            return took * 1000


def read_trace(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def pacing(trace):
    """Over the title screen, from the end of the start-up's calibration to the first key:
    (seconds, rate error in %, how far emulated time strays from that rate in ms)."""
    first_key = min([int(p[1]) for p in trace if p[0] == "key"] or [1 << 62])
    points = [(int(p[1]) / 1e6, int(p[2]) / 1e6) for p in trace if p[0] == "pace" and int(p[1]) < first_key]
    points = [(r, e) for r, e in points if e >= 2.0]
    if len(points) < 10:
        return None
    n = len(points)
    mean_real = sum(r for r, _ in points) / n
    mean_emu = sum(e for _, e in points) / n
    slope = sum((r - mean_real) * (e - mean_emu) for r, e in points) / sum((r - mean_real) ** 2 for r, _ in points)
    stray = max(abs(e - (mean_emu + slope * (r - mean_real))) for r, e in points)
    return points[-1][1] - points[0][1], abs(slope - 1) * 100, stray * 1000


def free_display():
    """A display number that no X server on this machine uses, high enough that servers
    started with -displayfd (which count from 0) do not take it meanwhile."""
    for n in range(200, 400):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return str(n)
    sys.exit("bench_window: no free display number")


def connect(name):
    """A connection to the X server, which may take a moment to take one."""
    for _ in range(50):
        try:
            return display.Display(name)
        except Exception:
            time.sleep(0.1)
    return display.Display(name)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def summary(values):
    if not values:
        return "none"
    return (f"median {statistics.median(values):.1f}  p90 {percentile(values, 90):.1f}  "
            f"p99 {percentile(values, 99):.1f}  max {max(values):.1f}  (n={len(values)})")


def open_game(d, binary, work, env, stderr=subprocess.DEVNULL):
    """Starts the game in `work` and waits for its window, gives it the keyboard and waits
    through the start-up's calibration to the title; returns (process, window)."""
    game = subprocess.Popen([binary], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        w, give_up = None, time.time() + 15
        while w is None and time.time() < give_up:
            w = find_window(d, "Trelloquin")
            time.sleep(0.05)
        if w is None:
            raise RuntimeError("no window")
        w.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        time.sleep(3.0)  # the start-up's calibration, then the title
    except BaseException:
        game.kill()
        game.wait()
        raise
    return game, w


def leave(d, game):
    """Esc until the game leaves: Esc ends a game (back to the title), Esc at the title
    leaves; a screen that does not read keys (a miss being shown) may need one more. False
    when it did not leave."""
    for _ in range(4):
        press(d, "Escape")
        try:
            game.wait(timeout=2.0)
            return True
        except subprocess.TimeoutExpired:
            pass
    return False


def scratch_display(name, binary, pictures, prefix):
    """A scratch folder with the pictures, and an Xvfb of its own: (folder, Xvfb, environment
    for the game there: SDL's file audio driver, settings and state in the folder)."""
    if shutil.which("Xvfb") is None:
        sys.exit(f"{name}: Xvfb is not installed")
    if not all(os.path.exists(os.path.join(pictures, p)) for p in ("all.bmp", "screen.bmp")):
        sys.exit(f"{name}: no all.bmp and screen.bmp in {pictures}")
    work = tempfile.mkdtemp(prefix=prefix)
    for p in ("all.bmp", "screen.bmp"):
        shutil.copy(os.path.join(pictures, p), work)
    number = free_display()
    xvfb = subprocess.Popen(["Xvfb", ":" + number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=":" + number, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_STATE_HOME=os.path.join(work, "state"))
    env.pop("WAYLAND_DISPLAY", None)
    return work, xvfb, env


def close_scratch_display(work, xvfb):
    xvfb.terminate()
    xvfb.wait()
    if os.environ.get("BENCH_KEEP"):
        print(f"kept {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


def run_once(binary, work, env, d, title_wait, screenshots):
    """One run; returns (cpu at the title, key to pixels, cpu in play, trace lines). With
    `screenshots`, three F12s go just before the key."""
    trace_path = os.path.join(work, "trace")
    env = dict(env, TRELLOQUIN_TRACE=trace_path, SDL_DISKAUDIOFILE=os.path.join(work, "audio.raw"))
    game, w = open_game(d, binary, work, env)
    try:
        title = cpu_share(game.pid, 3.0)
        time.sleep(title_wait)
        for _ in range(3 if screenshots else 0):
            press(d, "F12")
        latency = key_to_pixels(d, w, "space")
        time.sleep(2.5)  # the line-up fades in
        press(d, "space")
        time.sleep(1.5)  # the playfield; the characters start to rise
        play = cpu_share(game.pid, 3.0)
        if not leave(d, game):
            print("bench_window: the game did not leave on Esc", file=sys.stderr)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    return title, latency, play, read_trace(trace_path)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    pictures = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(binary)
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    work, xvfb, env = scratch_display("bench_window", binary, pictures, "trelloquin-bench-")
    titles, latencies, after_shots, plays, sounds, late, presents, stalls, paced = [], [], [], [], [], [], [], 0, None
    try:
        d = connect(env["DISPLAY"])
        for run in range(runs):
            # the first run waits longer at the title, where the pacing is measured
            title, latency, play, trace = run_once(binary, work, env, d, 7.0 if run == 0 else 0.0, run % 2 == 1)
            titles.append(title)
            (after_shots if run % 2 == 1 else latencies).append(latency)
            plays.append(play)
            sounds += [(int(p[2]) - int(p[1])) / 1000 for p in trace if p[0] == "sound"]
            late += [(int(p[1]) - int(p[2])) / 1000 for p in trace if p[0] == "speaker"]
            presents += [int(p[4]) / 1000 for p in trace if p[0] == "present"]
            paces = [p for p in trace if p[0] == "pace"]
            stalls += int(paces[-1][3]) if paces else 0
            if run == 0:
                paced = pacing(trace)
    finally:
        close_scratch_display(work, xvfb)

    print(f"window benchmark under Xvfb, {runs} runs")
    print(f"CPU at the title, % of a core:     {summary(titles)}")
    print(f"CPU in play, % of a core:          {summary(plays)}")
    print(f"key to changed pixels, ms:         {summary(latencies)}")
    print(f"  right after three F12s, ms:      {summary(after_shots)}")
    print(f"speaker change to its first sample handed to the device, ms: {summary(sounds)}")
    print(f"  the program reaching the change after it was due, ms:       {summary(late)}")
    print(f"handing a frame to the display, ms: {summary(presents)}")
    if paced:
        print(f"pacing error over {paced[0]:.1f} s at the title: {paced[1]:.3f} % (the rate of emulated time against "
              f"real time, fitted); emulated time at most {paced[2]:.1f} ms off that line (its lead)")
    print(f"stalls of over 100 ms dropped in all runs: {stalls}")


if __name__ == "__main__":
    main()
