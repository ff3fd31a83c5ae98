#!/usr/bin/env bash
# test time limit: 180
# Alarms in the running demo panel with real X input: quorvel-alarms watches the
# demo's store with the example alarm map, Quorvel runs the demo panel in run
# mode, and the tank level is driven over its limit. The banner turns to the
# high priority's colour (blinking), a click on it opens the alarm window, a
# click selects the alarm and the Acknowledge button (its key, Alt+A)
# acknowledges it: the journal shows the acknowledgement with this user and
# station and its time, and the banner's box stays coloured without blinking.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
# shellcheck source=x_run_session.sh
source "$(dirname "$0")/x_run_session.sh" "$@"
alarms="$build/bin/quorvel-alarms"
[ -x "$alarms" ] || { echo "missing $alarms"; exit 1; }
map="$src/examples/plant-alarms.json"

# The panel runs first: its start pass writes the values its controls begin
# with. Then the watched elements get values in range and the server starts, so
# every alarm begins normal.
# One step of the simulator gives the demo's table and chart their data.
"$vars" simulate --steps 1 >/dev/null
start_quorvel "$src/examples/demo.xml" --run
check "the demo panel in run mode" "1" "$("$ctl" mode 2>/dev/null)"
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y, WIDTH, HEIGHT of the window
for v in "2 0 --real" "3 50 --real" "4 True --bool" "6 Running --text" "18 10 --real"; do
  # shellcheck disable=SC2086
  "$vars" set $v >/dev/null || { failed=$((failed + 1)); echo "FAIL: set $v"; }
done
"$vars" set 7 '["OK", "OK"]' --json >/dev/null || { failed=$((failed + 1)); echo "FAIL: set 7"; }
"$alarms" "$map" >"$work/alarms.log" 2>&1 &
server=$!
extra_pids+=("$server")
wait_until "the alarm server" 20 "$alarms" --status "$map" >/dev/null 2>&1 || { cat "$work/alarms.log"; exit 1; }
check "every alarm normal at the start" "" "$("$alarms" list 2>&1)"
shot running

# Nothing is wrong yet: no alarm colour in the window.
high=(240 128 0) # the high priority's colour
# The banner: the strip under the menu bar, above the toolbar and the panel
# (which may show alarm colours of its own). Where a window manager reports a
# window's top differs by its frame, so the strip reaches 30 pixels above it.
strip() { find_colour "${high[@]}" "$X" "$((Y - 30))" 600 110; }
sleep 1
if strip >/dev/null; then
  failed=$((failed + 1)); echo "FAIL: the banner shows an alarm before any"
else passed=$((passed + 1)); fi

# Over the limit (90, with an on-delay of 300 ms): the banner's high box lights up.
"$vars" set 3 97.5 --real >/dev/null
# Each look (a screenshot read pixel by pixel) can take a second or more on a
# loaded machine, about the blink's whole period (500 ms on, 500 ms off): looks
# begin at a random moment of the period, or a run of them could keep step with
# it and only ever see one half.
box=""
blink_phase() { sleep "0.$((RANDOM % 10))"; }
lit() { blink_phase; box=$(strip); }
wait_until "the banner to show the high alarm" 30 lit
shot banner
check "the server's list" "TANK_LEVEL_HIGH	active_unacked	2" \
  "$("$alarms" list 2>/dev/null | cut -f1-3)"

# Blinking: the box is seen without its colour too.
dark() { blink_phase; ! strip >/dev/null; }
wait_until "the unacknowledged alarm to blink" 30 dark && passed=$((passed + 1))

# A click on the banner opens the alarm window.
read -r bx by _ <<<"$box"
xdotool mousemove "$bx" "$by" click 1
alarm_win=""
opened() { alarm_win=$(window_named Alarms); [ -n "$alarm_win" ]; }
wait_until "the alarm window" 10 opened || { cat "$work/quorvel.log"; exit 1; }
settle
shot alarm-window
eval "$(xdotool getwindowgeometry --shell "$alarm_win")"
aw_x=$X aw_y=$Y aw_w=$WIDTH aw_h=$HEIGHT
# The row's priority cell has the high colour; a click there selects the alarm.
cell=""
row_lit() { cell=$(find_colour "${high[@]}" "$aw_x" "$aw_y" "$aw_w" "$aw_h"); }
wait_until "the alarm in the list" 10 row_lit
read -r cx cy _ <<<"$cell"
xdotool mousemove "$cx" "$cy" click 1
settle
before=$(date '+%Y-%m-%d %H:%M:%S')
xdotool key alt+a
acked() { "$alarms" list 2>/dev/null | grep -q "^TANK_LEVEL_HIGH	active_acked	"; }
wait_until "the acknowledgement to reach the server" 10 acked && passed=$((passed + 1))
after=$(date '+%Y-%m-%d %H:%M:%S')
shot acknowledged

# The journal: one acknowledgement, by this user from this station, at the time.
line=$("$alarms" history 20 2>/dev/null | awk -F'\t' '$3 == "TANK_LEVEL_HIGH" && $4 == "ack"')
check "one acknowledgement in the journal" "1" "$(printf '%s\n' "$line" | grep -c .)"
check "who and where" "$(id -un)@$(hostname)/quorvel" "$(printf '%s' "$line" | cut -f7)"
check "from unacknowledged to acknowledged" "active_unacked->active_acked" "$(printf '%s' "$line" | cut -f5)"
when=$(printf '%s' "$line" | cut -f2)
if [[ ! "$when" < "$before" && ! "$when" > "$after" ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: acknowledged at '$when', not between $before and $after"; fi

# Acknowledged and still active: with the alarm window closed (Escape), the
# banner's box keeps its colour, steadily.
xdotool windowfocus --sync "$alarm_win" 2>/dev/null; settle; xdotool key Escape
closed() { [ -z "$(window_named Alarms)" ]; }
wait_until "the alarm window to close" 10 closed && passed=$((passed + 1))
settle
shot closed
eval "$(xdotool getwindowgeometry --shell "$win")"
steady=0
for _ in 1 2 3 4 5 6; do
  strip >/dev/null && steady=$((steady + 1))
  sleep 0.2
done
check "the acknowledged alarm's box stays coloured" "6" "$steady"

end_cleanly "quorvel" "$app_pid"; app_pid=""
kill -TERM "$server"; wait_exit "the alarm server" 20 "$server"
check "the alarm server ends with status 0" 0 $?

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
  echo "alarm server log:"; tail -20 "$work/alarms.log"
fi
echo "e2e_alarm_banner: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
