#!/usr/bin/env bash
# CPU of two builds of the whole player (its process and the web engine's)
# playing the same front and rear pair of 1080p30 files at 1x, side by side
# in one run on one X server: BEFORE and AFTER alternate, RUNS rounds each,
# SECONDS of steady playback after 5 s from the main window showing, the way
# bench/dashplay-cpu-vs-gst-launch.sh measures the player. Prints the median
# and the spread (lowest to highest) of each build, their ratio, and the X
# server's CPU meanwhile. The pair is that script's, written by AFTER's
# dashplay-cli into AFTER/bench-cache/pair1080 on first use.
# usage: bench/dashplay-cpu-builds.sh BEFORE_BUILD AFTER_BUILD [SECONDS] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 2 ]] || { echo "usage: $0 BEFORE_BUILD AFTER_BUILD [SECONDS] [RUNS]" >&2; exit 2; }
before=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
seconds=${3:-20}
runs=${4:-5}
warmup=5
[[ -x $before/bin/dashplay && -e $before/bin/default.qor ]] || { echo "missing $before/bin/dashplay: build first" >&2; exit 2; }
set -- "$before" "$build" "$seconds" "$runs"
source "$here/bench/dashplay-bench-env.sh"

cache=$build/bench-cache/pair1080
source "$here/bench/sample-pair.sh"
sample_pair "$cli" "$cache" 180

# Columns: CPU_PER_S OWN_PER_S WALL_S PROCESSES XSERVER_PER_S
for ((i = 0; i < runs; i++)); do
  "$probe" cpu player "$warmup" "$seconds" --password "$password" -- "$before/bin/dashplay" "$cache" >>"$bench_home/before.txt"
  "$probe" cpu player "$warmup" "$seconds" --password "$password" -- "$player" "$cache" >>"$bench_home/after.txt"
done
summary() {
  local values
  values=$(awk -v c="$2" '{ print $c }' "$1")
  printf '%s (%s to %s)' "$(median <<<"$values")" "$(sort -n <<<"$values" | head -1)" "$(sort -n <<<"$values" | tail -1)"
}
b=$(awk '{ print $1 }' "$bench_home/before.txt" | median)
a=$(awk '{ print $1 }' "$bench_home/after.txt" | median)
echo "CPU of 1x playback of two 1080p30 pictures, whole player ($runs x ${seconds} s after ${warmup} s each, alternating; CPU s per s, median (lowest to highest)):"
echo "   before  $before: $(summary "$bench_home/before.txt" 1), its own process $(summary "$bench_home/before.txt" 2), X server $(summary "$bench_home/before.txt" 5)"
echo "   after   $build: $(summary "$bench_home/after.txt" 1), its own process $(summary "$bench_home/after.txt" 2), X server $(summary "$bench_home/after.txt" 5)"
awk -v a="$a" -v b="$b" 'BEGIN { printf "   after / before: %.3f\n", a / b }'
