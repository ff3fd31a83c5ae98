#!/usr/bin/env bash
# Runs every test headless; the D-Bus tests get a private session bus.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
cd "$build"
exec dbus-run-session -- ctest --output-on-failure -j "$(nproc)"
