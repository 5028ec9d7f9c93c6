#!/usr/bin/env bash
# Rebuilding a cut 3-minute two-camera 1080p recording (front and rear files,
# 8 Mbit/s each) against `ffmpeg -c copy` of a finished recording of the same
# length into a new file, best of three warm runs each; and the peak memory of
# the rebuild of a cut 1-minute and a cut 3-minute recording.
# usage: bench/repair-vs-ffmpeg.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-180}
cli=$build/bin/dashplay-cli
[ -x "$cli" ] || { echo "no $cli: build dashplay-cli first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "no ffmpeg program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(--size 1920x1080 --bitrate 8000 --layout separate --files 2)
# Two recordings in a row, the second one cut 10 s before its end; the first
# is the reference and stands for the uncut original (same length, same rate).
"$cli" make-sample "$work/long" --seconds "$seconds" --cut-at $((seconds - 10)) "${common[@]}" >"$work/long.txt" 2>/dev/null
"$cli" make-sample "$work/short" --seconds 60 --cut-at 50 "${common[@]}" >"$work/short.txt" 2>/dev/null
mapfile -t long <"$work/long.txt"
mapfile -t short <"$work/short.txt"

source "$here/bench/process-timing.sh"
# repair never replaces a file it did not write: each run starts without one.
repair_pair() {
    rm -f "$work/front.MP4" "$work/rear.MP4"
    "$cli" repair "${long[2]}" "$work/front.MP4" --reference "${long[0]}" &&
        "$cli" repair "${long[3]}" "$work/rear.MP4" --reference "${long[1]}"
}
copy_pair() {
    ffmpeg -v error -y -i "${long[0]}" -map 0 -c copy "$work/copy-front.MP4" &&
        ffmpeg -v error -y -i "${long[1]}" -map 0 -c copy "$work/copy-rear.MP4"
}
cat "${long[@]}" >/dev/null # warm
repair_ms=$(best_of_three_ms repair_pair)
copy_ms=$(best_of_three_ms copy_pair)
rm -f "$work/front.MP4"
"$cli" repair "${long[2]}" "$work/front.MP4" --reference "${long[0]}"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
long_kb=$(peak "$cli" repair "${long[2]}" "$work/m1.MP4" --reference "${long[0]}")
short_kb=$(peak "$cli" repair "${short[2]}" "$work/m2.MP4" --reference "${short[0]}")
bytes=$(( $(stat -c %s "${long[2]}") + $(stat -c %s "${long[3]}") ))

awk -v r="$repair_ms" -v c="$copy_ms" -v b="$bytes" -v lk="$long_kb" -v sk="$short_kb" -v s="$seconds" 'BEGIN {
    printf "rebuild of a cut %d-s two-camera 1080p recording (%.0f MB): %d ms\n", s, b / 1e6, r
    printf "ffmpeg -c copy of a finished one of the same length:   %d ms\n", c
    printf "ratio: %.2fx (goal <= 2x)\n", r / c
    printf "peak memory of one rebuild: %.1f MB for %d s, %.1f MB for 60 s\n", lk / 1024, s, sk / 1024
}'
