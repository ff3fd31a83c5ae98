#!/usr/bin/env bash
# The panel file dialogs with real X input: Save As (File menu) with a bare
# name typed into the dialog whose type is "Panel File (*.xml)" writes NAME.xml
# and its NAME.img library beside it, never a file without the extension. Then a
# new panel and Open (File menu): the dialog starts in the folder of the
# last save with an empty name, so the bare name typed there opens that panel.
# QUORVEL_E2E_SHOTS=<folder> keeps a screenshot after each step.
# shellcheck source=x_designer_session.sh
source "$(dirname "$0")/x_designer_session.sh" "$@"

windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
dialog_up() { [ "$(windows)" -gt 1 ]; }
dialog_gone() { [ "$(windows)" -le 1 ]; }

mkdir -p "$work/out"
# The keyboard goes to the window under the pointer: a click on the empty canvas.
click 400 300
# 1. Save As, typing the folder and a bare name.
key alt+f a
wait_until "the Save As dialog" 10 dialog_up
sleep 0.5
shot save-as
xdotool type --delay 30 "$work/out/edited"
shot typed
key Return
wait_until "the Save As dialog to close" 10 dialog_gone
wait_until "edited.xml" 10 test -f "$work/out/edited.xml"
check "saved with the extension" "edited.img edited.xml" "$(cd "$work/out" && echo *)"

# 2. A new panel, then Open: a bare name in the folder of the last save.
click 400 300
key alt+f n
shot new
key alt+f o
wait_until "the Open dialog" 10 dialog_up
sleep 0.5
shot open
xdotool type --delay 30 "edited.xml"
key Return
wait_until "the Open dialog to close" 10 dialog_gone
shot opened
"$ctl" save "$work/reopened.xml" >/dev/null 2>&1
check "the saved panel opened again" "1" "$(grep -c '<m_strKey VT="8">Label_1</m_strKey>' "$work/reopened.xml" 2>/dev/null)"

if [ "$failed" -gt 0 ]; then
  echo "quorvel log:"; tail -20 "$work/quorvel.log"
fi
echo "e2e_file_dialogs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
