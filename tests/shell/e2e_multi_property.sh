#!/usr/bin/env bash
# The property grid on two controls at once, with real X input on a desktop
# (Xvfb with openbox): a band dragged over the empty canvas chooses two of three
# labels; Ctrl+F reaches the grid's filter box, "left" narrows the rows to Left,
# Down leads to it and the typed 2400 with Enter goes to both labels (the third
# keeps its place); the same through the filter for ForeColor with a typed
# colour. The saved panel holds both values exactly on both labels; each
# Ctrl+Z takes one of the two edits back from both.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
export QV_E2E_WM=1
QV_E2E_PANEL="$(cd "$(dirname "$0")" && pwd)/data/three_labels.xml"
export QV_E2E_PANEL
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"

values() { # name property: "KEY:VALUE" of every label of the saved panel, by key ("-" when none is stored)
  python3 - "$work/$1-utf8.xml" "$2" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(" ".join(sorted("%s:%s" % (c.findtext("m_strKey"), c.findtext(sys.argv[2]) or "-")
                      for c in root.iter("clsCtrlLabel"))))
PY
}

saved opened
check "places as opened" "Label_1:480 Label_2:1200 Label_3:720" "$(values opened Left)"
check "colours as opened (the system's window text)" "Label_1:-2147483630 Label_2:-2147483630 Label_3:-2147483630" "$(values opened ForeColor)"

# The band: from the empty canvas above and left of Label_1 (32,16 px) to the
# middle of Label_2 (80..176, 64..88 px), short of Label_3 (from 112 px down).
drag 8 6 190 80
shot band
key ctrl+f
xdotool type --delay 60 "left"; settle
shot filter-left
key Down
xdotool type --delay 60 "2400"; settle
key Return
shot left-typed
saved left
check "both chosen labels moved, the third not" "Label_1:2400 Label_2:2400 Label_3:720" "$(values left Left)"

key ctrl+f
xdotool type --delay 60 "forec"; settle
key Down
xdotool type --delay 60 "&HFF"; settle
key Return
shot forecolor-typed
saved colour
check "both chosen labels red" "Label_1:255 Label_2:255 Label_3:-2147483630" "$(values colour ForeColor)"
check "their places kept" "Label_1:2400 Label_2:2400 Label_3:720" "$(values colour Left)"

key ctrl+z
shot undo-colour
saved undo1
check "one Ctrl+Z: the colour of both back" "Label_1:-2147483630 Label_2:-2147483630 Label_3:-2147483630" "$(values undo1 ForeColor)"
check "the places stay" "Label_1:2400 Label_2:2400 Label_3:720" "$(values undo1 Left)"
key ctrl+z
saved undo2
check "another: the places of both back" "Label_1:480 Label_2:1200 Label_3:720" "$(values undo2 Left)"

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_multi_property: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
