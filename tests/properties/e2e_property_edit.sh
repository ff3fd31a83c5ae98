#!/usr/bin/env bash
# Property editing as a user does it, on a real X server with real input: the
# designer opens a one-label panel, the label is selected with a click on the
# canvas, its Caption is changed through the binding dialog opened from the grid,
# its BackColor gets an output binding to variable 12 (ticked, chosen and typed in
# the dialog), the panel is saved with Ctrl+S, and the saved file is checked.
#
# Places on screen are found in screenshots: the label by its magenta back colour,
# the grid by the shade of its name column, so the test follows the layout.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}

# Everything runs on a private session bus of its own.
if [ -z "${QUORVEL_E2E_BUS:-}" ]; then
  export QUORVEL_E2E_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

app="$build/bin/quorvel"
fixture="$src/tests/properties/data/one-label.xml"
for f in "$app" "$fixture"; do [ -e "$f" ] || { echo "missing $f"; exit 1; }; done
for t in Xvfb xdotool import convert; do
  command -v "$t" >/dev/null || { echo "$t is not installed"; exit 1; }
done

work=$(mktemp -d)
shots="$build/e2e_property_edit"
rm -rf "$shots" && mkdir -p "$shots"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
die() { echo "FAIL: $*"; echo "screenshots in $shots"; exit 1; }

# A display nobody else uses: Xvfb picks it and tells us.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; die "Xvfb did not start"; }
export DISPLAY=":$(head -1 "$work/display")"

export QT_QPA_PLATFORM=xcb QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
export QUORVEL_VARS="memory:e2e"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$fixture" "$work/panel.xml"

"$app" "$work/panel.xml" >"$work/app.log" 2>&1 &
app_pid=$!
xdotool search --sync --onlyvisible --pid "$app_pid" >/dev/null 2>&1 &
sync_pid=$!
for _ in $(seq 150); do kill -0 "$sync_pid" 2>/dev/null || break; sleep 0.1; done
kill "$sync_pid" 2>/dev/null
sleep 1.5

n=0
last=""
shot() { n=$((n + 1)); last="$shots/$n-$1.png"; import -window root "$last"; }
# Bounding box "w h x y" of the pixels of one colour in a screenshot.
box() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -trim -format "%w %h %X %Y" info: 2>/dev/null; }
# The patches of one colour larger than 500 pixels, "w h x y" each, top to bottom.
patches() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" \
    -define connected-components:verbose=true -connected-components 4 null: 2>/dev/null |
    awk '$NF == "srgb(255,255,255)" && $4 > 500 { split($2, g, /[x+]/); print g[1], g[2], g[3], g[4] }' |
    sort -n -k4
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.6; }

# 1. Select the label with a click on the canvas.
shot start
read -r lw lh lx ly <<<"$(box "$last" "rgb(255,0,255)")"
[ -n "${lw:-}" ] && [ "$lw" -gt 20 ] && [ "$lw" -lt 700 ] || die "the magenta label is not on the screen"
click $((lx + lw / 2)) $((ly + lh / 2))

# 2. The grid shows the label's fifteen rows; each name cell is a shaded patch.
shot selected
mapfile -t rows < <(patches "$last" "rgb(243,244,246)")
check "rows in the grid" 15 "${#rows[@]}"
[ "${#rows[@]}" -eq 15 ] || die "the property grid does not show the label's rows"
read -r gw gh gx gy <<<"${rows[0]}"
valuex=$((gx + gw + 40))
row_y() { local w h x y; read -r w h x y <<<"${rows[$1]}"; echo $((y + h / 2)); }

# 3. Caption (row 2): first click selects, second opens the binding dialog.
click "$valuex" "$(row_y 2)"
click "$valuex" "$(row_y 2)"
shot caption-dialog
xdotool key ctrl+a
xdotool type --delay 40 "Pump A"
xdotool key Return
sleep 0.8

# 4. BackColor (row 7): tick Vars, choose Output, variable 12, OK.
click "$valuex" "$(row_y 7)"
click "$valuex" "$(row_y 7)"
xdotool key Tab Tab
sleep 0.2
xdotool key space
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool key Right
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool type --delay 40 "12"
sleep 0.3
shot backcolor-dialog
xdotool key Return
sleep 0.8
shot edited

# 5. Save through the File menu (its title is the menu bar's first, at the
# window's top left) and read what was written.
before=$(stat -c %Y "$work/panel.xml")
read -r wx wy < <(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --pid "$app_pid" | head -1)" |
  awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x, y }')
click $((wx + 18)) $((wy + 8))
shot file-menu
xdotool key s
for _ in $(seq 50); do [ "$(stat -c %Y "$work/panel.xml")" != "$before" ] && break; sleep 0.2; done
sleep 0.5
shot saved
saved=$(iconv -f SHIFT_JIS -t UTF-8 "$work/panel.xml" | tr -d '\r')

check "caption saved" '<Caption VT="8">Pump A</Caption>' "$(grep -o '<Caption VT="8">[^<]*</Caption>' <<<"$saved")"
# A saved colour's value part is written as a decimal number (&HFF00FF is 16711935).
check "back colour binding saved" '<BackColor VT="8">16711935;#-12</BackColor>' \
  "$(grep -o '<BackColor VT="8">[^<]*</BackColor>' <<<"$saved" | head -1)"
check "the page kept its own back colour" '<BackColor VT="8">-2147483633</BackColor>' \
  "$(grep -o '<BackColor VT="8">[^<]*</BackColor>' <<<"$saved" | sed -n 2p)"
check "one label still" "1" "$(grep -c '<clsCtrlLabel ' <<<"$saved")"
check "the program still runs" "yes" "$(kill -0 "$app_pid" 2>/dev/null && echo yes || echo no)"

end_cleanly "quorvel" "$app_pid"; app_pid=""

echo "passed $passed, failed $failed"
[ "$failed" -eq 0 ] || { echo "screenshots in $shots"; exit 1; }
