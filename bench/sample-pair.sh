# shellcheck shell=bash
# Sourced by the whole-program benchmarks. sample_pair CLI CACHE SECONDS
# writes a SECONDS-long 1080p30 front and rear pair into CACHE with CLI's
# make-sample the first time (later runs reuse it), sets `front` and `rear`
# to its two files and reads both into the page cache, so that no run pays
# for the disk.
sample_pair() {
  local cli=$1 cache=$2 seconds=$3
  if [ ! -s "$cache/files" ]; then
    mkdir -p "$cache"
    echo "writing a $seconds s 1080p30 front and rear pair..." >&2
    "$cli" make-sample "$cache" --seconds "$seconds" --size 1920x1080 --fps 30 --layout separate >"$cache/files.tmp"
    mv "$cache/files.tmp" "$cache/files"
  fi
  front=$(sed -n 1p "$cache/files")
  rear=$(sed -n 2p "$cache/files")
  case $front in /*) ;; *) front=$cache/$(basename "$front") ;; esac
  case $rear in /*) ;; *) rear=$cache/$(basename "$rear") ;; esac
  cat "$front" "$rear" >/dev/null
}
