# shellcheck shell=bash
# Sourced by the bench/dashplay-*.sh scripts, which measure the built player
# from outside: checks the tools, runs the calling script again under an X
# server of its own (Xvfb, 1366x768, no window manager), and gives the player
# settings, data and cache folders of their own with a known password stored,
# which bench/dashplay-probe.py types into the password dialog. The caller's
# environment reaches the programs measured (QT_QUICK_BACKEND=software, for
# one, puts the web engine's views on Qt Quick's software renderer).
# Expects `here` (the source tree) and `build` (the build folder) set.
probe=$here/bench/dashplay-probe.py
player=$build/bin/dashplay
cli=$build/bin/dashplay-cli
pack=$build/bin/default.qor
for file in "$player" "$cli" "$pack"; do
  [[ -e $file ]] || { echo "missing $file: build first" >&2; exit 2; }
done
for tool in xvfb-run xdotool python3 ffmpeg; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done
if [[ -z ${DASHPLAY_BENCH_XVFB:-} ]]; then
  export DASHPLAY_BENCH_XVFB=1
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi

source "$here/scripts/headless-env"
export QT_QPA_PLATFORM=xcb
bench_home=$(mktemp -d /tmp/dashplay-bench.XXXXXX)
trap 'rm -rf "$bench_home"' EXIT
export XDG_CONFIG_HOME=$bench_home/config XDG_DATA_HOME=$bench_home/data XDG_CACHE_HOME=$bench_home/cache
mkdir -p "$XDG_CONFIG_HOME/dashplay" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# The player asks for its password at every start; with none stored it would
# ask for a first one instead.
password=bench-password
signature=$("$probe" signature "$password")
printf '[General]\nSignature="%s"\n' "$signature" >"$XDG_CONFIG_HOME/dashplay/dashplay.conf"

# The X server (xvfb-run's Xvfb on $DISPLAY): painting into windows costs it
# CPU too.
for proc in /proc/[0-9]*; do
  if [[ $(cat "$proc/comm" 2>/dev/null) == Xvfb ]] &&
    tr '\0' ' ' <"$proc/cmdline" 2>/dev/null | grep -q -- " $DISPLAY "; then
    export DASHPLAY_BENCH_XSERVER_PID=${proc#/proc/}
  fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
