#!/usr/bin/python3
"""The window while F6's video is made beside it: the same play with and without F6, in the
real window under a virtual X server (Xvfb), measured from the window's own trace and from
outside.

usage: bench_video_key.py PATH/TO/trelloquin [PICTURE_DIR] [PAIRS]

trelloquin-video must be beside the game (as in the build folder, or installed with it).
Each pair of runs starts the game (SDL's file audio driver, TRELLOQUIN_TRACE on, settings in
a scratch folder), waits for the title, starts a game with Space, Space and lets it play
for 20 s; then one run of the pair presses F6 (the session so far made into a 1080p video)
and the other presses nothing, and both are measured over the same span: from that moment
until the video is named on stderr (in the run without F6, as long as the other took), with
a shot (the keys 1 to 5 in turn) every 0.3 s for pictures and sound.
Printed for each kind of run, over all pairs (default 3):
  - frames presented a second, and the gaps between them, ms (the window presents a frame
    when the display changed: the game's own randomness makes each run's play its own)
  - emulated time against real time over the span (100 % is on pace), and stalls dropped
  - the sound: a speaker change to its first sample handed to the audio device, ms (SDL
    pulls the sound through its callback, which renders it then: there is no queue to run
    dry, a late program shows as late sound), and how late the program reached the changes
  - the game's CPU share, % of a core, and the video maker's time
Prints numbers; asserts nothing. Needs Xvfb and python3-xlib.
"""
import importlib.util
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("bench_window", os.path.join(HERE, "..", "window", "bench_window.py"))
bw = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bw)

PLAY_SECONDS = float(os.environ.get("BENCH_PLAY", "20"))
LONGEST_SPAN = 60.0
SAVED = "trelloquin: video saved as "
SHOT_EVERY = 0.3  # s


def run_once(binary, work, env, d, f6, span):
    """One run; returns (span measured in s, maker's time in s or None, CPU %, trace)."""
    trace_path = os.path.join(work, "trace")
    err_path = os.path.join(work, "stderr")
    env = dict(env, TRELLOQUIN_TRACE=trace_path, SDL_DISKAUDIOFILE=os.path.join(work, "audio.raw"))
    with open(err_path, "w") as err:
        game, _ = bw.open_game(d, binary, work, env, err)
    try:
        bw.press(d, "space")
        time.sleep(2.5)  # the line-up fades in
        bw.press(d, "space")
        started = time.monotonic()  # on the trace too, as the program's second key
        time.sleep(PLAY_SECONDS)
        begin = time.monotonic()
        cpu_before = bw.cpu_seconds(game.pid)
        maker = None
        if f6:
            bw.press(d, "F6")
        shots = 0
        while time.monotonic() - begin < (LONGEST_SPAN if f6 else span):
            if f6:
                with open(err_path) as err:
                    if SAVED in err.read():
                        maker = time.monotonic() - begin
                        break
            if time.monotonic() - begin > shots * SHOT_EVERY:
                bw.press(d, str(1 + shots % 5))  # a shot into a box: pictures and sound
                shots += 1
            time.sleep(0.02)
        took = time.monotonic() - begin
        cpu = 100 * (bw.cpu_seconds(game.pid) - cpu_before) / took
        bw.leave(d, game)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    trace = bw.read_trace(trace_path)
    keys = [int(p[2]) for p in trace if p[0] == "key"]
    if len(keys) < 2:
        raise RuntimeError("no Space, Space in the trace")
    # the span on the trace's clock: from the second Space on (Esc comes after), as measured here
    start_us = keys[1] + int((begin - started) * 1e6)
    end_us = start_us + int(took * 1e6)
    return took, maker, cpu, [p for p in trace if p[0] != "key" and start_us <= int(p[1]) <= end_us], start_us, end_us


def figures(trace, start_us, end_us):
    presents = [int(p[1]) for p in trace if p[0] == "present"]
    gaps = [(b - a) / 1000 for a, b in zip([start_us] + presents, presents + [end_us])]
    paces = [(int(p[1]), int(p[2]), int(p[3])) for p in trace if p[0] == "pace"]
    rate = None
    if len(paces) >= 2:
        rate = 100 * (paces[-1][1] - paces[0][1]) / (paces[-1][0] - paces[0][0])
    stalls = paces[-1][2] - paces[0][2] if len(paces) >= 2 else 0
    sound = [(int(p[2]) - int(p[1])) / 1000 for p in trace if p[0] == "sound"]
    late = [(int(p[1]) - int(p[2])) / 1000 for p in trace if p[0] == "speaker"]
    return {
        "presents": len(presents) / ((end_us - start_us) / 1e6),
        "gaps": gaps,
        "rate": rate,
        "stalls": stalls,
        "sound": sound,
        "late": late,
    }


def report(name, runs):
    print(f"{name}:")
    spans = [r["span"] for r in runs]
    print(f"  measured over, s:                  {bw.summary(spans)}")
    print(f"  frames presented a second:         {bw.summary([r['presents'] for r in runs])}")
    gaps = [g for r in runs for g in r["gaps"]]
    print(f"  gap between frames, ms:            {bw.summary(gaps)}")
    print(f"  emulated time against real, %:     {bw.summary([r['rate'] for r in runs if r['rate'] is not None])}")
    print(f"  stalls of over 100 ms dropped:     {sum(r['stalls'] for r in runs)}")
    print(f"  speaker change to its first sample handed to the device, ms: "
          f"{bw.summary([s for r in runs for s in r['sound']])}")
    print(f"  the program reaching the change after it was due, ms:       "
          f"{bw.summary([s for r in runs for s in r['late']])}")
    print(f"  the game's CPU, % of a core:       {bw.summary([r['cpu'] for r in runs])}")
    makers = [r["maker"] for r in runs if r["maker"] is not None]
    if makers:
        print(f"  the video maker's time, s:         {bw.summary(makers)}  "
              f"(for {PLAY_SECONDS + 2.5:.0f} s of session and more)")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    pictures = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(binary)
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    if not os.path.exists(os.path.join(os.path.dirname(binary), "trelloquin-video")):
        sys.exit("bench_video_key: no trelloquin-video beside the game")
    work, xvfb, env = bw.scratch_display("bench_video_key", binary, pictures, "trelloquin-bench-video-key-")
    load = open("/proc/loadavg").read().split()[0]
    with_key, without = [], []
    try:
        d = bw.connect(env["DISPLAY"])
        for _ in range(pairs):
            took, maker, cpu, trace, start_us, end_us = run_once(binary, work, env, d, True, 0)
            with_key.append(dict(figures(trace, start_us, end_us), span=took, maker=maker, cpu=cpu))
            took, maker, cpu, trace, start_us, end_us = run_once(binary, work, env, d, False, took)
            without.append(dict(figures(trace, start_us, end_us), span=took, maker=None, cpu=cpu))
            for name in os.listdir(work):
                if name.endswith(".mp4"):
                    os.remove(os.path.join(work, name))
    finally:
        bw.close_scratch_display(work, xvfb)
    print(f"the window with and without F6's video under Xvfb, {pairs} pairs of runs on {os.cpu_count()} cores "
          f"(load average before: {load}, after: {open('/proc/loadavg').read().split()[0]})")
    report("without F6", without)
    report("with F6 (the video made meanwhile)", with_key)


if __name__ == "__main__":
    main()
