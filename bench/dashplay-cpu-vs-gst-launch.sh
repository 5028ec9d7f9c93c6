#!/usr/bin/env bash
# CPU of the whole player (its process and the web engine's) playing a front
# and rear pair of 1080p30 files at 1x with the map shown (its "Map" tab
# clicked once the main window is up), against two decode-only pipelines of
# the same files run together,
#   gst-launch-1.0 filesrc ! qtdemux ! queue ! h264parse ! avdec_h264 ! fakesink sync=true
# measured from /proc over SECONDS of steady playback (after WARMUP seconds:
# the player's from its main window showing, the pipelines' from their
# start), RUNS rounds alternating, medians. With OTHER_BUILD (a build of
# another version) that player is measured in the same rounds too. For telling the costs apart, also
# the same pipelines with the work the player's engine adds the plain
# GStreamer way (videobalance, videoconvert to BGRx with 4 threads, the audio
# decoded into fakeaudiosink), the X server's CPU while the player paints,
# and the player's threads by name. The pair (PAIR_SECONDS long, 180 by
# default: the one bench/player-vs-engine.sh uses; separate files) is written
# by make-sample into DASHPLAY_BENCH_CACHE (default BUILD_DIR/bench-cache) on
# first use (that takes a few minutes).
# usage: bench/dashplay-cpu-vs-gst-launch.sh [BUILD_DIR] [SECONDS] [RUNS] [OTHER_BUILD]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-20}
runs=${3:-3}
other=${4:-}
pair_seconds=${PAIR_SECONDS:-180}
warmup=5
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 missing (gstreamer1.0-tools)" >&2; exit 2; }
source "$here/bench/dashplay-bench-env.sh"

cache=${DASHPLAY_BENCH_CACHE:-$build/bench-cache}/pair1080
[[ $pair_seconds == 180 ]] || cache=$cache-$pair_seconds
source "$here/bench/sample-pair.sh"
sample_pair "$cli" "$cache" "$pair_seconds"
shot=${DASHPLAY_BENCH_SHOTS:-$build/bench-cache}/cpu-playing.png
skin=$bench_home/viewer.xml
"$cli" pack cat "$pack" viewer.xml >"$skin"

# One process per file; the probe runs the commands between "---" side by side.
video=(qtdemux name=d d.video_0 ! queue max-size-time=0 ! h264parse ! avdec_h264)
decode_both=(gst-launch-1.0 -q filesrc "location=$front" ! "${video[@]}" ! fakesink sync=true
  --- gst-launch-1.0 -q filesrc "location=$rear" ! "${video[@]}" ! fakesink sync=true)
to_rgb=(videobalance ! videoconvert n-threads=4 dither=none ! "video/x-raw,format=BGRx" ! fakesink sync=true)
# Only the front file has sound; a branch for a stream that is not there
# would keep its pipeline from playing.
sound=(d.audio_0 ! queue max-size-time=0 ! avdec_aac ! audioconvert ! audioresample ! volume ! fakeaudiosink)
convert_both=(gst-launch-1.0 -q filesrc "location=$front" ! "${video[@]}" ! "${to_rgb[@]}" "${sound[@]}"
  --- gst-launch-1.0 -q filesrc "location=$rear" ! "${video[@]}" ! "${to_rgb[@]}")
# Columns: CPU_PER_S OWN_PER_S WALL_S PROCESSES XSERVER_PER_S
player_runs=$bench_home/player.txt
gst_runs=$bench_home/gst.txt
convert_runs=$bench_home/convert.txt
threads=$bench_home/threads.txt
for ((i = 0; i < runs; i++)); do
  "$probe" cpu gst "$warmup" "$seconds" -- "${decode_both[@]}" >>"$gst_runs"
  "$probe" cpu player "$warmup" "$seconds" --password "$password" --click-map "$skin" --shot "$shot" \
    --threads "$threads" -- "$player" "$cache" >>"$player_runs"
  if [[ -n $other ]]; then
    "$probe" cpu player "$warmup" "$seconds" --password "$password" --click-map "$skin" \
      -- "$other/bin/dashplay" "$cache" >>"$bench_home/other.txt"
  fi
  "$probe" cpu gst "$warmup" "$seconds" -- "${convert_both[@]}" >>"$convert_runs"
done
g=$(awk '{ print $1 }' "$gst_runs" | median)
p=$(awk '{ print $1 }' "$player_runs" | median)
own=$(awk '{ print $2 }' "$player_runs" | median)
c=$(awk '{ print $1 }' "$convert_runs" | median)
x=$(awk '{ print $5 }' "$player_runs" | median)
echo "CPU of 1x playback of two 1080p30 pictures ($runs x ${seconds} s after ${warmup} s, medians, CPU s per s):"
echo "   two gst-launch avdec_h264 ! fakesink sync=true:  $g   ($(awk '{ printf "%s ", $1 }' "$gst_runs"))"
echo "   the whole player ($(awk '{ print $4 }' "$player_runs" | median) processes):                  $p   ($(awk '{ printf "%s ", $1 }' "$player_runs"); its own process $own)"
spread() { awk '{ printf "%s ", $1 }' "$1" | awk '{ n = split($0, v, " "); lo = v[1]; hi = v[1]
  for (i = 2; i <= n; i++) { if (v[i] < lo) lo = v[i]; if (v[i] > hi) hi = v[i] } printf "%.3f-%.3f", lo, hi }'; }
awk -v a="$p" -v b="$g" 'BEGIN { printf "   ratio player / decoding alone:                   %.2f (goal <= 1.2)\n", a / b }'
echo "   spread: decoding alone $(spread "$gst_runs"), player $(spread "$player_runs")"
if [[ -n $other ]]; then
  o=$(awk '{ print $1 }' "$bench_home/other.txt" | median)
  echo "   other build ($other):   $o   ($(awk '{ printf "%s ", $1 }' "$bench_home/other.txt"), spread $(spread "$bench_home/other.txt"))"
  awk -v a="$o" -v b="$g" 'BEGIN { printf "   ratio other build / decoding alone:               %.2f\n", a / b }'
fi
echo "   for comparison, gst-launch with videoconvert to BGRx and audio: $c   ($(awk '{ printf "%s ", $1 }' "$convert_runs"))"
awk -v a="$p" -v b="$c" 'BEGIN { printf "   ratio player / that pipeline:                    %.2f\n", a / b }'
echo "   X server while the player paints:                $x"
echo "   the player's threads, last run (CPU s per s, threads, name):"
head -n 8 "$threads" | sed 's/^/      /'
echo "   last picture of the player: $shot"
