#!/usr/bin/env bash
# Peak memory of `dashplay-cli track` on a crafted 30 MB recording whose data
# track claims one byte for every sample, 2^32 - 1 samples, in one run of
# 2^32 - 1 samples a chunk (goal: under 200 MB), beside the same command on
# the untouched recording and ffprobe listing the crafted track's packets.
# With BASE_BUILD set, that build's dashplay-cli (an earlier state) too.
# usage: bench/datatrack-crafted-memory.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cli=$build/bin/dashplay-cli
[[ -x $cli ]] || { echo "missing $cli: build first" >&2; exit 2; }
work=${DATATRACK_WORK:-/tmp/dashplay-datatrack-crafted}
mkdir -p "$work"
file=$(ls "$work"/*_NF.MP4 2>/dev/null | head -1 || true)
if [[ -z $file ]]; then
  echo "writing a 30-s 8 Mbit/s recording into $work ..." >&2
  "$cli" make-sample "$work" --seconds 30 --layout single --bitrate 8000 >/dev/null
  file=$(ls "$work"/*_NF.MP4 | head -1)
fi
crafted=$work/crafted.MP4
python3 - "$file" "$crafted" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
def boxes(s, e):
    at = s
    while at + 8 <= e:
        n, t = struct.unpack('>I4s', b[at:at + 8]); h = 8
        if n == 1: n = struct.unpack('>Q', b[at + 8:at + 16])[0]; h = 16
        elif n == 0: n = e - at
        yield t, at + h, at + n
        at += n
def child(s, e, typ):
    return next((bs, be) for t, bs, be in boxes(s, e) if t == typ)
ms, me = child(0, len(b), b'moov')
for t, ts, te in boxes(ms, me):
    if t != b'trak': continue
    mdia = child(ts, te, b'mdia'); minf = child(*mdia, b'minf'); stbl = child(*minf, b'stbl')
    stsd = child(*stbl, b'stsd')
    if bytes(b[stsd[0] + 12:stsd[0] + 16]) not in (b'tx3g', b'text'): continue
    stsz = child(*stbl, b'stsz')[0]; stsc = child(*stbl, b'stsc')[0]
    struct.pack_into('>II', b, stsz + 4, 1, 0xFFFFFFFF)   # one byte each, 2^32 - 1 of them
    struct.pack_into('>III', b, stsc + 4, 1, 1, 0xFFFFFFFF)  # one run from chunk 1
open(sys.argv[2], 'wb').write(b)
PY
# Peak resident memory of one process in MB, its output dropped.
peak_mb() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.1f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))' "$@"
}
echo "file: $file ($(($(stat -c %s "$file") / 1000000)) MB)"
echo "dashplay-cli track, untouched: $(peak_mb "$cli" track "$file") MB"
echo "dashplay-cli track, crafted:   $(peak_mb "$cli" track "$crafted") MB"
if [[ -n ${BASE_BUILD:-} ]]; then
  echo "base dashplay-cli track, crafted: $(peak_mb "$BASE_BUILD/bin/dashplay-cli" track "$crafted") MB"
fi
if command -v ffprobe >/dev/null; then
  echo "ffprobe -show_packets, crafted: $(peak_mb ffprobe -v error -select_streams s:0 -show_packets "$crafted") MB"
fi
