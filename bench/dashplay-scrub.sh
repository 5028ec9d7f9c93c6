#!/usr/bin/env bash
# Picture updates per second while the position slider is dragged, in the
# real program under Xvfb: a 1080p front and rear pair at 8 Mbit/s (written
# by make-sample once), paused after SETTLE s, the slider's thumb dragged
# across three quarters of the slider in DRAG seconds with xdotool while the
# front view's screen pixels are captured 60 times a second; each change of
# the view is one update. Each round drags forward, then back. RUNS rounds,
# medians and spread; with OTHER_BUILD that build is measured in the same
# rounds.
# usage: bench/dashplay-scrub.sh [BUILD_DIR] [DRAG] [RUNS] [OTHER_BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
drag=${2:-4}
runs=${3:-3}
other=${4:-}
source "$here/bench/dashplay-bench-env.sh"

cache=${DASHPLAY_BENCH_CACHE:-$build/bench-cache}/scrub8m
if [[ ! -f $cache/.complete ]]; then
  rm -rf "$cache"
  "$cli" make-sample "$cache" --seconds 20 --size 1920x1080 --bitrate 8000 --layout separate >/dev/null
  touch "$cache/.complete"
fi
skin=$bench_home/viewer.xml
"$cli" pack cat "$pack" viewer.xml >"$skin"
# Forward (the thumb pulled ahead, as after pausing) and back.
back=(--start-fraction 0.9 --end-fraction 0.15)
for ((i = 0; i < runs; i++)); do
  "$probe" scrub "$drag" --skin "$skin" --password "$password" -- "$player" "$cache" >>"$bench_home/this.txt"
  "$probe" scrub "$drag" "${back[@]}" --skin "$skin" --password "$password" -- "$player" "$cache" \
    >>"$bench_home/this-back.txt"
  if [[ -n $other ]]; then
    "$probe" scrub "$drag" --skin "$skin" --password "$password" -- "$other/bin/dashplay" "$cache" \
      >>"$bench_home/other.txt"
    "$probe" scrub "$drag" "${back[@]}" --skin "$skin" --password "$password" -- "$other/bin/dashplay" "$cache" \
      >>"$bench_home/other-back.txt"
  fi
done
row() { # LABEL FILE
  printf '   %-34s %6s updates/s  (runs: %s; screen captured %s times/s)\n' "$1" \
    "$(awk '{ print $1 }' "$2" | median)" "$(awk '{ printf "%s ", $1 }' "$2")" "$(awk '{ print $3 }' "$2" | median)"
}
echo "Scrubbing the 8 Mbit/s 1080p pair, ${drag} s drags, $runs runs (goal >= 20 updates/s):"
row "this build, forward" "$bench_home/this.txt"
row "this build, back" "$bench_home/this-back.txt"
if [[ -n $other ]]; then
  row "other build, forward" "$bench_home/other.txt"
  row "other build, back" "$bench_home/other-back.txt"
  echo "   (other build: $other)"
fi
