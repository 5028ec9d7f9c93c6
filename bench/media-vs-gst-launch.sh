#!/usr/bin/env bash
# Media engine against bare gst-launch-1.0 pipelines on the same recording, a
# 3-minute two-track 1080p30 file (written by make-sample unless one is given):
#   P1  Open to the first frame of both streams plus reading the whole data
#       track, against a gst-launch preroll (first buffer of every stream);
#   P3  CPU time of 30 s of 1x playback of both streams, against gst-launch
#       decoding both to fakesink sync=true; frames dropped at 2x;
#   P8  accurate-seek latency, median of 20 seeks.
# usage: bench/media-vs-gst-launch.sh [BUILD_DIR] [FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
file=${2:-}
bench=$build/bench/bench_MediaBench
cli=$build/bin/dashplay-cli
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 missing (gstreamer1.0-tools)" >&2; exit 1; }
export GST_AUDIO_SINK_OVERRIDE=${GST_AUDIO_SINK_OVERRIDE:-fakeaudiosink}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

if [ -z "$file" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  echo "writing a 180 s two-track 1080p30 recording..." >&2
  "$cli" make-sample "$tmp" --seconds 180 --size 1920x1080 --fps 30 --layout dual >/dev/null
  file=$(ls "$tmp"/*.MP4 | head -n 1)
fi
cat "$file" >/dev/null # page cache warm for every run

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

preroll=(filesrc "location=$file" ! qtdemux name=d
  d.video_0 ! queue max-size-time=0 ! avdec_h264 ! fakesink num-buffers=1
  d.video_1 ! queue max-size-time=0 ! avdec_h264 ! fakesink num-buffers=1
  d.audio_0 ! queue max-size-time=0 ! avdec_aac ! fakesink num-buffers=1)
runs=7
gst_ms=() ours_ms=() open_ms=() lines_ms=()
for ((i = 0; i < runs; i++)); do
  start=$(now)
  gst-launch-1.0 -q "${preroll[@]}" >/dev/null
  gst_ms+=($(( ($(now) - start) / 1000000 )))
  start=$(now)
  read -r o l n < <("$bench" --open "$file")
  ours_ms+=($(( ($(now) - start) / 1000000 )))
  open_ms+=("$o")
  lines_ms+=("$l")
done
gst_med=$(printf '%s\n' "${gst_ms[@]}" | median)
ours_med=$(printf '%s\n' "${ours_ms[@]}" | median)
open_med=$(printf '%s\n' "${open_ms[@]}" | median)
lines_med=$(printf '%s\n' "${lines_ms[@]}" | median)
echo "P1 open to first frame + data track ($runs runs, medians):"
echo "   gst-launch preroll process:   ${gst_med} ms"
echo "   bench --open process:         ${ours_med} ms (in process: Open ${open_med} ms + ${n} lines ${lines_med} ms)"
awk -v a="$ours_med" -v b="$gst_med" 'BEGIN { printf "   ratio (process wall times):   %.2f\n", a / b }'

# P3: CPU of 30 s of playback, whole processes (start-up and preroll included
# on both sides).
TIMEFORMAT='%R %U %S'
decode=(filesrc "location=$file" ! qtdemux name=d
  d.video_0 ! queue max-size-time=0 ! avdec_h264 ! fakesink sync=true
  d.video_1 ! queue max-size-time=0 ! avdec_h264 ! fakesink sync=true)
# The engine's work done the plain GStreamer way (videoconvert to RGB for the
# views, audio, the data track's discarding sink), to tell the engine's own
# cost apart.
convert="videobalance ! videoconvert n-threads=4 dither=none ! video/x-raw,format=BGRx ! fakesink sync=true"
full=(filesrc "location=$file" ! qtdemux name=d
  d.video_0 ! queue max-size-time=0 ! avdec_h264 max-threads=4 ! $convert
  d.video_1 ! queue max-size-time=0 ! avdec_h264 max-threads=4 ! $convert
  d.audio_0 ! queue max-size-time=0 ! avdec_aac ! audioconvert ! audioresample ! volume ! fakeaudiosink
  d.subtitle_0 ! queue max-size-time=0 ! fakesink sync=true async=false)
# Three interleaved rounds; medians.
play_out=${TMPDIR:-/tmp}/media-bench-play.$$
gst_c=() full_c=() ours_c=() alone_c=()
for ((i = 0; i < 3; i++)); do
  gst_c+=($( { time timeout -s INT 30 gst-launch-1.0 -q -e "${decode[@]}" >/dev/null 2>&1 || true; } 2>&1 | awk '{ print $2 + $3 }'))
  full_c+=($( { time timeout -s INT 30 gst-launch-1.0 -q -e "${full[@]}" >/dev/null 2>&1 || true; } 2>&1 | awk '{ print $2 + $3 }'))
  ours_c+=($( { time "$bench" --play "$file" 30 1.0 >"$play_out"; } 2>&1 | awk '{ print $2 + $3 }'))
  read -r play_cpu stream_s r1 d1 r2 d2 <"$play_out"
  alone_c+=("$play_cpu")
done
gst_cpu=$(printf '%s\n' "${gst_c[@]}" | median)
full_cpu=$(printf '%s\n' "${full_c[@]}" | median)
ours_times=$(printf '%s\n' "${ours_c[@]}" | median)
play_cpu=$(printf '%s\n' "${alone_c[@]}" | median)
echo "P3 CPU time, 30 s of 1x playback of both streams (whole processes, median of 3):"
echo "   gst-launch avdec_h264 ! fakesink sync=true x2: ${gst_cpu} s   (${gst_c[*]})"
echo "   gst-launch with videoconvert to RGB, audio:   ${full_cpu} s   (${full_c[*]})"
echo "   bench --play:                                 ${ours_times} s   (${ours_c[*]}; playback alone ${play_cpu} s)"
echo "   last round: ${stream_s} s played; frames ${r1}/${r2}, dropped late ${d1}/${d2}"
awk -v a="$ours_times" -v b="$gst_cpu" -v c="$full_cpu" 'BEGIN {
    printf "   ratio to decoding alone:                      %.2f\n", a / b
    printf "   ratio to that gst-launch pipeline:            %.2f\n", a / c }'
"$bench" --play "$file" 20 2.0 >"$play_out"
read -r play_cpu stream_s r1 d1 r2 d2 <"$play_out"
rm -f "$play_out"
awk -v s="$stream_s" -v r1="$r1" -v d1="$d1" -v r2="$r2" -v d2="$d2" 'BEGIN {
    e = int(s * 30)
    printf "   2x for 20 s: %.2f s of stream (%d frames); front %d shown, %d not shown (%d dropped late by the sink); rear %d shown, %d not shown (%d late)\n", s, e, r1, e - r1, d1, r2, e - r2, d2 }'

read -r seek_med seek_min seek_max < <("$bench" --seek "$file" 20)
echo "P8 accurate seek, 20 seeks while paused: median ${seek_med} ms (min ${seek_min}, max ${seek_max})"
