#!/usr/bin/env bash
# Installs the players the side-by-side benchmarks measure dashplay against
# (Debian's mpv, and VLC where it installs). Not part of scripts/setup: the
# player, its tests and CI need neither. Does nothing when both are present.
set -euo pipefail
packages=(mpv vlc-bin vlc-plugin-base)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "setup-peers: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >/dev/null
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
