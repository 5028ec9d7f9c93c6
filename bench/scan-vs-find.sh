#!/usr/bin/env bash
# `dashplay-cli scan` of a card with 10,000 recordings (20,000 files) against
# find(1) listing the same files, both as processes, interleaved, warm
# (directory caches filled), medians of RUNS runs with their spread. The
# goal: scan at most 2x find. With BASE_BUILD set, the same scan of that
# build (an earlier state) is timed alongside.
# usage: bench/scan-vs-find.sh [BUILD_DIR] [RECORDINGS] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
recordings=${2:-10000}
runs=${3:-15}
cli=$build/bin/dashplay-cli
maker=$build/bench/bench_ScanBench
for tool in "$cli" "$maker"; do
  [[ -x $tool ]] || { echo "missing $tool: build first (with the benchmarks)" >&2; exit 2; }
done
source "$here/bench/process-timing.sh"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
"$maker" --make-tree "$tree" "$recordings"
# The recorder's names, YYYYMMDD_HHMMSS_KC.MP4, as the shipped skin gives them.
pattern="year_start=0,year_end=3,month_start=4,month_end=5,day_start=6,day_end=7,rear_start=17,rear_end=17,rear_check=R,event_check=_EF.MP4,park_check=_PF.MP4"
scan=("$cli" scan "$tree" --pattern "$pattern" --ext MP4)
listed=$("${scan[@]}" | wc -l)
found=$(find "$tree" -type f -name '*MP4*' | wc -l)
echo "card: $recordings recordings, $found files; scan lists $listed rows"
compare "$runs" "dashplay-cli scan" "find -type f -name '*MP4*'" -- "${scan[@]}" -- find "$tree" -type f -name '*MP4*'
if [[ -n ${BASE_BUILD:-} ]]; then
  echo "the same against $BASE_BUILD:"
  compare "$runs" "dashplay-cli scan (this build)" "dashplay-cli scan (base)" -- "${scan[@]}" -- \
    "$BASE_BUILD/bin/dashplay-cli" scan "$tree" --pattern "$pattern" --ext MP4
fi
