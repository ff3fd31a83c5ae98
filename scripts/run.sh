#!/usr/bin/env bash
# Starts the designer with the demo panel. Without a display it runs headless:
# it opens the demo panel, writes a screenshot of the designer and one of the
# panel in run mode into the build folder, and says where they are.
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
  QT_QPA_PLATFORM=offscreen "$bin" "${args[@]}" --run --screenshot "$build/run.png"
  echo "Design mode: $build/design.png"
  echo "Run mode:    $build/run.png"
else
  exec "$bin" "${args[@]}"
fi
