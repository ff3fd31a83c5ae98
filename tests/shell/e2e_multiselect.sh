#!/usr/bin/env bash
# Several controls at once, with real X input on a desktop (Xvfb with openbox):
# a band dragged over the empty canvas chooses three labels (the one nearest
# the band's start the primary), Alt+O and Enter run Format > Align Left, and
# the saved panel has every left edge on the primary's with the tops as they
# were; one Ctrl+Z takes the whole alignment back. Ctrl+A and Delete remove all
# three as one step, and one Ctrl+Z brings them back. The window title carries
# the file name and the mark of unsaved changes throughout.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
export QV_E2E_WM=1
QV_E2E_PANEL="$(cd "$(dirname "$0")" && pwd)/data/three_labels.xml"
export QV_E2E_PANEL
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"

places() { # name: "KEY:LEFT,TOP" of every label of the saved panel, by key
  python3 - "$work/$1-utf8.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(" ".join(sorted("%s:%s,%s" % (c.findtext("m_strKey"), c.findtext("Left"), c.findtext("Top"))
                      for c in root.iter("clsCtrlLabel"))))
PY
}
title() { xdotool getwindowname "$win" 2>/dev/null; }

check "title as opened" "small.xml - Operation Panel [Design] - 480x360" "$(title)"
saved opened
check "labels as opened" "Label_1:480,240 Label_2:1200,960 Label_3:720,1680" "$(places opened)"

# The band: from the empty canvas above and left of Label_1 (32,16 px) to below
# the right end of Label_3 (48..184, 112..136 px).
drag 8 6 200 150
shot band
xdotool key alt+o; settle
shot format-menu
xdotool key Return; settle
shot aligned
# The automation save of the panel as opened named the window after that file.
wait_until "the title's mark after the alignment" 10 eval '[ "$(title)" == "opened.xml* - Operation Panel [Design] - 480x360" ]'
saved aligned
check "title after saving" "aligned.xml - Operation Panel [Design] - 480x360" "$(title)"
check "every left edge on the primary's, tops kept" "Label_1:480,240 Label_2:480,960 Label_3:480,1680" \
  "$(places aligned)"

key ctrl+z
shot undone
# Away from the state saved last: the mark is back.
wait_until "the title's mark after the undo" 10 eval '[ "$(title)" == "aligned.xml* - Operation Panel [Design] - 480x360" ]'
check "modified after the undo" "True" "$("$ctl" modified 2>/dev/null)"
saved undone
check "one undo takes the whole alignment back" "Label_1:480,240 Label_2:1200,960 Label_3:720,1680" \
  "$(places undone)"

# Everything chosen by the keyboard and deleted in one step.
click 400 300
key ctrl+a
shot all
key Delete
shot deleted
saved deleted
check "Ctrl+A and Delete remove every label" "" "$(places deleted)"
key ctrl+z
saved restored
check "one undo brings all three back" "Label_1:480,240 Label_2:1200,960 Label_3:720,1680" "$(places restored)"

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_multiselect: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
