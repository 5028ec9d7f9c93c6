#!/usr/bin/env bash
# Collecting data tracks of 10k, 100k and 300k GPS lines: `dashplay-cli track`
# (the collector alone) and the player's OpenPair (collection handed to the
# G-sensor graph and the speed gauge), wall time, time per line and peak
# memory. With a second build folder both builds run side by side on the
# same files (for example a build of the code before a change).
# usage: bench/datatrack-lines.sh [BUILD_DIR] [OTHER_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
builds=("${1:-$here/build}")
[[ -n ${2:-} ]] && builds+=("$2")
for build in "${builds[@]}"; do
  for tool in "$build/bin/dashplay-cli" "$build/bench/bench_PlayerBench"; do
    [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 2; }
  done
done
for tool in ffmpeg python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done
source "$here/scripts/headless-env"

work=${DATATRACK_LINES_WORK:-/tmp/dashplay-datatrack-lines}
mkdir -p "$work"

# A recording whose data track holds n valid RMC sentences, one every 100 ms
# of media time (the rate of a recorder's lines), each a second of the drive later than the one before (so no
# two readings share a second), beside a 64x48 picture at 1 frame a second.
make_recording() {
  local n=$1 file=$work/lines-$1.MP4
  [[ -s $file ]] && { echo "$file"; return; }
  python3 - "$n" "$work/lines-$n.srt" <<'PY'
import datetime, sys
n, path = int(sys.argv[1]), sys.argv[2]
start = datetime.datetime(2024, 5, 1, 9, 0, 0)
def stamp(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
with open(path, "w") as out:
    for i in range(n):
        t = start + datetime.timedelta(seconds=i)
        lat = 3723.0 + (i % 1000) * 0.001
        body = "G$GPRMC,%s,A,%.4f,N,12208.0000,W,%05.1f,090.0,%s,,,A" % (
            t.strftime("%H%M%S"), lat, (i % 60) + 0.5, t.strftime("%d%m%y"))
        out.write("%d\n%s --> %s\n%s\n\n" % (i + 1, stamp(i * 100), stamp(i * 100 + 99), body))
PY
  local seconds=$(((n + 9) / 10 + 1))
  ffmpeg -v error -y -f lavfi -i "color=c=gray:size=64x48:rate=1:duration=$seconds" \
    -i "$work/lines-$n.srt" -map 0:v -map 1:s -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:s mov_text \
    "$file.part.mp4"
  mv "$file.part.mp4" "$file"
  rm -f "$work/lines-$n.srt"
  echo "$file"
}

# "ms MB" of one run: wall time and peak resident memory.
measure() {
  /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
  awk '{printf "%.0f %.0f", $1 * 1000, $2 / 1024}' "$work/time.txt"
}
# The fastest of three runs.
best_of_three() {
  local best="" r
  for _ in 1 2 3; do
    r=$(measure "$@")
    if [[ -z $best ]] || (( ${r%% *} < ${best%% *} )); then best=$r; fi
  done
  echo "$best"
}

printf '%-44s %8s %10s %10s %10s\n' "build / side" lines ms "us/line" "peak MB"
for n in 10000 100000 300000; do
  file=$(make_recording "$n")
  for build in "${builds[@]}"; do
    read -r ms mb < <(best_of_three "$build/bin/dashplay-cli" track "$file" --format csv)
    printf '%-44s %8d %10d %10.2f %10d\n' "$build track" \
      "$n" "$ms" "$(awk -v a="$ms" -v b="$n" 'BEGIN{print a * 1000 / b}')" "$mb"
    read -r ms mb < <(best_of_three "$build/bench/bench_PlayerBench" --open player "$file" "$file")
    printf '%-44s %8d %10d %10.2f %10d\n' "$build OpenPair" \
      "$n" "$ms" "$(awk -v a="$ms" -v b="$n" 'BEGIN{print a * 1000 / b}')" "$mb"
  done
done
