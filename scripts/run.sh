#!/usr/bin/env bash
# Starts the designer with the demo panel, with the variable simulator moving the
# demo's variables beside it (a store of its own in the build folder), so that the
# panel is live after switching to run mode. Without a display it runs headless:
# it opens the demo panel, writes a screenshot of the designer and one of the
# panel in run mode into the build folder, and says where they are.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin/quorvel"
vars="$build/bin/quorvel-vars"
demo="$root/examples/demo.xml"
store="sqlite:$build/demo-vars.db"
args=()
[ -f "$demo" ] && args+=("$demo")

"$vars" --vars "$store" init >/dev/null

# D-Bus activation: a client of Quorvel.clsPanel (quorvel-ctl, scripts) starts
# this build's quorvel when none is running.
services="${XDG_DATA_HOME:-$HOME/.local/share}/dbus-1/services"
mkdir -p "$services"
cp "$build/dbus-1/services/Quorvel.clsPanel.service" "$services/.Quorvel.clsPanel.service.tmp"
mv -f "$services/.Quorvel.clsPanel.service.tmp" "$services/Quorvel.clsPanel.service"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running headless and writing screenshots."
  # The toolkit wants a private runtime folder; a session without one (a plain
  # SSH or container shell) gets one for this run.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-run.XXXXXX")
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
  fi
  # A few simulated steps first, so the run-mode picture shows moving values.
  "$vars" --vars "$store" simulate --rate 20 --steps 60 >/dev/null
  QT_QPA_PLATFORM=offscreen "$bin" "${args[@]}" --vars "$store" --screenshot "$build/design.png"
  QT_QPA_PLATFORM=offscreen "$bin" "${args[@]}" --vars "$store" --run --screenshot "$build/run.png"
  echo "Design mode: $build/design.png"
  echo "Run mode:    $build/run.png"
else
  "$vars" --vars "$store" simulate --rate 100 >/dev/null &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  echo "Simulator moving the demo variables in $store (pid $sim)."
  "$bin" "${args[@]}" --vars "$store"
fi
