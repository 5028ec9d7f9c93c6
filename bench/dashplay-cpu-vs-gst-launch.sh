#!/usr/bin/env bash
# CPU of the whole player (its process and the web engine's) playing a front
# and rear pair of 1080p30 files at 1x, against two decode-only pipelines of
# the same files run together,
#   gst-launch-1.0 filesrc ! qtdemux ! queue ! avdec_h264 ! fakesink sync=true
# measured from /proc over SECONDS of steady playback (after WARMUP seconds:
# the player's from its main window showing, the pipelines' from their
# start), RUNS rounds alternating, medians. The pair (180 s, separate files)
# is the one bench/player-vs-engine.sh uses, written by make-sample into
# BUILD_DIR/bench-cache/pair1080 on first use (that takes a few minutes).
# usage: bench/dashplay-cpu-vs-gst-launch.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-20}
runs=${3:-3}
warmup=5
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 missing (gstreamer1.0-tools)" >&2; exit 2; }
source "$here/bench/dashplay-bench-env.sh"

cache=$build/bench-cache/pair1080
if [ ! -s "$cache/files" ]; then
  mkdir -p "$cache"
  echo "writing a 180 s 1080p30 front and rear pair..." >&2
  "$cli" make-sample "$cache" --seconds 180 --size 1920x1080 --fps 30 --layout separate >"$cache/files.tmp"
  mv "$cache/files.tmp" "$cache/files"
fi
front=$(sed -n 1p "$cache/files")
rear=$(sed -n 2p "$cache/files")
case $front in /*) ;; *) front=$cache/$(basename "$front") ;; esac
case $rear in /*) ;; *) rear=$cache/$(basename "$rear") ;; esac
cat "$front" "$rear" >/dev/null # page cache warm for every run
shot=${DASHPLAY_BENCH_SHOTS:-$build/bench-cache}/cpu-playing.png

decode=(gst-launch-1.0 -q filesrc "location={}" ! qtdemux name=d
  d.video_0 ! queue max-size-time=0 ! avdec_h264 ! fakesink sync=true)
# Columns: CPU_PER_S OWN_PER_S WALL_S PROCESSES
player_runs=$bench_home/player.txt
gst_runs=$bench_home/gst.txt
for ((i = 0; i < runs; i++)); do
  "$probe" cpu gst "$warmup" "$seconds" --files "$front" "$rear" -- "${decode[@]}" >>"$gst_runs"
  "$probe" cpu player "$warmup" "$seconds" --password "$password" --shot "$shot" \
    -- "$player" "$cache" >>"$player_runs"
done
g=$(awk '{ print $1 }' "$gst_runs" | median)
p=$(awk '{ print $1 }' "$player_runs" | median)
own=$(awk '{ print $2 }' "$player_runs" | median)
echo "CPU of 1x playback of two 1080p30 pictures ($runs x ${seconds} s after ${warmup} s, medians, CPU s per s):"
echo "   two gst-launch avdec_h264 ! fakesink sync=true:  $g   ($(awk '{ printf "%s ", $1 }' "$gst_runs"))"
echo "   the whole player ($(awk '{ print $4 }' "$player_runs" | median) processes):                  $p   ($(awk '{ printf "%s ", $1 }' "$player_runs"); its own process $own)"
awk -v a="$p" -v b="$g" 'BEGIN { printf "   ratio player / decoding alone:                   %.2f (goal <= 1.4)\n", a / b }'
echo "   last picture of the player: $shot"
