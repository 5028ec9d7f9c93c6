#!/usr/bin/env bash
# The player control against the media engines alone, side by side on one
# front and rear pair: 3-minute 1080p30 separate files, written by make-sample
# into BUILD_DIR/bench-cache on first use (that takes a few minutes).
#   CPU of SECONDS of 1x playback: the player painting both views in a shown
#       window, against two engines whose frames are discarded;
#   frames not shown at 2x (stream frames minus frames painted or taken);
#   OpenPair to the first painted frame of both views, against both engines'
#       Open to their first frames.
# usage: bench/player-vs-engine.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-20}
bench=$build/bench/bench_PlayerBench
cli=$build/bin/dashplay-cli
[ -x "$bench" ] || { echo "no $bench: build bench_PlayerBench first" >&2; exit 1; }
source "$here/scripts/headless-env"

source "$here/bench/sample-pair.sh"
sample_pair "$cli" "$build/bench-cache/pair1080" 180

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

runs=3
player_cpu=() engine_cpu=()
for ((i = 0; i < runs; i++)); do
  read -r c s a b < <("$bench" --play engines "$front" "$rear" "$seconds" 1)
  engine_cpu+=("$(awk -v c="$c" -v s="$s" 'BEGIN { printf "%.4f", c / s }')")
  read -r c s a b < <("$bench" --play player "$front" "$rear" "$seconds" 1)
  player_cpu+=("$(awk -v c="$c" -v s="$s" 'BEGIN { printf "%.4f", c / s }')")
  echo "   run $i: engines ${engine_cpu[-1]} player ${player_cpu[-1]} CPU s per stream s (player painted $a + $b)" >&2
done
e=$(printf '%s\n' "${engine_cpu[@]}" | median)
p=$(printf '%s\n' "${player_cpu[@]}" | median)
echo "CPU of 1x playback, two 1080p30 views ($runs x ${seconds} s, medians, CPU s per stream s):"
echo "   engines, frames discarded:  $e"
echo "   player, views painted:      $p"
awk -v a="$p" -v b="$e" 'BEGIN { printf "   ratio player / engines:     %.3f (goal <= 1.15)\n", a / b }'

echo "Frames not shown at 2x (${seconds} s):"
for side in engines player; do
  read -r c s a b < <("$bench" --play "$side" "$front" "$rear" "$seconds" 2)
  awk -v side="$side" -v s="$s" -v a="$a" -v b="$b" 'BEGIN {
    n = s * 30; printf "   %-8s stream %.1f s: front %d of %d not shown (%.1f%%), rear %d (%.1f%%)\n",
      side, s, n - a, n, 100 * (n - a) / n, n - b, 100 * (n - b) / n }'
done

runs=7
player_ms=() engine_ms=()
for ((i = 0; i < runs; i++)); do
  engine_ms+=("$("$bench" --open engines "$front" "$rear")")
  player_ms+=("$("$bench" --open player "$front" "$rear")")
done
e=$(printf '%s\n' "${engine_ms[@]}" | median)
p=$(printf '%s\n' "${player_ms[@]}" | median)
echo "Open to the first picture of both views ($runs runs, medians):"
echo "   engines' Open:              $e ms"
echo "   player OpenPair + painted:  $p ms"
awk -v a="$p" -v b="$e" 'BEGIN { printf "   ratio player / engines:     %.3f (goal <= 1.1)\n", a / b }'
