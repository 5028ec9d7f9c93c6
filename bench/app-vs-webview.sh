#!/usr/bin/env bash
# The whole player, side by side with what it stands on:
#   start-up: process start to the main window shown with its map page
#       loaded, against a process that only shows a bare QWebEngineView page
#       (goal <= 1.3x);
#   peak resident memory while playing the two-camera demo (scripts/make-demo)
#       with the map shown (goal under 300 MB), the player process alone and
#       with the web engine's processes;
#   CPU of the whole player (web engine processes included) playing two
#       1080p30 pictures at 1x, against two decode-only pipelines of the same
#       files (gst-launch-1.0 ... avdec_h264 ! fakesink sync=true) (goal <= 1.4x).
# The 1080p30 pair (40 s, separate files) is written by make-sample into
# BUILD_DIR/bench-cache/app1080 on first use.
# usage: bench/app-vs-webview.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-20}
bench=$build/bench/bench_AppBench
cli=$build/bin/dashplay-cli
[ -x "$bench" ] || { echo "no $bench: build bench_AppBench first" >&2; exit 1; }
source "$here/scripts/headless-env"
"$here/scripts/make-demo" "$build"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

runs=7
player=() bare=()
for ((i = 0; i < runs; i++)); do
  bare+=("$("$bench" --bare 2>/dev/null)")
  player+=("$("$bench" --startup 2>/dev/null)")
done
b=$(printf '%s\n' "${bare[@]}" | median)
p=$(printf '%s\n' "${player[@]}" | median)
echo "Start-up to a loaded page, ms ($runs runs each, alternating, medians):"
echo "   bare QWebEngineView:             $b   (${bare[*]})"
echo "   main window with its map page:   $p   (${player[*]})"
awk -v a="$p" -v b="$b" 'BEGIN { printf "   ratio:                           %.2f (goal <= 1.3)\n", a / b }'

read -r cpu wall own tree owncpu pss < <("$bench" --play "$build/demo/RECORD" "$seconds" --map 2>/dev/null)
echo "Resident memory playing the demo with the map shown (${seconds} s; goal < 300 MB):"
awk -v o="$own" -v t="$tree" -v p="$pss" 'BEGIN {
  printf "   player process, peak:                                %.0f MB\n", o / 1024
  printf "   with the web engine processes, sum of peaks (RSS):   %.0f MB\n", t / 1024
  printf "   with the web engine processes, proportional (PSS):   %.0f MB at the end\n", p / 1024 }'

cache=$build/bench-cache/app1080
if [ ! -f "$cache/.complete" ]; then
  rm -rf "$cache"
  echo "writing a 40 s 1080p30 front and rear pair..." >&2
  "$cli" make-sample "$cache/RECORD" --seconds 40 --size 1920x1080 --fps 30 --layout separate >/dev/null 2>&1
  touch "$cache/.complete"
fi
front=$(ls "$cache/RECORD/"*_NF.MP4 | head -n 1)
rear=$(ls "$cache/RECORD/"*_NR.MP4 | head -n 1)
cat "$front" "$rear" >/dev/null # page cache warm for every run

decode() { # FILE: decode-only at 1x for SECONDS
  timeout --signal=INT "$seconds" gst-launch-1.0 -q filesrc location="$1" ! qtdemux name=d \
    d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true >/dev/null 2>&1 || true
}
runs=3
player_cpu=() decode_cpu=()
for ((i = 0; i < runs; i++)); do
  start=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
  TIMEFORMAT='%U %S'
  t=$( { time ( decode "$front" & decode "$rear" & wait ) ; } 2>&1 )
  decode_cpu+=("$(awk -v t="$t" -v s="$seconds" 'BEGIN { split(t, a, " "); printf "%.3f", (a[1] + a[2]) / s }')")
  read -r cpu wall own tree owncpu pss < <("$bench" --play "$cache/RECORD" "$seconds" 2>/dev/null)
  player_cpu+=("$(awk -v c="$cpu" -v w="$wall" 'BEGIN { printf "%.3f", c / w }')")
  echo "   run $i: decode-only ${decode_cpu[-1]}, player ${player_cpu[-1]} CPU s per s" >&2
done
d=$(printf '%s\n' "${decode_cpu[@]}" | median)
p=$(printf '%s\n' "${player_cpu[@]}" | median)
echo "CPU of 1x playback of two 1080p30 pictures ($runs x ${seconds} s, medians, CPU s per s):"
echo "   two decode-only pipelines:   $d"
echo "   the whole player:            $p"
awk -v a="$p" -v b="$d" 'BEGIN { printf "   ratio:                       %.2f (goal <= 1.4)\n", a / b }'
