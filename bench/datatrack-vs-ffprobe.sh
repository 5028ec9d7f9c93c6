#!/usr/bin/env bash
# Reading the data track of a 3-minute 1080p30 two-track recording: dashplay's
# index-driven reader against `ffprobe -show_packets` of the same track, side
# by side, warm (file in the page cache) and cold (file evicted first).
# usage: bench/datatrack-vs-ffprobe.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-10}
cli=$build/bin/dashplay-cli
bench=$build/bench/bench_DataTrackBench
for tool in "$cli" "$bench"; do
  [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 2; }
done
command -v ffprobe >/dev/null || { echo "ffprobe is missing (Debian package ffmpeg)" >&2; exit 2; }

work=${DATATRACK_WORK:-/tmp/dashplay-datatrack-bench}
mkdir -p "$work"
file=$(ls "$work"/*_NF.MP4 2>/dev/null | head -1 || true)
if [[ -z $file ]]; then
  echo "writing a 3-minute 1080p30 recording with two video tracks into $work ..." >&2
  QT_QPA_PLATFORM=offscreen "$cli" make-sample "$work" --seconds 180 --size 1920x1080 --fps 30 \
    --layout dual --bitrate 4000 >/dev/null
  file=$(ls "$work"/*_NF.MP4 | head -1)
fi
size=$(stat -c %s "$file")
lines=$("$cli" info "$file" | sed -n 's/.*"data_lines":\([0-9]*\).*/\1/p')
echo "file: $file ($((size / 1000000)) MB, $lines data lines)"

evict() { # drop the file from the page cache
  python3 -c 'import os,sys; fd=os.open(sys.argv[1], os.O_RDONLY); os.posix_fadvise(fd,0,0,os.POSIX_FADV_DONTNEED); os.close(fd)' "$1"
}
# Median wall time in ms of a command over $runs runs; cold evicts first.
median_ms() {
  local mode=$1; shift
  local t=()
  for ((i = 0; i < runs; i++)); do
    [[ $mode == cold ]] && evict "$file"
    local s=$(date +%s%N)
    "$@" >/dev/null 2>&1
    local e=$(date +%s%N)
    t+=($(((e - s) / 1000)))
  done
  printf '%s\n' "${t[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'
}

# ffprobe must demux the whole file to find the data track's packets.
ffprobe_cmd=(ffprobe -v error -select_streams s:0 -show_packets -show_data "$file")
track_cmd=("$cli" track "$file" --format csv)

declare -A probe proc
for mode in warm cold; do
  [[ $mode == warm ]] && "${ffprobe_cmd[@]}" >/dev/null 2>&1 # fill the cache
  probe[$mode]=$(median_ms $mode "${ffprobe_cmd[@]}")
  proc[$mode]=$(median_ms $mode "${track_cmd[@]}")
done

json=$work/bench.json
DATATRACK_FILE=$file "$bench" --benchmark_out="$json" --benchmark_out_format=json >/dev/null
read -r reader_warm reader_cold demux_warm demux_cold < <(python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
print(*("%.2f" % runs[n] for n in ("BM_ReaderWarm", "BM_ReaderCold", "BM_DemuxWarm", "BM_DemuxCold")))
PY
)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.1fx", a/b}'; }
printf '%-6s %-28s %-24s %-26s %-24s %s\n' mode "ffprobe -show_packets (ms)" "reader, in process (ms)" "libavformat demux (ms)" "dashplay-cli track (ms)" "ffprobe / reader"
for mode in warm cold; do
  r=$([[ $mode == warm ]] && echo "$reader_warm" || echo "$reader_cold")
  d=$([[ $mode == warm ]] && echo "$demux_warm" || echo "$demux_cold")
  printf '%-6s %-28s %-24s %-26s %-24s %s\n' "$mode" "${probe[$mode]}" "$r" "$d" "${proc[$mode]}" "$(ratio "${probe[$mode]}" "$r")"
done
