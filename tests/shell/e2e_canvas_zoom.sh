#!/usr/bin/env bash
# The zoom of the design canvas with real X input on a desktop (Xvfb with
# openbox): Ctrl with the wheel over the page's top-left corner scales it to
# 200 % (three notches: 125, 150, 200); a label drawn with the mouse and Label_1
# dragged with it land on the same twips as the same gesture at 100 % would
# give, on the grid; Ctrl+- steps down to 50 %, Ctrl+0 comes back to 100 % and
# Ctrl++ goes up to 400 %. Zooming changes nothing in the saved panel.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step
# (with a control chosen at 50, 100, 200 and 400 %).
export QV_E2E_WM=1
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"
# Under the window manager the window's reported Y lies 20 pixels below the one
# the shared helpers count from (as in e2e_canvas_placing.sh).
tool_y=$((Y + 58))
sy() { echo $((Y + 105 + $1)); }

wheel() { # notches up (+) or down (-) with Ctrl, over the surface's pixel x y
  local button=4 n=$1
  [ "$n" -lt 0 ] && { button=5; n=$((-n)); }
  xdotool mousemove "$(sx "$2")" "$(sy "$3")"; settle
  xdotool keydown ctrl; for _ in $(seq "$n"); do xdotool click "$button"; sleep 0.15; done; xdotool keyup ctrl
  settle
}

# Three notches up over the corner: 200 %, the corner stays where it is.
wheel 3 0 0
shot zoom-200

# The label tool drawn at 200 % from surface pixels 160,256 to 320,352: twips
# 1200,1920 to 2400,2640, as 80,128 to 160,176 would give at 100 %.
xdotool mousemove "$(tool_x 0)" "$tool_y" click 1; settle
drag 160 256 320 352
shot drawn-200
saved drawn
check "the label drawn at 200 % has the twips of 100 %" \
  "Label_1:240,240,1800,360 Label_2:1200,1920,1200,720" "$(labels drawn)"

# Label_1 (240,240 1800x360: pixels 32..272, 32..80 at 200 %) chosen and dragged
# from its middle by 32,16 pixels: 240 and 120 twips, on the grid.
click 150 56
drag 150 56 182 72
shot moved-200
saved moved
check "Label_1 moved at 200 % by the twips of the pixels at that scale" \
  "Label_1:480,360,1800,360 Label_2:1200,1920,1200,720" "$(labels moved)"

# Down to 50 % (150, 125, 100, 75, 67, 50), Ctrl+0, then up to 400 %, Label_1
# chosen all along.
key ctrl+minus ctrl+minus ctrl+minus ctrl+minus ctrl+minus ctrl+minus
shot zoom-50
key ctrl+0
shot zoom-100
key ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus
shot zoom-400
# A nudge is one grid step at any scale.
key Right
saved nudged
check "a nudge at 400 % is one grid step" \
  "Label_1:600,360,1800,360 Label_2:1200,1920,1200,720" "$(labels nudged)"
key ctrl+0
saved back
check "zooming alone changed nothing saved" "$(labels nudged)" "$(labels back)"

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_canvas_zoom: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
