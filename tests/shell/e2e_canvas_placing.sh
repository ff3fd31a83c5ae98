#!/usr/bin/env bash
# Placing and choosing controls with real X input on a desktop (Xvfb with
# openbox): a label dragged from the toolbox and dropped on the canvas lands with
# its top-left on the grid under the drop point, one step that Ctrl+Z takes back
# and Ctrl+Y makes again; Tab chooses the back-most control from the keyboard and
# the Right key moves it by one grid step; the dropped label moved by the mouse
# lands on the grid, and dragged near Label_1's middle a guide pulls it there.
# The saved panel holds the twips exactly.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
export QV_E2E_WM=1
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"
# Under the window manager the window's reported Y lies 20 pixels below the one
# the shared helpers count from (measured on the screenshots: the toolbox row
# and the surface's top edge); exact twips need the exact pixel.
tool_y=$((Y + 58))
sy() { echo $((Y + 105 + $1)); }

tooldrag() { # kind x y: from the kind's toolbox button to surface pixels, held on the way
  xdotool mousemove "$(tool_x "$1")" "$tool_y" mousedown 1; settle
  xdotool mousemove "$(($(tool_x "$1") + 6))" "$((tool_y + 12))"; settle
  xdotool mousemove "$(sx "$2")" "$(sy $(($3 - 30)))"; settle
  xdotool mousemove "$(sx "$2")" "$(sy "$3")"; settle
  shot "${4:-dragging}"
  xdotool mouseup 1; settle
}

# The label tool dropped at surface pixels 101,150 (twips 1515,2250): on the grid
# of 120 twips its top-left is 1560,2280; a new label has 500 x 300 twips.
tooldrag 0 101 150 dragging-label
shot dropped
saved dropped
check "the dropped label on the grid" "Label_1:240,240,1800,360 Label_2:1560,2280,500,300" "$(labels dropped)"
key ctrl+z
saved undone
check "one undo takes the drop back" "Label_1:240,240,1800,360" "$(labels undone)"
key ctrl+y
saved redone
check "redo drops it again" "Label_1:240,240,1800,360 Label_2:1560,2280,500,300" "$(labels redone)"

# The keyboard: Escape leaves the dropped label, Tab chooses the back-most
# control (Label_1) and Right moves it one grid step.
key Escape
key Tab
shot tab-chosen
key Right
saved nudged
check "Tab chose Label_1, Right moved it" "Label_1:360,240,1800,360 Label_2:1560,2280,500,300" "$(labels nudged)"

# The dropped label (pixels 104..137, 152..172) moved by the mouse 40 px right and
# 24 down: twips +600,+360, on the grid.
drag 120 162 160 186
shot moved
saved moved
check "the moved label on the grid" "Label_1:360,240,1800,360 Label_2:2160,2640,500,300" "$(labels moved)"

# The dropped label dragged 75 px left, held: its middle comes 25 twips from
# Label_1's (1260) and a guide pulls it there (left 1010, off the grid, which
# would give 960); the line shows while the button is held and the top snaps to
# the grid.
xdotool mousemove "$(sx 160)" "$(sy 186)" mousedown 1; settle
xdotool mousemove "$(sx 120)" "$(sy 186)"; settle
xdotool mousemove "$(sx 85)" "$(sy 186)"; settle
shot guide-held
xdotool mouseup 1; settle
saved guided
check "the guide pulled the middles together" "Label_1:360,240,1800,360 Label_2:1010,2640,500,300" \
  "$(labels guided)"

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_canvas_placing: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
