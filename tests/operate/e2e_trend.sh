#!/usr/bin/env bash
# test time limit: 180
# The trend window from the running demo panel with real X input: the
# historian records what the simulator moves, Quorvel runs the demo panel, a
# right-click on the sine's value label and "Trend" (chosen with Enter) open
# the trend window with that variable, whose line (the first series' colour)
# is drawn in the plot; the mouse wheel over the newest data zooms in, so the
# line takes more of the plot. Then the keyboard alone: Alt+T opens the Trend
# menu, Enter its entry, the picker takes the first variable with Space and
# Enter, and a second trend window shows it.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
# shellcheck source=x_run_session.sh
source "$(dirname "$0")/x_run_session.sh" "$@"
historian="$build/bin/quorvel-historian"
[ -x "$historian" ] || { echo "missing $historian"; exit 1; }
demo="$src/examples/demo.xml"
export QUORVEL_HISTORY="sqlite:$work/history.db"

"$vars" simulate --steps 1 >/dev/null
"$vars" simulate --rate 50 >/dev/null 2>&1 &
extra_pids+=($!)
"$historian" --panel "$demo" >"$work/historian.log" 2>&1 &
extra_pids+=($!)
recorded() { # element: samples of it in the history
  "$historian" --export "$1" --from 0 --to 9999999999999 2>/dev/null | grep -c ",$1,"
}
enough() { [ "$(recorded 2)" -ge 40 ]; }
wait_until "the historian to record the sine" 30 enough || { cat "$work/historian.log"; exit 1; }

start_quorvel "$demo" --run
"$ctl" page 1 >/dev/null
check "the demo panel in run mode on its first page" "1 1" "$("$ctl" mode page 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
eval "$(xdotool getwindowgeometry --shell "$win")"
settle
shot running

# The page's surface on screen, from its header: the title and the line under
# it share a colour (0,64,128); both start 24 px from the left and the line's
# bottom is at 57 px (the page area may cut off the right end).
line=""
# The band of the window that holds the header and nothing else of that colour
# (the gauge's needle below is close to it).
header() { line=$(find_colour 0 64 128 "$X" "$Y" 500 165); }
wait_until "the demo's header line" 10 header || exit 1
read -r _ _ lx _ _ ly <<<"$line"
ox=$((lx - 24)) oy=$((ly - 57))
# Label_5, the sine's value (element 2): 192,128 px, 136 x 28.
xdotool mousemove $((ox + 260)) $((oy + 142)) click 3
settle
shot menu
xdotool key Return
trend=""
trend_open() { trend=$(window_named "Trend — .*"); [ -n "$trend" ]; }
wait_until "the trend window" 10 trend_open || { cat "$work/quorvel.log"; exit 1; }
check "the trend window's title names the control and element" "Trend — Label_5.Caption (#2)" \
  "$(xdotool getwindowname "$trend")"
settle
shot trend

spread() { # how wide the first series' line is in the plot (its colour, 31,119,180)
  eval "$(xdotool getwindowgeometry --shell "$trend")"
  local found
  # The plot without its axis labels (left) and legend (top), which share the colour.
  found=$(find_colour 31 119 180 $((X + 110)) $((Y + 110)) $((WIDTH - 130)) $((HEIGHT - 190)) 3) || { echo 0; return; }
  read -r _ _ l _ r _ <<<"$found"
  echo $((r - l + 1))
}
before=$(spread)
if [ "${before:-0}" -gt 0 ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: no line of the sine in the plot"; fi

# The wheel near the plot's right edge (where the newest samples are) zooms in
# there: the samples of the last seconds spread over more of the plot.
eval "$(xdotool getwindowgeometry --shell "$trend")"
xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT / 2))
for _ in $(seq 14); do xdotool click 4; sleep 0.05; done
settle
shot zoomed
after=$(spread)
if [ "${after:-0}" -ge $((before * 4)) ] && [ "${after:-0}" -ge 20 ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: zooming in did not spread the line ($before -> $after pixels wide)"; fi

# The keyboard alone: the menu, the picker, the second trend.
xdotool windowactivate --sync "$win" 2>/dev/null; settle
xdotool key alt+t; settle
xdotool key Return
picker=""
picker_open() { picker=$(window_named "Trend variables"); [ -n "$picker" ]; }
wait_until "the trend variable picker" 10 picker_open || { cat "$work/quorvel.log"; exit 1; }
settle
shot picker
xdotool key space; settle
xdotool key Return
trends() { # the trend windows open, one title a line
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" --name "^Trend — " 2>/dev/null); do
    [ "$w" != "$win" ] && xdotool getwindowname "$w"
  done | sort
}
two() { [ "$(trends | wc -l)" -ge 2 ]; }
wait_until "a second trend window" 10 two && passed=$((passed + 1))
shot second
check "the second trend shows the picker's first variable: the counter" \
  "Trend — Label_3.Caption (#1)
Trend — Label_5.Caption (#2)" "$(trends)"

end_cleanly "quorvel" "$app_pid"; app_pid=""
if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
  echo "historian log:"; tail -20 "$work/historian.log"
fi
echo "e2e_trend: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
