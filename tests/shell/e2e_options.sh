#!/usr/bin/env bash
# The options dialog with real X input: the designer runs on an X server of its
# own (Xvfb picks a free display), a click on the edit toolbar's option button
# opens the dialog, the keyboard ticks "Show grid" and types 240 twips into both
# grid steps, Enter presses OK. The panel saved over a private session bus
# (quorvel-ctl save) carries the grid, and the canvas on screen shows a grid line
# every 240 twips where there was none before.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
quorvel="$build/bin/quorvel"
ctl="$build/bin/quorvel-ctl"
conf="$build/dbus-1/session.conf"
for f in "$quorvel" "$ctl" "$conf"; do [ -e "$f" ] || { echo "missing $f"; exit 1; }; done
for t in Xvfb xdotool import convert dbus-daemon python3; do
  command -v "$t" >/dev/null || { echo "$t is not installed (scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" bus_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
fatal() { echo "FAIL: $*"; [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log"; exit 1; }

# An X server on a display nobody else uses: it tells its number itself. Other
# servers come and go on this machine at the same time; one that cannot be
# reached once it has told its number is replaced by another. -noreset: the
# probe below is the server's only client, and a server resetting after it left
# refused the designer's connection on a busy machine.
start_x() {
  local display=""
  exec 3<> <(:)
  Xvfb -displayfd 3 -noreset -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 20 -u 3 display
  exec 3<&-
  [ -n "$display" ] || return 1
  export DISPLAY=":$display"
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
for attempt in 1 2 3; do
  start_x && break
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  [ "$attempt" -eq 3 ] && fatal "no X server could be reached: $(cat "$work/xvfb.log")"
done

export QUORVEL_LANG=en LC_ALL=C.UTF-8 QUORVEL_VARS="memory:e2e-options"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

dbus-daemon --config-file="$conf" --nofork --nopidfile --print-address=1 >"$work/address" 2>"$work/bus.err" &
bus_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fatal "the private bus did not start: $(cat "$work/bus.err")"
export DBUS_SESSION_BUS_ADDRESS
unset DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE

"$quorvel" >"$work/app.log" 2>&1 &
app_pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fatal "the main window did not appear on $DISPLAY"
# Ready for clients once it answers on the bus.
for _ in $(seq 100); do "$ctl" --timeout 2000 mode >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5

shot() { import -display "$DISPLAY" -window root "$1" 2>/dev/null || fatal "no screenshot"; }

# The pixels of one area as "x y r g b" lines.
pixels() { # png, geometry
  convert "$1" -crop "$2" +repage -depth 8 txt:- | python3 -c '
import re, sys
ox, oy = (int(v) for v in sys.argv[1].split("+")[1:3])
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
    if m:
        x, y, r, g, b = (int(v) for v in m.groups())
        print(x + ox, y + oy, r, g, b)' "$2"
}

# The option button: the toolbar's pictures have a fixed size, so its column is
# fixed; its row follows the menu bar. The blue of its picture marks it.
shot "$work/before.png"
read -r bx by < <(pixels "$work/before.png" 40x160+344+0 | python3 -c '
import sys
pts = [(int(x), int(y)) for x, y, r, g, b in (l.split() for l in sys.stdin)
       if abs(int(r) - 0x2f) < 40 and abs(int(g) - 0x7b) < 40 and abs(int(b) - 0xe5) < 40]
if pts:
    print(sum(p[0] for p in pts) // len(pts), sum(p[1] for p in pts) // len(pts))')
[ -n "${bx:-}" ] || fatal "the option button was not found on screen"

# The canvas: the first row below the toolbars in which the grid would show, a
# stretch of it well inside the surface.
row=$((by + 200))
grid_columns() { # png: x positions in the row whose colour differs from the row's own
  pixels "$1" "560x1+40+$row" | python3 -c '
import sys, collections
px = [l.split() for l in sys.stdin]
common = collections.Counter(tuple(p[2:]) for p in px).most_common(1)[0][0]
print(" ".join(p[0] for p in px if tuple(p[2:]) != common))'
}
check "no grid before" "" "$(grid_columns "$work/before.png")"

xdotool mousemove "$bx" "$by" click 1
dlg=""
for _ in $(seq 50); do
  dlg=$(xdotool search --onlyvisible --name '^Option$' 2>/dev/null | head -1)
  [ -n "$dlg" ] && break
  sleep 0.1
done
[ -n "$dlg" ] || fatal "the options dialog did not open"
sleep 0.3
shot "$work/dialog.png"
# Focus starts on "Show grid": tick it, then the two grid steps, then OK by Enter.
xdotool key --delay 60 space Tab ctrl+a
xdotool type --delay 60 240
xdotool key --delay 60 Tab ctrl+a
xdotool type --delay 60 240
xdotool key --delay 60 Tab
sleep 0.2
xdotool key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Option$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Option$' >/dev/null 2>&1 && fatal "the options dialog did not close on Enter"
sleep 0.5

check "modified after OK" "True" "$("$ctl" modified)"
check "saved" "True" "$("$ctl" save "$work/panel.xml")"
xml=$(iconv -f SHIFT_JIS -t UTF-8 "$work/panel.xml" 2>/dev/null || cat "$work/panel.xml")
check "grid shown in the file" "<m_bShowGrid>True</m_bShowGrid>" "$(grep -o '<m_bShowGrid>[^<]*</m_bShowGrid>' <<<"$xml")"
check "grid width in the file" "<m_lFormGridWidth>240</m_lFormGridWidth>" \
  "$(grep -o '<m_lFormGridWidth>[^<]*</m_lFormGridWidth>' <<<"$xml")"
check "grid height in the file" "<m_lFormGridHeight>240</m_lFormGridHeight>" \
  "$(grep -o '<m_lFormGridHeight>[^<]*</m_lFormGridHeight>' <<<"$xml")"

# 240 twips are 16 pixels: grid lines 16 pixels apart across the row.
shot "$work/after.png"
cols=$(grid_columns "$work/after.png")
steps=$(python3 -c '
import sys
xs = [int(v) for v in sys.argv[1].split()]
print(sorted(set(b - a for a, b in zip(xs, xs[1:]))))' "$cols")
check "grid lines every 16 pixels" "[16]" "$steps"
n=$(wc -w <<<"$cols")
[ "$n" -ge 30 ] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: only $n grid lines in the row"; }

end_cleanly "quorvel" "$app_pid"; app_pid=""

if [ "$failed" -gt 0 ] || [ -n "${E2E_KEEP_SHOTS:-}" ]; then
  mkdir -p "$build/e2e-options" && cp "$work"/*.png "$build/e2e-options/" 2>/dev/null
  echo "screenshots in $build/e2e-options"
fi
echo "e2e_options: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
