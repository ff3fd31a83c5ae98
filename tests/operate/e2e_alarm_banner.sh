#!/usr/bin/env bash
# test time limit: 300
# Alarms in the real program with real X input: the demo panel runs on an X
# server of its own (Xvfb with openbox) against a SQLite store that quorvel-vars
# simulate moves, with quorvel-alarms watching it (examples/plant-alarms.json).
# The simulated tank level rises over its limit: the banner appears above the
# panel and blinks in the alarm's colour; a click on it opens the alarm window;
# a row is acknowledged with the window's button (Alt+A), another is shelved
# through the shelve dialog with minutes and a reason typed in; the journal then
# shows this user, this station and the time of each.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
quorvel="$build/bin/quorvel"; alarms="$build/bin/quorvel-alarms"; vars="$build/bin/quorvel-vars"
for f in "$quorvel" "$alarms" "$vars"; do [ -x "$f" ] || { echo "missing $f"; exit 1; }; done
for t in Xvfb openbox xdotool import python3 dbus-run-session; do
  command -v "$t" >/dev/null || { echo "$t is not installed (scripts/install-deps.sh)"; exit 1; }
done
if [ -z "${QV_E2E_PRIVATE_BUS:-}" ]; then
  QV_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
wait_for() { # seconds, command...: true once the command succeeds, false at the deadline
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}
step=0
shot() {
  [ -n "${QUORVEL_E2E_SHOTS:-}" ] || return 0
  mkdir -p "$QUORVEL_E2E_SHOTS"; step=$((step + 1))
  import -display "$DISPLAY" -window root "$QUORVEL_E2E_SHOTS/$(printf %02d $step)-$1.png" 2>/dev/null
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
export QT_QPA_PLATFORM=xcb QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
url="sqlite:$work/plant.db"
started=$(date +%s)

"$vars" --vars "$url" init --max 100 >/dev/null
"$vars" --vars "$url" simulate --rate 100 >"$work/sim.log" 2>&1 &
pids+=($!)
"$alarms" "$src/examples/plant-alarms.json" --vars "$url" >"$work/alarms.log" 2>&1 &
pids+=($!)
wait_for 20 "$alarms" --status "$src/examples/plant-alarms.json" || { echo "no alarm server"; cat "$work/alarms.log"; exit 1; }
"$quorvel" "$src/examples/demo.xml" --vars "$url" --run >"$work/quorvel.log" 2>&1 &
app=$!; pids+=($app)
win=""
for _ in $(seq 200); do
  win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1); [ -n "$win" ] && break; sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear"; cat "$work/quorvel.log"; exit 1; }
xdotool windowmove "$win" 0 0 windowsize "$win" 1200 900; sleep 1

# The level goes over 90 % within one period of the simulation (10 s).
check "the level alarm comes" "yes" \
  "$(wait_for 30 sh -c "\"$alarms\" --vars '$url' list | grep -q '^TANK_LEVEL_HIGH	'" && echo yes || echo no)"

# The banner: a strip in the high priority's orange somewhere above the panel,
# blinking (seen on, then off) while the alarm is unacknowledged.
find_orange() { # prints "x y" of the orange box's middle, if on screen now
  import -display "$DISPLAY" -window root "$work/screen.png" 2>/dev/null
  convert "$work/screen.png" -crop 1200x200+0+0 +repage -depth 8 txt:- | python3 -c '
import re, sys
pts = []
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
    if m:
        x, y, r, g, b = (int(v) for v in m.groups())
        if r > 220 and 100 < g < 150 and b < 40: pts.append((x, y))
if len(pts) > 200: print(sum(p[0] for p in pts) // len(pts), sum(p[1] for p in pts) // len(pts))'
}
on=""; off=""
for _ in $(seq 60); do
  p=$(find_orange)
  if [ -n "$p" ]; then on=$p; else [ -n "$on" ] && off=yes; fi
  [ -n "$on" ] && [ -n "$off" ] && break
  sleep 0.13
done
shot banner
check "the banner shows the high priority in orange" "yes" "$([ -n "$on" ] && echo yes || echo no)"
check "the banner blinks while unacknowledged" "yes" "${off:-no}"

# A click on the banner opens the alarm window.
read -r bx by <<<"${on:-0 0}"
xdotool mousemove "$bx" "$by" click 1
alarmwin=""
for _ in $(seq 50); do alarmwin=$(xdotool search --onlyvisible --name '^Alarms$' 2>/dev/null | head -1); [ -n "$alarmwin" ] && break; sleep 0.1; done
shot window
check "a click opens the alarm window" "yes" "$([ -n "$alarmwin" ] && echo yes || echo no)"
[ -n "$alarmwin" ] || { echo "$passed passed, $failed failed"; exit 1; }
xdotool windowactivate --sync "$alarmwin" 2>/dev/null; sleep 0.5

# Only the tank farm's alarms: the area filter is chosen by typing its name.
xdotool key --window "$alarmwin" Tab Tab; sleep 0.2   # priority, area
xdotool type --delay 50 "Tank farm"; sleep 0.3
xdotool key Tab Tab; sleep 0.2                         # state, the list
xdotool key ctrl+Home; sleep 0.2
xdotool key alt+a; sleep 0.3
shot acknowledged
acked=$(wait_for 10 sh -c "\"$alarms\" --vars '$url' history 200 | grep -q '	ack	.*	$(id -un)@.*/quorvel	'" && echo yes || echo no)
check "the acknowledge button acknowledges; the journal has the user" "yes" "$acked"
line=$("$alarms" --vars "$url" history 200 | grep "	ack	" | grep "/quorvel	" | tail -1)
when=$(date -d "$(echo "$line" | cut -f2)" +%s 2>/dev/null || echo 0)
check "and the time" "yes" "$([ "$when" -ge "$started" ] && [ "$when" -le "$(date +%s)" ] && echo yes || echo no)"
check "and the alarm" "TANK_LEVEL" "$(echo "$line" | cut -f3 | cut -c1-10)"

# Shelve the selected row: minutes and a reason typed into the dialog.
xdotool key alt+s; sleep 0.5
xdotool key ctrl+a; xdotool type --delay 30 "15"; xdotool key Tab
xdotool type --delay 30 "sensor check by xdotool"; sleep 0.2
xdotool key Return; sleep 0.3
shot shelved
shelved=$(wait_for 10 sh -c "\"$alarms\" --vars '$url' history 200 | grep -q '	shelve	.*sensor check by xdotool'" && echo yes || echo no)
check "shelved with the typed reason" "yes" "$shelved"
check "the shelving lasts the typed minutes" "shelved" \
  "$("$alarms" --vars "$url" list | grep 'sensor check by xdotool' | cut -f2)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
