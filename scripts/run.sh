#!/usr/bin/env bash
# Starts the designer with the demo panel. Without a display it runs headless
# and writes screenshots into the build folder instead.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin/quorvel"
demo="$root/examples/demo.xml"
args=()
[ -f "$demo" ] && args+=("$demo")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running headless and writing screenshots."
  QT_QPA_PLATFORM=offscreen "$bin" "${args[@]}" --screenshot "$build/design.png"
  echo "Screenshot: $build/design.png"
else
  exec "$bin" "${args[@]}"
fi
