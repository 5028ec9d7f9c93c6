#!/usr/bin/env bash
# The longest UI-thread stall of the player (bench_PlayerBench --stalls) on
# a healthy 1080p 8 Mbit/s front and rear pair and on the same pair whose front file
# turns to noise after the first 3 % of its media data (the header and index
# stay whole, so it opens and plays until the pictures stop decoding).
# usage: bench/player-stalls.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bench=$build/bench/bench_PlayerBench
cli=$build/bin/dashplay-cli
cli=${DASHPLAY_CLI:-$cli}
[ -x "$bench" ] || { echo "no $bench: build bench_PlayerBench first" >&2; exit 1; }
cache=${DASHPLAY_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dashplay-bench}/stalls
if [ ! -s "$cache/files" ]; then
  mkdir -p "$cache"
  echo "writing a 12 s 1080p30 8 Mbit/s front and rear pair..." >&2
  "$cli" make-sample "$cache" --seconds 12 --size 1920x1080 --fps 30 --bitrate 8000 --layout separate >"$cache/files.tmp"
  mv "$cache/files.tmp" "$cache/files"
fi
front=$cache/$(basename "$(sed -n 1p "$cache/files")")
rear=$cache/$(basename "$(sed -n 2p "$cache/files")")
damaged=$cache/damaged/$(basename "$front")
if [ ! -s "$damaged" ]; then
  mkdir -p "$cache/damaged"
  python3 - "$front" "$damaged.tmp" <<'PY'
import random, struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = 0
while at + 8 <= len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    if kind == b'mdat':
        break
    at += size
begin, end = at + 8, at + size
rng = random.Random(20261221)
for i in range(begin + (end - begin) * 3 // 100, end):
    data[i] = rng.randrange(256)
open(sys.argv[2], 'wb').write(data)
PY
  mv "$damaged.tmp" "$damaged"
fi
export QT_QPA_PLATFORM=offscreen GST_AUDIO_SINK_OVERRIDE=fakeaudiosink
for kind in healthy damaged; do
  f=$front
  [ "$kind" = damaged ] && f=$damaged
  echo "== $kind"
  "$bench" --stalls player "$f" "$rear" 2>/dev/null
done
