#!/usr/bin/env bash
# dashplay against mpv on the same two 1080p30 files (a front and rear pair
# written by make-sample) at the same picture sizes, both sides on the same
# CORES (taskset), interleaved, RUNS rounds, medians with the range:
#   start to first picture: process start to both pictures on the screen,
#       read from the X server's pixels (bench/peer-probe.py); dashplay's
#       figure less the typing of its password;
#   exact seek: paused, 1 s forward and back (dashplay: Right/Left; mpv:
#       "seek 1 relative+exact" over its IPC socket), from the request to both
#       pictures changed on the screen, SEEKS a round;
#   CPU: CPU seconds of the process tree per second of 1x playback
#       (dashplay with its map shown), on the pair and on the same drive at a
#       constant 8 Mbit/s;
#   memory: the peak PSS of the process tree (shared pages counted once)
#       playing the demo recordings (scripts/make-demo) for MEMORY_SECONDS,
#       dashplay with its map shown.
# mpv runs as the peer people use: one process a view, in windows of the
# views' sizes, sound decoded into a null output on both sides (dashplay's
# into fakeaudiosink), its on-screen display off, its software X11 output
# (the one that works on a plain X server; its GPU output needs a GL driver).
# bench/setup-peers.sh installs mpv on first use.
# usage: bench/dashplay-vs-mpv.sh [BUILD_DIR] [RUNS] [CORES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-5}
cores=${3:-0-3}
seeks=${SEEKS:-20}
cpu_seconds=${CPU_SECONDS:-20}
memory_seconds=${MEMORY_SECONDS:-45}
"$here/bench/setup-peers.sh"
source "$here/bench/dashplay-bench-env.sh"
peer_probe=$here/bench/peer-probe.py

cache=${DASHPLAY_BENCH_CACHE:-$build/bench-cache}/pair1080-60
source "$here/bench/sample-pair.sh"
sample_pair "$cli" "$cache" 60
hard_front=$front hard_rear=$rear
# The hard pair: the same drive at a constant 8 Mbit/s, a key frame a second.
sample_pair_8m() {
  local cache=$1
  if [ ! -s "$cache/files" ]; then
    mkdir -p "$cache"
    echo "writing a 40 s 8 Mbit/s 1080p30 pair..." >&2
    "$cli" make-sample "$cache" --seconds 40 --size 1920x1080 --fps 30 --bitrate 8000 --layout separate >"$cache/files.tmp"
    mv "$cache/files.tmp" "$cache/files"
  fi
  hard_front=$cache/$(basename "$(sed -n 1p "$cache/files")")
  hard_rear=$cache/$(basename "$(sed -n 2p "$cache/files")")
  cat "$hard_front" "$hard_rear" >/dev/null
}
sample_pair_8m "${DASHPLAY_BENCH_CACHE:-$build/bench-cache}/pair1080-8m"
"$here/scripts/make-demo" "$build" >/dev/null
skin=$bench_home/viewer.xml
"$cli" pack cat "$pack" viewer.xml >"$skin"
view() { # NAME: "WIDTHxHEIGHT" of the skin's view
  python3 -c 'import sys, xml.etree.ElementTree as ET
for v in ET.parse(sys.argv[1]).getroot().iter("view"):
    if v.get("name") == sys.argv[2]: print("%sx%s" % (v.get("width"), v.get("height")))' "$skin" "$1"
}
front_size=$(view front) rear_size=$(view rear)

pin=(taskset -c "$cores")
mpv_common=(--no-config --vo=x11 --ao=null --no-osc --osd-level=0 --no-border --keep-open=yes)
mpv_pair() { # FRONT REAR [extra options]: the two mpv commands, "---" between them
  local f=$1 r=$2
  shift 2
  echo "${pin[*]} mpv ${mpv_common[*]} --geometry=$front_size+0+0 $* --input-ipc-server=$bench_home/front.sock $f"
  echo "---"
  echo "${pin[*]} mpv ${mpv_common[*]} --geometry=$rear_size+${front_size%x*}+0 $* --input-ipc-server=$bench_home/rear.sock $r"
}
# shellcheck disable=SC2207
peer_pair=($(mpv_pair "$front" "$rear"))
peer_paused=($(mpv_pair "$front" "$rear" --pause))
player_pair=("${pin[@]}" "$player" "$front")
# shellcheck disable=SC2207
peer_hard=($(mpv_pair "$hard_front" "$hard_rear"))
player_hard=("${pin[@]}" "$player" "$hard_front")

range() { # FILE COLUMN [DECIMALS]: "median (min-max)"
  awk -v n="$2" '{ print $n }' "$1" | sort -n |
    awk -v d="${3:-1}" '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
      f = "%." d "f"; printf f " (" f "-" f ")", m, v[1], v[NR] }'
}
median_of() { awk -v n="$2" '{ print $n }' "$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Warm-up: the page cache, the fonts and the libraries of both sides.
"$peer_probe" first-picture mpv -- "${peer_pair[@]}" >/dev/null
"$peer_probe" first-picture player --password "$password" --skin "$skin" -- "${player_pair[@]}" >/dev/null

for ((i = 0; i < runs; i++)); do
  "$peer_probe" first-picture mpv -- "${peer_pair[@]}" >>"$bench_home/start-mpv.txt"
  "$peer_probe" first-picture player --password "$password" --skin "$skin" -- "${player_pair[@]}" |
    awk '{ print $1 - ($3 - $2), $2, $3, $1 }' >>"$bench_home/start-player.txt"
  "$peer_probe" seek mpv "$seeks" --ipc "$bench_home/front.sock" "$bench_home/rear.sock" -- "${peer_paused[@]}" \
    >>"$bench_home/seek-mpv.txt"
  "$peer_probe" seek player "$seeks" --password "$password" --skin "$skin" -- "${player_pair[@]}" \
    >>"$bench_home/seek-player.txt"
  "$probe" cpu gst 5 "$cpu_seconds" -- "${peer_pair[@]}" >>"$bench_home/cpu-mpv.txt"
  "$probe" cpu player 5 "$cpu_seconds" --password "$password" --click-map "$skin" -- "${player_pair[@]}" \
    >>"$bench_home/cpu-player.txt"
  "$probe" cpu gst 5 "$cpu_seconds" -- "${peer_hard[@]}" >>"$bench_home/cpu8-mpv.txt"
  "$probe" cpu player 5 "$cpu_seconds" --password "$password" --click-map "$skin" -- "${player_hard[@]}" \
    >>"$bench_home/cpu8-player.txt"
done
demo_fronts=$(find "$build/demo" -name '*F.MP4' | sort | tr '\n' ' ')
demo_rears=$(find "$build/demo" -name '*R.MP4' | sort | tr '\n' ' ')
# shellcheck disable=SC2207,SC2086
demo_peer=($(mpv_pair "$demo_fronts" "$demo_rears"))
for ((i = 0; i < (runs < 3 ? runs : 3); i++)); do
  "$peer_probe" memory "$memory_seconds" -- "${demo_peer[@]}" >>"$bench_home/memory-mpv.txt"
  "$probe" memory player "$memory_seconds" --password "$password" --click-map "$skin" \
    -- "${pin[@]}" "$player" "$build/demo" >>"$bench_home/memory-player.txt"
done

echo "dashplay against mpv $(mpv --version | awk 'NR == 1 { print $2 }'), $runs rounds interleaved on cores $cores; medians (range):"
printf '   %-40s %-22s %-22s %s\n' "" "mpv" "dashplay" "ratio"
s_m=$(median_of "$bench_home/start-mpv.txt" 1) s_p=$(median_of "$bench_home/start-player.txt" 1)
printf '   %-40s %-22s %-22s %s\n' "start to first picture, ms" "$(range "$bench_home/start-mpv.txt" 1)" \
  "$(range "$bench_home/start-player.txt" 1)" "$(ratio "$s_p" "$s_m")"
d_p=$(median_of "$bench_home/start-player.txt" 2)
printf '   %-40s %-22s %-22s %s\n' "  dashplay: start to password dialog, ms" "" "$(range "$bench_home/start-player.txt" 2)" \
  "$(ratio "$d_p" "$s_m") of mpv's first picture"
awk '{ print $4 - $3 }' "$bench_home/start-player.txt" >"$bench_home/ok-to-picture.txt"
printf '   %-40s %-22s %-22s\n' "  dashplay: Enter to first picture, ms" "" "$(range "$bench_home/ok-to-picture.txt" 1)"
k_m=$(median_of "$bench_home/seek-mpv.txt" 1) k_p=$(median_of "$bench_home/seek-player.txt" 1)
printf '   %-40s %-22s %-22s %s\n' "exact seek, median of $seeks, ms" "$(range "$bench_home/seek-mpv.txt" 1)" \
  "$(range "$bench_home/seek-player.txt" 1)" "$(ratio "$k_p" "$k_m")"
c_m=$(median_of "$bench_home/cpu-mpv.txt" 1) c_p=$(median_of "$bench_home/cpu-player.txt" 1)
printf '   %-40s %-22s %-22s %s\n' "CPU playing at 1x, CPU s/s" "$(range "$bench_home/cpu-mpv.txt" 1 3)" \
  "$(range "$bench_home/cpu-player.txt" 1 3)" "$(ratio "$c_p" "$c_m")"
h_m=$(median_of "$bench_home/cpu8-mpv.txt" 1) h_p=$(median_of "$bench_home/cpu8-player.txt" 1)
printf '   %-40s %-22s %-22s %s\n' "CPU, the 8 Mbit/s pair, CPU s/s" "$(range "$bench_home/cpu8-mpv.txt" 1 3)" \
  "$(range "$bench_home/cpu8-player.txt" 1 3)" "$(ratio "$h_p" "$h_m")"
awk '{ print $1 / 1024 }' "$bench_home/memory-mpv.txt" >"$bench_home/pss-mpv.txt"
awk '{ print $4 / 1024 }' "$bench_home/memory-player.txt" >"$bench_home/pss-player.txt"
m_m=$(median_of "$bench_home/pss-mpv.txt" 1) m_p=$(median_of "$bench_home/pss-player.txt" 1)
printf '   %-40s %-22s %-22s %s\n' "peak PSS of the process tree, demo, MB" "$(range "$bench_home/pss-mpv.txt" 1)" \
  "$(range "$bench_home/pss-player.txt" 1)" "$(ratio "$m_p" "$m_m")"
echo "   goals: start <= 1.5x, dialog <= 1.3x, Enter to picture <= 150 ms, seek <= 1.0x, CPU <= 0.85x, PSS <= 1.2x"
