#!/usr/bin/env bash
# What the programs say on standard error: diagnostics only when asked for
# (--debug, QUORVEL_DEBUG=1 or Qt's logging rules), warnings a user must see in
# plain words always.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
app="$build/bin/quorvel"
panel="$build/bin/quorvel-panel"
demo="$src/examples/demo.xml"
for f in "$app" "$panel" "$demo"; do [ -e "$f" ] || { echo "missing $f"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QUORVEL_DEBUG QT_LOGGING_RULES

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
# Debug lines on standard error of a screenshot run of the demo panel. Arguments:
# environment assignments, then "--" and extra program arguments.
debug_lines() {
  local envs=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  rm -f "$work/shot.png"
  env "${envs[@]}" "$app" "$demo" "$@" --vars "sqlite:$work/vars.db" --screenshot "$work/shot.png" >/dev/null 2>"$work/err"
  local rc=$?
  [ $rc -eq 0 ] && [ -s "$work/shot.png" ] || echo "run failed ($rc): $(head -3 "$work/err")" >&2
  grep -c 'quorvel.debug\|LetProperty' "$work/err"
}
some() { [ "$1" -gt 0 ] && echo yes || echo no; }
check "quiet by default" 0 "$(debug_lines)"
check "quiet with QUORVEL_DEBUG=0" 0 "$(debug_lines QUORVEL_DEBUG=0)"
check "--debug speaks" yes "$(some "$(debug_lines -- --debug)")"
check "QUORVEL_DEBUG=1 speaks" yes "$(some "$(debug_lines QUORVEL_DEBUG=1)")"
check "Qt's logging rules speak" yes "$(some "$(debug_lines QT_LOGGING_RULES=quorvel.debug.debug=true)")"

# A store that cannot be opened is told in plain words, debug channel or not.
"$app" "$demo" --vars "sqlite:/proc/quorvel/no/such/store.db" --screenshot "$work/s.png" >/dev/null 2>"$work/err"
check "failed store told" 1 "$(grep -c '^quorvel: the variable store cannot be used' "$work/err")"
check "failed store: no debug lines" 0 "$(grep -c 'quorvel.debug' "$work/err")"

# The panel tool: quiet, and --debug turns the channel on.
check "quorvel-panel quiet" "" "$("$panel" bindings "$demo" 2>&1 >/dev/null)"
# (grep -q would end the pipe early, and pipefail would count the writer's broken pipe)
"$panel" --debug convert "$demo" "$work/c.xml" >/dev/null 2>"$work/err"
check "quorvel-panel --debug speaks" yes "$(some "$(grep -c 'quorvel.debug' "$work/err")")"

# make run on a machine without a display: only Quorvel's own lines, none of the
# toolkit's notes (a missing runtime folder, windows it cannot raise). A build
# folder of links keeps the run's store and screenshots in the work folder.
mkdir -p "$work/b" "$work/home"
ln -s "$build/bin" "$work/b/bin"
ln -s "$build/dbus-1" "$work/b/dbus-1"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM HOME="$work/home" \
  timeout 120 bash "$src/scripts/run.sh" "$work/b" >"$work/run.out" 2>&1
check "make run headless ends well" 0 $?
check "make run headless: only Quorvel's lines" "" \
  "$(grep -v -e '^No display: running headless' -e '^Design mode: ' -e '^Run mode: ' -e '^quorvel[a-z-]*: ' "$work/run.out")"
check "make run headless: both screenshots" yes \
  "$([ -s "$work/b/design.png" ] && [ -s "$work/b/run.png" ] && echo yes || echo no)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
