#!/usr/bin/env bash
# Scan plus sort of a card with 10,000 recordings (20,000 files) against
# find(1) listing the same files, one warm run each.
# usage: bench/scan-vs-find.sh [BUILD_DIR] [RECORDINGS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
recordings=${2:-10000}
bench=$build/bench/bench_ScanBench
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
"$bench" --make-tree "$tree" "$recordings"

now() { date +%s%N; }
# Warm the directory caches for both.
find "$tree" -type f -name '*MP4*' >/dev/null
"$bench" --scan-once "$tree" >/dev/null

start=$(now)
found=$(find "$tree" -type f -name '*MP4*' | wc -l)
find_ms=$(( ($(now) - start) / 1000 ))

start=$(now)
read -r listed scan_ms < <("$bench" --scan-once "$tree")
process_ms=$(( ($(now) - start) / 1000 ))

awk -v f="$find_ms" -v s="$scan_ms" -v p="$process_ms" -v n="$found" -v l="$listed" 'BEGIN {
    f /= 1000; p /= 1000
    printf "find:        %8.2f ms  (%d files, process wall time)\n", f, n
    printf "scan+sort:   %8.2f ms  (%d recordings listed, in process)\n", s, l
    printf "scan process:%8.2f ms  (wall time, start-up included)\n", p
    printf "ratio scan+sort / find: %.2f (in process), %.2f (process wall time)\n", s / f, p / f
}'
