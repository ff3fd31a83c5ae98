#!/usr/bin/env bash
# Editing a panel in the real program with real X input: Quorvel runs on an X
# server of its own (Xvfb on a free display) and a private session bus; xdotool
# chooses a toolbox kind, draws a text box, drags it, sizes it by a handle, nudges
# it with the arrow keys, copies and pastes a label with Ctrl+C/Ctrl+V and deletes
# a button with the Delete key. quorvel-ctl saves the panel; the saved file must
# hold exactly those edits, pass `quorvel-panel check`, and reopen unchanged.
#
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot of the screen after each step.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
quorvel="$build/bin/quorvel"
ctl="$build/bin/quorvel-ctl"
panel="$build/bin/quorvel-panel"
for f in "$quorvel" "$ctl" "$panel"; do [ -x "$f" ] || { echo "missing $f"; exit 1; }; done
for t in Xvfb xdotool dbus-run-session python3; do
  command -v "$t" >/dev/null || { echo "$t is not installed (scripts/install-deps.sh)"; exit 1; }
done

# Everything below runs on a session bus of its own.
if [ -z "${QV_E2E_PRIVATE_BUS:-}" ]; then
  QV_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() { # name, expected, actual
  if [ "$2" == "$3" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; fi
}

# An X server on the first free display (other tests run theirs at the same time).
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

export QT_QPA_PLATFORM=xcb QUORVEL_LANG=en LC_ALL=C.UTF-8 QUORVEL_VARS="memory:e2e-design"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

step=0
shot() {
  [ -n "${QUORVEL_E2E_SHOTS:-}" ] || return 0
  mkdir -p "$QUORVEL_E2E_SHOTS"
  step=$((step + 1))
  import -display "$DISPLAY" -window root "$QUORVEL_E2E_SHOTS/$(printf %02d $step)-$1.png" 2>/dev/null
}

# A small panel: grid of 120 twips (8 pixels), a canvas of 480 x 360 pixels, a
# label and a button.
cat >"$work/small.xml" <<'EOF'
<?xml version="1.0" encoding="Shift_JIS"?>
<clsPages Object="True">
  <m_bSystem>False</m_bSystem>
  <m_bShowGrid>True</m_bShowGrid>
  <m_lFormGridWidth>120</m_lFormGridWidth>
  <m_lFormGridHeight>120</m_lFormGridHeight>
  <m_lCanvasSizeType>1</m_lCanvasSizeType>
  <m_lCanvasWidth>480</m_lCanvasWidth>
  <m_lCanvasHeight>360</m_lCanvasHeight>
  <Collection Object="True" Property="m_colPages">
    <clsPage Object="True" Index="1">
      <Collection Object="True" Property="m_colLabelCtrls">
        <clsCtrlLabel Object="True" Index="1">
          <m_strKey VT="8">Label_1</m_strKey>
          <Caption VT="8">Tank level</Caption>
          <Height>360</Height>
          <Width>1800</Width>
          <Top>240</Top>
          <Left>240</Left>
        </clsCtrlLabel>
      </Collection>
      <Collection Object="True" Property="m_colButtonCtrls">
        <clsCtrlButton Object="True" Index="1">
          <m_strKey VT="8">Button_1</m_strKey>
          <Caption VT="8">Pump</Caption>
          <Height>480</Height>
          <Width>1440</Width>
          <Top>240</Top>
          <Left>3600</Left>
        </clsCtrlButton>
      </Collection>
      <m_lLabelIndex>1</m_lLabelIndex>
      <m_lButtonIndex>1</m_lButtonIndex>
      <Name VT="8">Main</Name>
    </clsPage>
  </Collection>
</clsPages>
EOF

"$quorvel" "$work/small.xml" >"$work/quorvel.log" 2>&1 &
app_pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
  [ -n "$win" ] && "$ctl" --timeout 2000 mode >/dev/null 2>&1 && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear"; cat "$work/quorvel.log"; exit 1; }
check "designer in design mode" "0" "$("$ctl" mode 2>/dev/null)"
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y of the window
sleep 0.5
shot opened

# Where things are in the window: the toolbox row and the page's surface, whose
# top-left corner the design layout puts at the top-left of the page area.
tool_y=$((Y + 79))
tool_x() { echo $((X + 31 + 33 * ($1 + 1))); } # kind 0-16; -1 the pointer
sx() { echo $((X + 4 + $1)); }                 # surface pixels to the screen
sy() { echo $((Y + 125 + $1)); }
settle() { sleep 0.3; }
drag() { # x0 y0 x1 y1 in surface pixels, through the middle
  xdotool mousemove "$(sx "$1")" "$(sy "$2")" mousedown 1; settle
  xdotool mousemove "$(sx $((($1 + $3) / 2)))" "$(sy $((($2 + $4) / 2)))"; settle
  xdotool mousemove "$(sx "$3")" "$(sy "$4")"; settle
  xdotool mouseup 1; settle
}
click() { xdotool mousemove "$(sx "$1")" "$(sy "$2")" click 1; settle; }
key() { xdotool key "$@"; settle; }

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
# 5. Copy the label and paste it (at 300,300 twips, a new key).
click 30 20
key ctrl+c ctrl+v
shot pasted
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
check "pasted label" "Label_2 300,300 1800x360 Tank level" "$(grep '^Label_2 ' <<<"$controls")"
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

if [ "$failed" -gt 0 ]; then
  echo "controls saved:"; echo "$controls"
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_design_edit: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
