#!/usr/bin/env bash
# Resident memory of the player playing a folder of COUNT recordings through
# (front and rear files, SIZE pictures, SECONDS each) with the map shown: the
# player's own VmRSS each time it opens the next recording, from outside
# (bench/dashplay-probe.py soak). A closed recording must leave nothing
# behind, so memory after the 50th recording stays near that after the 5th.
# With OTHER_BUILD (a build of another version) that build plays the same
# folder in the same run, for a before/after comparison.
# usage: bench/dashplay-soak.sh [BUILD_DIR] [COUNT] [OTHER_BUILD]
#        (SIZE and SECONDS from the environment: default 1920x1080 and 3)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
count=${2:-50}
other=${3:-}
size=${SIZE:-1920x1080}
seconds=${SECONDS_EACH:-3}
source "$here/bench/dashplay-bench-env.sh"
(( count >= 5 )) || { echo "COUNT must be 5 or more" >&2; exit 2; }

# One pair made once, copied under COUNT recording names one after another.
cache=${DASHPLAY_BENCH_SHOTS:-$build/bench-cache}/soak-$size-$seconds
if [[ ! -f $cache/.complete ]]; then
  rm -rf "$cache"
  "$cli" make-sample "$cache" --seconds "$seconds" --size "$size" >/dev/null
  touch "$cache/.complete"
fi
front=$(ls "$cache"/*F.MP4 | head -n 1)
rear=$(ls "$cache"/*R.MP4 | head -n 1)
folder=$bench_home/card/RECORD
mkdir -p "$folder"
for ((i = 0; i < count; i++)); do
  stamp=$(date -u -d "2017-06-28 00:00:00 UTC + $((i * seconds)) seconds" +%Y%m%d_%H%M%S)
  cp "$front" "$folder/${stamp}_NF.MP4"
  cp "$rear" "$folder/${stamp}_NR.MP4"
done
skin=$bench_home/viewer.xml
"$cli" pack cat "$pack" viewer.xml >"$skin"

soak() { # BUILD OUT
  "$probe" soak "$count" --timeout $((count * seconds * 4 + 120)) --password "$password" --click-map "$skin" \
    -- "$1/bin/dashplay" "$bench_home/card" >"$2"
}
report() { # LABEL FILE
  local label=$1 file=$2
  echo "$label: resident memory (MB) when recording N opens:"
  awk '{ printf "%s%d:%.0f", (NR > 1 ? " " : "   "), $1, $3 / 1024 } END { print "" }' "$file"
  awk -v label="$label" -v n="$count" '
    $1 == 5 { at5 = $3 } $1 == n { atn = $3 }
    END {
      if (!at5 || !atn) { print "   (the run did not reach recording " n ")"; exit }
      printf "   after 5: %.0f MB, after %d: %.0f MB, growth %+.1f %% (%.2f MB per recording); goal within 5 %%: %s\n",
        at5 / 1024, n, atn / 1024, (atn / at5 - 1) * 100, (atn - at5) / 1024 / (n - 5),
        ((atn / at5 - 1) * 100 <= 5 ? "met" : "missed") }' "$file"
  # One reading swings by a few per cent with what the heap happens to hold,
  # so the trend is also given: medians of five readings and a fitted slope.
  awk -v n="$count" '
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return a[int((k + 1) / 2)] }
    $1 >= 5 && $1 <= 9 { early[++e] = $3 } $1 > n - 5 && $1 <= n { late[++l] = $3 }
    $1 >= 5 { sx += $1; sy += $3; sxx += $1 * $1; sxy += $1 * $3; m++ }
    END {
      if (e < 5 || l < 5 || m < 3) exit
      a = median(early, e); b = median(late, l)
      slope = (m * sxy - sx * sy) / (m * sxx - sx * sx)
      printf "   median of 5-9: %.0f MB, of %d-%d: %.0f MB, growth %+.1f %%; fitted from 5 on: %+.2f MB per recording\n",
        a / 1024, n - 4, n, b / 1024, (b / a - 1) * 100, slope / 1024 }' "$file"
}
echo "Soak: $count recordings of ${size} front and rear, ${seconds} s each, map shown"
soak "$build" "$bench_home/this.txt"
if [[ -n $other ]]; then
  soak "$other" "$bench_home/other.txt"
  report "other build ($other)" "$bench_home/other.txt"
fi
report "this build ($build)" "$bench_home/this.txt"
