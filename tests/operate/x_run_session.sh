# Sourced by the run-mode end-to-end tests (with their arguments: build folder,
# source folder): an X server of their own (Xvfb on a free display) with a
# window manager (openbox, so windows get focus and are placed as on a desktop),
# a private session bus, a SQLite variable store, and helpers to look at the
# screen. The sourcing script is run again under dbus-run-session first. It
# starts Quorvel itself (start_quorvel PANEL) once it has set up what it needs.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
quorvel="$build/bin/quorvel"
ctl="$build/bin/quorvel-ctl"
vars="$build/bin/quorvel-vars"
for f in "$quorvel" "$ctl" "$vars"; do [ -x "$f" ] || { echo "missing $f"; exit 1; }; done
for t in import convert; do
  command -v "$t" >/dev/null || { echo "$t is not installed (scripts/install-deps.sh)"; exit 1; }
done
QV_E2E_WM=1
# shellcheck source=../x_session.sh
source "$src/tests/x_session.sh"

store="sqlite:$work/plant.db"
export QUORVEL_VARS="$store"
"$vars" init --max 200 >/dev/null || { echo "the variable store could not be made"; exit 1; }

settle() { sleep 0.3; }

# Where the colour R,G,B (each within 40) shows in the rectangle W x H + X + Y of
# the screen: prints the middle of its pixels and the box around them,
# "X Y LEFT TOP RIGHT BOTTOM", and succeeds; fails when it is not there.
find_colour() { # r g b x y w h [least pixels, default 20]
  import -display "$DISPLAY" -window root -crop "$6x$7+$4+$5" +repage "$work/look.png" 2>/dev/null || return 1
  convert "$work/look.png" -depth 8 txt:- | python3 -c '
import re, sys
r0, g0, b0, ox, oy = (int(v) for v in sys.argv[1:6])
pts = []
for line in sys.stdin:
    m = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
    if m:
        x, y, r, g, b = (int(v) for v in m.groups())
        if abs(r - r0) <= 40 and abs(g - g0) <= 40 and abs(b - b0) <= 40: pts.append((x, y))
if len(pts) < int(sys.argv[6]): sys.exit(1)
xs = sorted(p[0] for p in pts); ys = sorted(p[1] for p in pts)
print(ox + xs[len(xs) // 2], oy + ys[len(ys) // 2], ox + xs[0], oy + ys[0], ox + xs[-1], oy + ys[-1])' "$1" "$2" "$3" "$4" "$5" "${8:-20}"
}

# A window of the program named exactly TITLE, visible, at least 200 pixels
# high and not the main window (a search by name also finds the main window
# when a part of it carries the name): its id.
window_named() { # title
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/G_/')"
    [ "${G_HEIGHT:-0}" -ge 200 ] && [ "$w" != "${win:-}" ] && { echo "$w"; return 0; }
  done
  return 1
}

start_quorvel() { # panel file, further arguments
  "$quorvel" "$@" >"$work/quorvel.log" 2>&1 &
  app_pid=$!
  win=""
  has_window() { win=$(window_named ".* - Operation Panel.*"); [ -n "$win" ]; }
  wait_until "the Quorvel window" 30 has_window || { cat "$work/quorvel.log"; exit 1; }
  wait_until "the automation interface" 30 "$ctl" --timeout 2000 mode >/dev/null 2>&1 || { cat "$work/quorvel.log"; exit 1; }
}
