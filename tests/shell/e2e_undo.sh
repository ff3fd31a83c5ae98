#!/usr/bin/env bash
# Undo in the real program with real X input: Quorvel runs on an X server of its
# own (Xvfb on a free display) and a private session bus. The panel is saved as
# it was opened; then the mouse draws a text box, drags it and deletes a button
# through the edit toolbar's Delete button, and Ctrl+Z three times takes all of
# it back: the panel is no longer modified and saves byte for byte as before.
# Ctrl+Y three times makes the edits again.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"

# The edit toolbar's Delete button: the only red of the toolbar row (its bin).
import -display "$DISPLAY" -window root "$work/toolbar.png" 2>/dev/null
read -r del_x del_y < <(convert "$work/toolbar.png" -crop "600x40+$X+$((Y + 20))" +repage -depth 8 txt:- |
  python3 -c '
import re, sys
pts = []
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
    if m:
        x, y, r, g, b = (int(v) for v in m.groups())
        if r > 180 and g < 90 and b < 90: pts.append((x, y))
if pts: print(sum(p[0] for p in pts) // len(pts), sum(p[1] for p in pts) // len(pts))')
[ -n "${del_x:-}" ] || { echo "the Delete button was not found on screen"; exit 1; }
del_x=$((X + del_x)) del_y=$((Y + 20 + del_y))

controls() { # name: the keys of the saved panel's controls
  python3 - "$work/$1-utf8.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(" ".join(sorted(c.findtext("m_strKey") or "?" for p in root.iter("clsPage")
                      for col in p.findall("Collection") for c in col)))
PY
}

# The panel as opened is the saved state.
saved before
check "not modified as saved" "False" "$("$ctl" modified 2>/dev/null)"
check "controls at the start" "Button_1 Label_1" "$(controls before)"

# 1. Draw a text box, 2. drag it, 3. choose the button and delete it with the
# toolbar's Delete button.
xdotool mousemove "$(tool_x 1)" "$tool_y" click 1; settle
drag 40 64 160 104
shot drawn
drag 100 84 148 116
shot moved
click 288 40
xdotool mousemove "$del_x" "$del_y" click 1; settle
shot deleted
check "modified after the edits" "True" "$("$ctl" modified 2>/dev/null)"

# Back to the panel as saved: three steps, three Ctrl+Z.
key ctrl+z
key ctrl+z
key ctrl+z
shot undone
check "not modified after undoing to the saved state" "False" "$("$ctl" modified 2>/dev/null)"
saved undone
if cmp -s "$work/before.xml" "$work/undone.xml"; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: the panel after three undos saves differently from the panel before"
  diff "$work/before-utf8.xml" "$work/undone-utf8.xml" | head -30
fi

# And forward again.
key ctrl+y
key ctrl+y
key ctrl+y
shot redone
check "modified after redoing" "True" "$("$ctl" modified 2>/dev/null)"
saved redone
check "controls after redoing" "Label_1 Text_1" "$(controls redone)"
text=$(python3 - "$work/redone-utf8.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
for c in ET.parse(sys.argv[1]).getroot().iter("clsCtrlText"):
    print("%s,%s %sx%s" % tuple(c.findtext(n) for n in ("Left", "Top", "Width", "Height")))
PY
)
check "the text box drawn and dragged" "1320,1440 1800x600" "$text"

# Ended with an unsaved change: no question holds the program and nothing is
# saved (the files on disk stay as they were, and no new one appears).
key ctrl+z
check "modified before the end" "True" "$("$ctl" modified 2>/dev/null)"
panels() { (cd "$work" && ls -l --time-style=+%s.%N -- *.xml); }
panels_before=$(panels)
end_cleanly "quorvel with an unsaved change" "$app_pid"; app_pid=""
check "nothing saved at the end" "$panels_before" "$(panels)"

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_undo: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
