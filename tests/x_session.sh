# Sourced by the X end-to-end session scripts once they have checked their
# programs: runs the calling test again on a session bus of its own, then gives it
# a work folder (removed at exit with every process it names: app_pid, wm_pid,
# xvfb_pid, extra_pids), an X server on the first free display (other tests run
# theirs at the same time), private configuration, data and runtime folders,
# openbox when QV_E2E_WM is set (windows placed and focused as on a desktop), the
# checks of x_checks.sh and shot NAME (with QUORVEL_E2E_SHOTS=<folder>, keeps a
# screenshot of the screen).
for t in Xvfb xdotool dbus-run-session python3; do
  command -v "$t" >/dev/null || { echo "$t is not installed (scripts/install-deps.sh)"; exit 1; }
done
if [ -n "${QV_E2E_WM:-}" ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-deps.sh)"; exit 1; }
fi

if [ -z "${QV_E2E_PRIVATE_BUS:-}" ]; then
  QV_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
extra_pids=()
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  for p in "${extra_pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=x_checks.sh
source "$src/tests/x_checks.sh"

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_until "Xvfb to start" 10 test -s "$work/display" || { cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
export QT_QPA_PLATFORM=xcb QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
if [ -n "${QV_E2E_WM:-}" ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
fi

step=0
shot() { # name
  [ -n "${QUORVEL_E2E_SHOTS:-}" ] || return 0
  mkdir -p "$QUORVEL_E2E_SHOTS"
  step=$((step + 1))
  import -display "$DISPLAY" -window root "$QUORVEL_E2E_SHOTS/$(printf %02d $step)-$1.png" 2>/dev/null
}
