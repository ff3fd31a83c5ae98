#!/usr/bin/env bash
# Editing a panel in the real program with real X input: Quorvel runs on an X
# server of its own (Xvfb on a free display) and a private session bus; xdotool
# chooses a toolbox kind, draws a text box, drags it, sizes it by a handle, nudges
# it with the arrow keys, copies and pastes a label with Ctrl+C/Ctrl+V and deletes
# a button with the Delete key. quorvel-ctl saves the panel; the saved file must
# hold exactly those edits, pass `quorvel-panel check`, and reopen unchanged.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"

# 1. Draw a text box from 40,64 to 160,104 pixels: 600,960 twips, 1800 x 600.
xdotool mousemove "$(tool_x 1)" "$tool_y" click 1; settle
drag 40 64 160 104
shot drawn
# 2. It is current: drag it by 48,32 pixels (six and four grid steps).
drag 100 84 148 116
shot moved
# 3. Size it by its bottom-right handle (2.5 pixels outside the corner at
#    208,136): the band ends at 251,153, 163 x 57 pixels, snapped to 2400 x 840.
drag 211 139 251 153
shot sized
# 4. Two steps right, one grid step taller.
key Right Right shift+Down
shot nudged
# 5. Copy the label and paste it: two grid steps down and right of it, a new
#    key, selected (the arrow key moves the paste one step right).
click 30 20
key ctrl+c ctrl+v
shot pasted
key Right
# 6. Select the button and delete it.
click 288 40
key Delete
shot deleted

check "the panel is modified" "True" "$("$ctl" modified 2>/dev/null)"
check "save" "True" "$("$ctl" save "$work/out.xml" 2>/dev/null)"
"$panel" check "$work/out.xml" >"$work/check.txt" 2>&1
check "quorvel-panel check" "0" "$?"
"$panel" convert "$work/out.xml" "$work/out-utf8.xml" --encoding utf-8 >/dev/null 2>&1

controls=$(python3 - "$work/out-utf8.xml" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
rows = []
for page in root.iter("clsPage"):
    for col in page.findall("Collection"):
        for c in col:
            g = lambda n: (c.findtext(n) or "")
            rows.append("%s %s,%s %sx%s %s" % (g("m_strKey"), g("Left"), g("Top"), g("Width"), g("Height"),
                                               g("Caption") or "-"))
print("\n".join(sorted(rows)))
EOF
)
text_line=$(grep '^Text_1 ' <<<"$controls" | sed 's/ [^ ]*$//')
check "drawn, dragged, sized and nudged text box" "Text_1 1560,1440 2400x960" "$text_line"
check "label kept" "Label_1 240,240 1800x360 Tank level" "$(grep '^Label_1 ' <<<"$controls")"
check "pasted label" "Label_2 600,480 1800x360 Tank level" "$(grep '^Label_2 ' <<<"$controls")"
check "button deleted" "" "$(grep '^Button_' <<<"$controls")"
check "nothing else" "3" "$(wc -l <<<"$controls" | tr -d ' ')"

# The saved file reopens as it was.
check "reopen" "True" "$("$ctl" open "$work/out.xml" 2>/dev/null)"
check "save again" "True" "$("$ctl" save "$work/again.xml" 2>/dev/null)"
if cmp -s "$work/out.xml" "$work/again.xml"; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL: the reopened panel saves differently"
  diff <("$panel" convert "$work/out.xml" /dev/stdout --encoding utf-8 2>/dev/null) \
       <("$panel" convert "$work/again.xml" /dev/stdout --encoding utf-8 2>/dev/null) | head -20
fi

end_cleanly "quorvel" "$app_pid"; app_pid=""

if [ "$failed" -gt 0 ]; then
  echo "controls saved:"; echo "$controls"
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_design_edit: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
