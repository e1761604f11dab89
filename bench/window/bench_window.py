#!/usr/bin/env python3
"""Benchmarks the real window under a virtual X server (Xvfb), driven with xdotool.

usage: bench_window.py PATH/TO/trelloquin [PICTURE_DIR]

Runs the game with TRELLOQUIN_TRACE and SDL's file audio driver, and prints:
  - pacing error: wall time against emulated time while the title screen waits (10 s)
  - CPU share of the whole process (all threads) during the start-up's calibration
    (one long delay) and while the title screen waits
  - key to frame: from a key event (its X timestamp) to the first presented frame that
    differs from the one before the key, for keys at the title and line-up screens
  - speaker to sample: from the real time a speaker change is due to the time its first
    sample is handed to the audio device (the device's own output buffer comes on top)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime, all threads


def read_trace(path):
    lines = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts:
                lines.append(parts)
    return lines


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    pictures = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(binary)
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"bench_window: {tool} is not installed")
    work = tempfile.mkdtemp(prefix="trelloquin-bench-")
    have_pictures = all(os.path.exists(os.path.join(pictures, p)) for p in ("all.bmp", "screen.bmp"))
    if have_pictures:
        for p in ("all.bmp", "screen.bmp"):
            shutil.copy(os.path.join(pictures, p), work)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = ":" + os.read(read_end, 32).decode().strip()
    os.close(read_end)
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(work, "audio.raw"), TRELLOQUIN_TRACE=os.path.join(work, "trace"))
    env.pop("WAYLAND_DISPLAY", None)
    game = None
    try:
        game = subprocess.Popen([binary], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        trace_path = os.path.join(work, "trace")

        def emu_ms():
            paces = [p for p in (read_trace(trace_path) if os.path.exists(trace_path) else []) if p[0] == "pace"]
            return int(paces[-1][2]) / 1000 if paces else 0

        # calibration: the start-up's long delay, from 0.3 s to 1.0 s of emulated time
        while emu_ms() < 300:
            time.sleep(0.01)
        t0, c0 = time.monotonic(), cpu_ticks(game.pid)
        while emu_ms() < 1000:
            time.sleep(0.01)
        t1, c1 = time.monotonic(), cpu_ticks(game.pid)
        cpu_delay = (c1 - c0) / HZ / (t1 - t0) * 100

        while emu_ms() < 3500:  # the title screen is up
            time.sleep(0.05)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Trelloquin$"], env=env, capture_output=True,
                                text=True).stdout.split()[0]
        trace_start = len(read_trace(trace_path))
        t0, c0 = time.monotonic(), cpu_ticks(game.pid)
        time.sleep(10.5)  # over 10 s of pace lines, which come every 100 emulated ms
        t1, c1 = time.monotonic(), cpu_ticks(game.pid)
        cpu_title = (c1 - c0) / HZ / (t1 - t0) * 100
        paces = [p for p in read_trace(trace_path)[trace_start:] if p[0] == "pace"]
        wall = (int(paces[-1][1]) - int(paces[0][1])) / 1e6
        emulated = (int(paces[-1][2]) - int(paces[0][2])) / 1e6
        pacing_error = abs(wall - emulated) / emulated * 100
        stalls = int(paces[-1][3]) - int(paces[0][3])

        def key(name):
            subprocess.run(["xdotool", "key", "--window", window, name], env=env)

        # keys with a visible effect: title -> line-up -> game -> (Esc) title, again and again;
        # without the pictures the first key ends the program, so run it once
        cycles = 8 if have_pictures else 1
        for _ in range(cycles):
            key("space")  # title -> line-up
            time.sleep(2.5)
            if not have_pictures:
                break
            key("space")  # line-up -> fade out, the game: characters rise with their tones
            time.sleep(5.0)
            key("Escape")  # the game -> the title, a frame later
            time.sleep(2.0)
        key("Escape")
        game.wait(timeout=30)
    finally:
        if game is not None and game.poll() is None:
            game.kill()
        xvfb.terminate()
        xvfb.wait()

    trace = read_trace(trace_path)
    presents = [(int(p[1]), p[3]) for p in trace if p[0] == "present"]
    keys = [int(p[1]) for p in trace if p[0] == "key"]
    # the keys pressed on a still screen: title and line-up (not the Esc in the game)
    still_keys = [k for i, k in enumerate(keys) if i % 3 != 2][: 2 * cycles]
    latencies = []
    for k in still_keys:
        before = [h for t, h in presents if t <= k]
        after = [(t, h) for t, h in presents if t > k]
        if before:
            changed = [t for t, h in after if h != before[-1]]
            if changed:
                latencies.append((changed[0] - k) / 1000)
    sounds = [(int(p[2]) - int(p[1])) / 1000 for p in trace if p[0] == "sound"]
    # where a late sound comes from: the program reaching the change after it was due (the
    # emulation behind real time), or the audio device asking for samples late
    speakers = [(int(p[1]), int(p[2])) for p in trace if p[0] == "speaker"]  # (reached, due)
    issued_late = [(reached - due) / 1000 for reached, due in speakers]
    reached_at = {}
    for reached, due in speakers:
        reached_at.setdefault(due, reached)
    after_issue = [(int(p[2]) - max(int(p[1]), reached_at[int(p[1])])) / 1000
                   for p in trace if p[0] == "sound" and int(p[1]) in reached_at]
    present_took = [int(p[4]) / 1000 for p in trace if p[0] == "present" and len(p) > 4]
    speaker_changes = len(speakers)

    print(f"window benchmark under Xvfb ({len(presents)} frames presented, pictures {'present' if have_pictures else 'missing'})")
    print(f"pacing error over {emulated:.1f} s at the title: {pacing_error:.3f} % (wall {wall:.3f} s, "
          f"{stalls} stalls of over 100 ms dropped)")
    print(f"CPU, one long delay (calibration): {cpu_delay:.1f} % of one core")
    print(f"CPU, title screen waiting:         {cpu_title:.1f} % of one core")
    if latencies:
        print(f"key to frame ({len(latencies)} keys): median {statistics.median(latencies):.1f} ms, "
              f"99th percentile {percentile(latencies, 99):.1f} ms")
    else:
        print("key to frame: no key showed an effect")
    if sounds:
        print(f"speaker change to its first sample handed to the device ({len(sounds)} changes): "
              f"median {statistics.median(sounds):.1f} ms, 99th percentile {percentile(sounds, 99):.1f} ms")
        print(f"  of which the program reached the change after it was due: 99th percentile "
              f"{percentile(issued_late, 99):.1f} ms, worst {max(issued_late):.1f} ms")
        if after_issue:
            print(f"  from the later of due and reached to its first sample: median "
                  f"{statistics.median(after_issue):.1f} ms, 99th percentile {percentile(after_issue, 99):.1f} ms")
    else:
        print(f"speaker to sample: no sample placed ({speaker_changes} speaker changes in the trace)")
    if present_took:
        print(f"handing a frame to the display: median {statistics.median(present_took):.1f} ms, "
              f"99th percentile {percentile(present_took, 99):.1f} ms, worst {max(present_took):.1f} ms")
    if os.environ.get("BENCH_KEEP"):
        print(f"trace kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
