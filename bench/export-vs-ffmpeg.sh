#!/usr/bin/env bash
# The export against ffmpeg on the same range of a two-camera 1080p recording
# (front and rear files, 8 Mbit/s each), best of three warm runs each, side by
# side in one run:
# - the clips: `dashplay-cli export` (both cameras, data track kept) against
#   `ffmpeg -ss FROM -to TO -i IN -map 0 -c copy` of each file;
# - the playable 1280x720 video: `dashplay-cli export --video` (which makes
#   the clips too) against one ffmpeg command making the same picture (scale,
#   the rear as an inset, drawtext for the clock and the speed) with the same
#   encoder, preset and quality and AAC sound, both held to 4 cores;
# - the peak memory of the video export for a short and a six-times longer
#   range.
# usage: bench/export-vs-ffmpeg.sh [BUILD_DIR] [SECONDS] [FROM] [TO]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-180}
from=${3:-60}
to=${4:-90}
cli=$build/bin/dashplay-cli
[ -x "$cli" ] || { echo "no $cli: build dashplay-cli first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "no ffmpeg program" >&2; exit 1; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" make-sample "$work/card" --seconds "$seconds" --size 1920x1080 --bitrate 8000 --layout separate \
    >"$work/files.txt" 2>/dev/null
mapfile -t files <"$work/files.txt"
cat "${files[@]}" >/dev/null # warm

source "$here/bench/process-timing.sh"
fresh_out() { rm -rf "$work/out" && mkdir -p "$work/out"; }
four=(taskset -c 0-3)

clip_ours() { "$cli" export "${files[0]}" --from "$from" --to "$to" "$work/out/x"; }
clip_ffmpeg() {
    ffmpeg -v error -y -ss "$from" -to "$to" -i "${files[0]}" -map 0 -c copy "$work/out/front.MP4" &&
        ffmpeg -v error -y -ss "$from" -to "$to" -i "${files[1]}" -map 0 -c copy "$work/out/rear.MP4"
}
video_ours() { "${four[@]}" "$cli" export "${files[0]}" --from "$from" --to "$to" "$work/out/x" --video; }
video_ffmpeg() {
    "${four[@]}" ffmpeg -v error -y -ss "$from" -to "$to" -i "${files[0]}" -ss "$from" -to "$to" -i "${files[1]}" \
        -filter_complex "[0:v]scale=1280:720[f];[1:v]scale=320:180[r];[f][r]overlay=W-w-18:18,\
drawtext=fontfile=$font:text='2017-06-28 02\:35\:11':x=36:y=30:fontsize=27:fontcolor=white:box=1:boxcolor=black@0.6,\
drawtext=fontfile=$font:text='51 km/h':x=36:y=64:fontsize=27:fontcolor=white:box=1:boxcolor=black@0.6[v]" \
        -map "[v]" -map 0:a -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k \
        -movflags +faststart "$work/out/video.mp4"
}

clip_ms=$(best_of_three_ms --before fresh_out clip_ours)
copy_ms=$(best_of_three_ms --before fresh_out clip_ffmpeg)
video_ms=$(best_of_three_ms --before fresh_out video_ours)
ffvideo_ms=$(best_of_three_ms --before fresh_out video_ffmpeg)

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rm -rf "$work/m1" "$work/m2"
short_kb=$(peak "$cli" export "${files[0]}" --from "$from" --to $((from + 5)) "$work/m1" --video)
long_kb=$(peak "$cli" export "${files[0]}" --from "$from" --to $((from + 30)) "$work/m2" --video)

awk -v c="$clip_ms" -v f="$copy_ms" -v v="$video_ms" -v g="$ffvideo_ms" -v sk="$short_kb" -v lk="$long_kb" \
    -v s="$seconds" -v a="$from" -v b="$to" 'BEGIN {
    printf "range %d-%d s of a %d-s two-camera 1080p recording (8 Mbit/s a camera)\n", a, b, s
    printf "clips, dashplay-cli export:              %6d ms\n", c
    printf "clips, ffmpeg -ss -to -map 0 -c copy:    %6d ms   ratio %.2fx (goal <= 1.5x)\n", f, c / f
    printf "1280x720 video, dashplay-cli --video:    %6d ms   (clips included; %.1fx real time on 4 cores)\n", v, (b - a) * 1000 / v
    printf "1280x720 video, ffmpeg scale+overlay+drawtext, libx264 veryfast: %d ms   ratio %.2fx (goal <= 1.25x)\n", g, v / g
    printf "peak memory of the video export: %.1f MB for 5 s, %.1f MB for 30 s\n", sk / 1024, lk / 1024
}'
