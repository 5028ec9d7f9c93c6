#!/usr/bin/env bash
# The trip figures of `dashplay-cli trips` against GPSBabel's on a real
# dashcam log (tests/data/dashcam/70mai-A810: 4 sessions, GPSBabel's KML
# with each track's distance and speeds). Each session is driven by
# make-sample --route along its fixes (the recorder's 3-minute recordings,
# tiny pictures, from the session's first fix), then trips measures the
# card; one line a track: ours against GPSBabel's.
# usage: bench/trips-vs-gpsbabel.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cli=$build/bin/dashplay-cli
[[ -x $cli ]] || { echo "missing $cli: build first" >&2; exit 2; }
data=$here/tests/data/dashcam/70mai-A810
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/card"

# One GPX a session and its make-sample arguments: files of at most 180 s
# that together last the session, to the second below.
/usr/bin/python3 - "$data/GPSData000001-A810-Doriel.txt" "$work" <<'PY'
import datetime, math, sys
log, work = sys.argv[1], sys.argv[2]
sessions = []
for line in open(log, encoding="ascii", errors="replace"):
    if line.startswith("$V02"):
        sessions.append([])
        continue
    f = line.split(",")
    if len(f) > 5 and f[1] == "A" and sessions:
        sessions[-1].append((int(f[0]), float(f[2]), float(f[3]), float(f[5]) / 100))
for i, fixes in enumerate(sessions, 1):
    with open(f"{work}/s{i}.gpx", "w") as g:
        g.write('<?xml version="1.0"?>\n<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>\n')
        for t, lat, lon, v in fixes:
            when = datetime.datetime.fromtimestamp(t, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
            g.write(f'<trkpt lat="{lat}" lon="{lon}"><time>{when}</time><speed>{v}</speed></trkpt>\n')
        g.write("</trkseg></trk></gpx>\n")
    length = fixes[-1][0] - fixes[0][0]
    files = math.ceil(length / 180)
    start = datetime.datetime.fromtimestamp(fixes[0][0], datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")
    with open(f"{work}/s{i}.args", "w") as a:
        a.write(f"{files}\n{length // files}\n{start}\n")
PY

for args in "$work"/s*.args; do
  mapfile -t a < "$args"
  "$cli" make-sample "$work/card" --route "${args%.args}.gpx" --files "${a[0]}" --seconds "${a[1]}" \
    --start "${a[2]}" --size 64x64 --fps 2 --audio none --layout single --bitrate 50 >/dev/null
done
"$cli" trips "$work/card" > "$work/trips.jsonl"

/usr/bin/python3 - "$work/trips.jsonl" "$data/GPSData000001-A810-Doriel.kml" <<'PY'
import json, re, sys
trips = [json.loads(l) for l in open(sys.argv[1])]
kml = open(sys.argv[2]).read()
tracks = re.findall(r"Distance</b> ([0-9.]+) km.*?Max Speed</b> ([0-9.]+) km/hour.*?Avg Speed</b> ([0-9.]+) "
                    r"km/hour.*?Start Time</b> ([0-9TZ:-]+).*?End Time</b> ([0-9TZ:-]+)", kml, re.S)
print(f"{'track':>5} {'recordings':>10} {'duration s':>12} {'distance km':>18} {'max km/h':>14} "
      f"{'avg km/h (moving)':>18} {'GPSBabel avg':>12} {'ours over all':>13}")
for i, (t, k) in enumerate(zip(trips, tracks), 1):
    dist, top, avg = float(k[0]), float(k[1]), float(k[2])
    whole = t["distance_m"] / t["duration_s"] * 3.6 if t["duration_s"] else 0
    print(f"{i:>5} {len(t['recordings']):>10} {t['duration_s']:>12.0f} {t['distance_m']/1000:>8.3f} / {dist:<7} "
          f"{t['max_speed_kmh']:>6.1f} / {top:<5} {t['avg_speed_kmh']:>18.1f} {avg:>12} {whole:>13.1f}")
if len(trips) != len(tracks):
    print(f"trips gave {len(trips)} trips, GPSBabel {len(tracks)} tracks")
PY
