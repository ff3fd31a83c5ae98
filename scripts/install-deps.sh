#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorvel need.
# Idempotent and quiet: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libqt6svg6 qt6-multimedia-dev qt6-image-formats-plugins libgl-dev
  libsqlite3-dev sqlite3 libhiredis-dev redis-server redis-tools
  libmodbus-dev libmosquitto-dev mosquitto python3-pymodbus python3-serial-asyncio socat
  libpq-dev postgresql
  dbus dbus-x11 libglib2.0-bin python3-gi gir1.2-glib-2.0
  xvfb xauth xdotool openbox imagemagick fonts-dejavu-core fonts-noto-cjk
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# make test proves with apt-cache that this list brings everything the build
# loads; that needs the package lists, which a fresh machine may not have yet.
lists_missing=no
compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null || lists_missing=yes
[ ${#missing[@]} -eq 0 ] && [ $lists_missing = no ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    [ ${#missing[@]} -eq 0 ] && { echo "install-deps: no package lists and not root (run apt-get update)" >&2; exit 1; }
    echo "install-deps: missing packages (${missing[*]}) and not root" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
[ ${#missing[@]} -gt 0 ] && echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq >/dev/null
[ ${#missing[@]} -eq 0 ] && exit 0
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
