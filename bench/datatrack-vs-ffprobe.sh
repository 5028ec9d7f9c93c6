#!/usr/bin/env bash
# The data track of a 3-minute 1080p30 two-track recording as processes on
# both sides: `dashplay-cli track FILE` against `ffprobe -show_packets
# -show_data` of the same track (goal: 5x faster), and one `dashplay-cli
# track` call over 100 files against 100 ffprobe processes (goal: 20x
# faster). Warm (the file in the page cache), interleaved, medians of RUNS
# runs with their spread. With BASE_BUILD set, the single-file figure of that
# build (an earlier state) is timed alongside.
# usage: bench/datatrack-vs-ffprobe.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-11}
cli=$build/bin/dashplay-cli
[[ -x $cli ]] || { echo "missing $cli: build first" >&2; exit 2; }
command -v ffprobe >/dev/null || { echo "ffprobe is missing (Debian package ffmpeg)" >&2; exit 2; }
source "$here/bench/process-timing.sh"

work=${DATATRACK_WORK:-/tmp/dashplay-datatrack-bench}
mkdir -p "$work"
file=$(ls "$work"/*_NF.MP4 2>/dev/null | head -1 || true)
if [[ -z $file ]]; then
  echo "writing a 3-minute 1080p30 recording with two video tracks into $work ..." >&2
  "$cli" make-sample "$work" --seconds 180 --size 1920x1080 --fps 30 --layout dual --bitrate 4000 >/dev/null
  file=$(ls "$work"/*_NF.MP4 | head -1)
fi
size=$(stat -c %s "$file")
lines=$("$cli" track "$file" | python3 -c 'import json,sys; print(json.load(sys.stdin)["lines"])')
echo "file: $file ($((size / 1000000)) MB, $lines data lines)"

ffprobe_one=(ffprobe -v error -select_streams s:0 -show_packets -show_data "$file")
echo "one file, one process each:"
compare "$runs" "dashplay-cli track FILE" "ffprobe -show_packets -show_data" -- "$cli" track "$file" -- \
  "${ffprobe_one[@]}"

# 100 names of the file (links), so both sides open 100 files.
for ((i = 0; i < 100; i++)); do ln -sf "$file" "$work/link-$i.MP4"; done
files=("$work"/link-*.MP4)
ffprobe_each() { for f in "$@"; do ffprobe -v error -select_streams s:0 -show_packets -show_data "$f"; done; }
export -f ffprobe_each
echo "100 files: one dashplay-cli call against 100 ffprobe processes:"
compare "$(((runs + 1) / 2))" "dashplay-cli track 100 FILES" "100 x ffprobe" -- "$cli" track "${files[@]}" -- \
  bash -c 'ffprobe_each "$@"' _ "${files[@]}"

if [[ -n ${BASE_BUILD:-} ]]; then
  echo "one file, against $BASE_BUILD:"
  compare "$runs" "dashplay-cli track FILE (this build)" "dashplay-cli track FILE (base)" -- "$cli" track "$file" -- \
    "$BASE_BUILD/bin/dashplay-cli" track "$file"
  compare "$runs" "dashplay-cli track FILE (base)" "ffprobe -show_packets -show_data" -- \
    "$BASE_BUILD/bin/dashplay-cli" track "$file" -- "${ffprobe_one[@]}"
fi
