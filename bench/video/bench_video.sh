#!/usr/bin/env bash
# The video benchmark: a recorded one-minute game (two games in fact: the first lost at
# half-time, hits and misses, the game over, the second started) made into each kind of
# video as a player would make it, on this machine's cores. Prints, for each, the time
# taken as a multiple of real time (how many seconds of video a second of work makes)
# and the file's size. Asserts nothing.
#   bench/video/bench_video.sh build/trelloquin-video [REPLAY]
set -euo pipefail
tool=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
replay=$(realpath "${2:-$here/one-minute.replay}")
export TRELLOQUIN_PICTURES="${TRELLOQUIN_PICTURES:-$(realpath "$here/../../data")}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
seconds=$(awk '$1 == "end" { printf "%.3f", $2 / 1000 }' "$replay")
echo "video of ${seconds} s of play on $(nproc) cores (load average before: $(cut -d" " -f1 /proc/loadavg)):"
# the time taken, and the processor time used (the machine is shared: the processor time
# says what the work itself costs, whatever else runs)
TIMEFORMAT="%R %U %S"
for made in "mp4 1080" "webm 720" "mkv 1080"; do
  set -- $made
  times=$( { time "$tool" "$replay" "$out/video.$1" --height "$2" 2>/dev/null; } 2>&1 )
  size=$(stat -c %s "$out/video.$1")
  awk -v kind="$1" -v height="$2" -v times="$times" -v secs="$seconds" -v size="$size" -v cores="$(nproc)" \
    'BEGIN { split(times, t, " "); took = t[1]; cpu = t[2] + t[3];
             printf "  %-5s %4dp  %6.2f s  %5.1fx real time  (%.1f processor s: %.1fx real time on %d free cores)  %7.1f MB (%.1f Mbit/s)\n",
             kind, height, took, secs / took, cpu, secs * cores / cpu, cores, size / 1e6, size * 8 / 1e6 / secs }'
done
