#!/usr/bin/env bash
# Peak resident memory of the player playing the two-camera demo recordings
# (scripts/make-demo: five 20 s recordings, front and rear files) for SECONDS
# with the map shown (its "Map" tab clicked once the main window is up), RUNS
# times; beside it, the bare web view showing the same map page (for 10 s:
# nothing changes in it).
# Sampled every 0.2 s from /proc: the program's own VmHWM; the VmHWM of it and
# of every child process (the web engine's) summed, each at its own peak; the
# largest sampled sums of VmRSS and of Pss (shared pages counted once) over
# the process tree.
# usage: bench/dashplay-memory.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-45}
runs=${3:-3}
peer=$build/bench/bench_BareWebView
[[ -x $peer ]] || { echo "missing $peer: build bench_BareWebView first" >&2; exit 2; }
source "$here/bench/dashplay-bench-env.sh"
"$here/scripts/make-demo" "$build"

page=$bench_home/map.html
skin=$bench_home/viewer.xml
"$cli" pack cat "$pack" map.html --page >"$page"
"$cli" pack cat "$pack" viewer.xml >"$skin"
shot=${DASHPLAY_BENCH_SHOTS:-$build/bench-cache}/memory-playing.png
mkdir -p "$(dirname "$shot")"

# Columns: OWN_HWM TREE_HWM TREE_PEAK_RSS TREE_PEAK_PSS PROCESSES CPU_S OWN_PEAK_RSS (KiB)
player_runs=$bench_home/player.txt
peer_runs=$bench_home/peer.txt
for ((i = 0; i < runs; i++)); do
  "$probe" memory webview 10 -- "$peer" "$page" >>"$peer_runs"
  "$probe" memory player "$seconds" --password "$password" --click-map "$skin" --shot "$shot" \
    --timeline "$bench_home/timeline.txt" \
    -- "$player" "$build/demo" >>"$player_runs"
done
mb() { # N FILE: the median of column N in MB
  awk -v n="$1" '{ print $n }' "$2" | median | awk '{ printf "%.0f", $1 / 1024 }'
}
echo "Peak resident memory, MB ($runs runs, medians):"
printf '   %-44s %8s %14s %10s %14s %14s\n' "" "own HWM" "own peak RSS" "tree HWM" "tree peak RSS" "tree peak PSS"
for side in player peer; do
  f=$bench_home/$side.txt
  label=$([[ $side == player ]] && echo "player, demo ${seconds} s, map shown" || echo "bare web view, the map page")
  printf '   %-44s %8s %14s %10s %14s %14s\n' "$label ($(awk '{ print $5 }' "$f" | median) processes)" \
    "$(mb 1 "$f")" "$(mb 7 "$f")" "$(mb 2 "$f")" "$(mb 3 "$f")" "$(mb 4 "$f")"
done
echo "   player own VmHWM, each run (MB): $(awk '{ printf "%.0f ", $1 / 1024 }' "$player_runs")"
echo "   (own HWM: the process's peak since its start; own peak RSS: its largest sample while playing)"
echo "   player own RSS, last run (s: MB): $(awk '{ printf "%s: %.0f  ", $1, $2 / 1024 }' "$bench_home/timeline.txt")"
echo "   player CPU while sampled, each run (s): $(awk '{ printf "%s ", $6 }' "$player_runs")"
awk -v o="$(mb 1 "$player_runs")" -v p="$(mb 4 "$player_runs")" 'BEGIN {
    printf "   goal under 300 MB: player process %s (%d MB), whole tree by Pss %s (%d MB)\n",
      (o < 300 ? "met" : "missed"), o, (p < 300 ? "met" : "missed"), p }'
echo "   last picture of the player: $shot"
