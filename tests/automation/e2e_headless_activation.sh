#!/usr/bin/env bash
# A client on a session without a display (a headless machine, an SSH session,
# a display that has gone away) activates the automation server: it runs panels
# unseen on the offscreen platform, says so once on standard error, and answers
# every call, instead of aborting and failing each call with Spawn.ChildSignaled.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
ctl="$build/bin/quorvel-ctl"
conf="$build/dbus-1/session.conf"
demo="$src/examples/demo.xml"
for f in "$ctl" "$build/bin/quorvel" "$conf" "$demo"; do
  [ -e "$f" ] || { echo "missing $f"; exit 1; }
done
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed"; exit 1; }

work=$(mktemp -d)
bus_pid=""
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"

export QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
export QUORVEL_VARS="memory:"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# One private bus per case; the activated server inherits the bus's environment.
# Arguments: the case's name, then the environment changes for the bus (env syntax).
run_case() {
  local name=$1; shift
  : >"$work/address"
  env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$@" \
    dbus-daemon --config-file="$conf" --nofork --nopidfile --print-address=1 >"$work/address" 2>"$work/bus.err" &
  bus_pid=$!
  for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
  local address
  address=$(head -1 "$work/address")
  [ -n "$address" ] || { echo "the private bus did not start"; cat "$work/bus.err"; exit 1; }
  local out
  out=$(DBUS_SESSION_BUS_ADDRESS=$address "$ctl" open "$demo" start mode page 2 page visible stop mode 2>"$work/ctl.err")
  check "$name: every call answered" "True|1|2|True|0" "$(echo "$out" | paste -sd'|')"
  check "$name: no client error" "" "$(grep -v '^$' "$work/ctl.err")"
  # The server ends with its last object; its standard error is the bus's.
  for _ in $(seq 100); do pgrep -f "$build/bin/quorvel --automation" -P "$bus_pid" >/dev/null || break; sleep 0.1; done
  check "$name: said once that it runs unseen" 1 "$(grep -c 'no display available' "$work/bus.err")"
  check "$name: no abort" 0 "$(grep -ciE 'abort|ChildSignaled' "$work/bus.err")"
  kill "$bus_pid" 2>/dev/null; wait "$bus_pid" 2>/dev/null
  bus_pid=""
}

run_case "no display at all"
# xcb reports the failed connection itself before falling back; that line is Qt's.
run_case "a display that cannot be opened" DISPLAY=/nonexistent/quorvel-test:0

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
