#!/usr/bin/env bash
# The player's start-up against a bare web view, measured from outside under
# Xvfb, alternating, RUNS each after two discarded warm-up runs of each:
#   player: process start to the main window shown with every route map page
#       the process made loaded (document complete, the page's script
#       functions defined), the password typed into its dialog as soon as it
#       shows. A page the player makes at start counts, whichever window it
#       is for: the hidden map window's page counts only when the player
#       loads it at start (it makes it when the map window is first shown),
#       so each side waits for what it loads;
#   bench_BareWebView: process start to its window shown with the same map
#       page (from the skin pack) loaded.
# Windows are watched with xdotool, pages through the web engine's DevTools
# endpoint (QTWEBENGINE_REMOTE_DEBUGGING on a free local port, both sides).
# usage: bench/dashplay-startup-vs-webview.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-9}
peer=$build/bench/bench_BareWebView
[[ -x $peer ]] || { echo "missing $peer: build bench_BareWebView first" >&2; exit 2; }
source "$here/bench/dashplay-bench-env.sh"

page=$bench_home/map.html
"$cli" pack cat "$pack" map.html --page >"$page"

# Columns: DIALOG TYPED WINDOW PAGES READY MACHINE PAGES_FOUND OWN
column() { # N FILE: the median of column N
  awk -v n="$1" '{ print $n }' "$2" | median
}
player_runs=$bench_home/player.txt
peer_runs=$bench_home/peer.txt
for ((i = 0; i < 2; i++)); do # warm-up: caches, and the first runs' spread
  "$probe" startup player --password "$password" -- "$player" >/dev/null
  "$probe" startup webview -- "$peer" "$page" >/dev/null
done
for ((i = 0; i < runs; i++)); do
  "$probe" startup webview -- "$peer" "$page" >>"$peer_runs"
  "$probe" startup player --password "$password" -- "$player" >>"$player_runs"
done

check=$("$probe" check-time "$signature" "$password")
pw=$(column 3 "$peer_runs") pp=$(column 4 "$peer_runs") po=$(column 8 "$peer_runs")
d=$(column 1 "$player_runs") t=$(column 2 "$player_runs") w=$(column 3 "$player_runs")
r=$(column 5 "$player_runs") m=$(column 6 "$player_runs") n=$(column 7 "$player_runs")
echo "Start-up under Xvfb, ms from process start ($runs runs each, alternating, medians):"
echo "   bare web view, window shown:                     $pw"
echo "   bare web view, page loaded:                      $pp   (its own loadFinished: $po)"
echo "   player, password dialog shown:                   $d   (password typed by $t)"
echo "   player, main window shown:                       $w"
echo "   player, main window + $n map pages loaded:        $r   (less the typing: $m)"
echo "   player, each run:                                $(awk '{ printf "%s ", $5 }' "$player_runs")"
echo "   bare web view, each run:                         $(awk '{ printf "%s ", $4 }' "$peer_runs")"
echo "   of which the password check, measured apart:     $check   (Argon2id, libsodium's interactive limits)"
awk -v r="$r" -v m="$m" -v p="$pp" -v c="$check" 'BEGIN {
    printf "   ratio player / bare web view:                    %.2f (less the typing: %.2f, and the check: %.2f; goal <= 1.2)\n", r / p, m / p, (m - c) / p }'
