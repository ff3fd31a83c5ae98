# Sourced by the end-to-end designer tests (with their arguments: build folder,
# source folder): starts Quorvel with a small panel on an X server of its own
# (Xvfb on a free display, as other tests run theirs at the same time) and a
# private session bus, and gives the tests the helpers to drive it with xdotool.
# The sourcing script is run again under dbus-run-session first.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
quorvel="$build/bin/quorvel"
ctl="$build/bin/quorvel-ctl"
panel="$build/bin/quorvel-panel"
for f in "$quorvel" "$ctl" "$panel"; do [ -x "$f" ] || { echo "missing $f"; exit 1; }; done
# QV_E2E_WM=1: a window manager (openbox) places and focuses the windows, as on
# a desktop; the sourcing script sets it before sourcing.
# shellcheck source=../x_session.sh
source "$src/tests/x_session.sh"
export QUORVEL_VARS="memory:$(basename "$0" .sh)"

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
# QV_E2E_PANEL=FILE: the panel to start with instead of the small one.
[ -n "${QV_E2E_PANEL:-}" ] && cp "$QV_E2E_PANEL" "$work/small.xml"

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
# The panel as saved now, through the automation interface: $work/NAME.xml and
# its UTF-8 copy $work/NAME-utf8.xml for reading.
saved() { # name
  "$ctl" save "$work/$1.xml" >/dev/null 2>&1
  "$panel" convert "$work/$1.xml" "$work/$1-utf8.xml" --encoding utf-8 >/dev/null 2>&1
}
labels() { # name: "KEY:LEFT,TOP,WIDTH,HEIGHT" of every label of the saved panel, by key
  python3 - "$work/$1-utf8.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(" ".join(sorted("%s:%s,%s,%s,%s" % (c.findtext("m_strKey"), c.findtext("Left"), c.findtext("Top"),
                                          c.findtext("Width") or "500", c.findtext("Height") or "300")
                      for c in root.iter("clsCtrlLabel"))))
PY
}
