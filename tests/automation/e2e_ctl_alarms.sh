#!/usr/bin/env bash
# test time limit: 200
# quorvel-ctl alarms through the automation server on a private session bus: the
# activated window (offscreen) reaches the alarm journal of its variable store;
# list, ack with the calling user, ack-all, shelve, and refusals (an unknown id,
# a store on which no alarm server ran) as errors with their reason.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
ctl="$build/bin/quorvel-ctl"; vars="$build/bin/quorvel-vars"; alarms="$build/bin/quorvel-alarms"
conf="$build/dbus-1/session.conf"
for f in "$ctl" "$vars" "$alarms" "$build/bin/quorvel" "$conf"; do [ -e "$f" ] || { echo "missing $f"; exit 1; }; done
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed"; exit 1; }
work=$(mktemp -d)
bus_pid=""; server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  "$ctl" --timeout 2000 hide >/dev/null 2>&1
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
wait_for() { local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done; }

export QT_QPA_PLATFORM=offscreen QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The activated window inherits the bus's environment, this store among it.
export QUORVEL_VARS="sqlite:$work/plant.db"
"$vars" init --max 50 >/dev/null
dbus-daemon --config-file="$conf" --nofork --nopidfile --print-address=1 >"$work/address" 2>"$work/bus.err" &
bus_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address"); export DBUS_SESSION_BUS_ADDRESS
unset DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE

# No alarm server ran on the store yet: said so, nothing created beside it.
out=$("$ctl" alarms list 2>&1); rc=$?
check "no journal: refused" "1" "$rc"
check "no journal: the reason" "yes" "$([[ "$out" == *"no alarm server has run on sqlite:$work/plant.db"* ]] && echo yes || echo no)"
check "no journal file made" "no" "$([ -e "$work/plant.alarms.db" ] && echo yes || echo no)"

# Now an alarm server watches the store.
cat >"$work/map.json" <<'JSON'
{"cycle_ms": 50, "alarms": [
 {"id": "HOT", "element": 1, "condition": "high", "limit": 80, "priority": 1, "message": {"en": "Hot", "ja": "高温"}, "area": "Oven"},
 {"id": "DOOR", "element": 2, "condition": "true", "priority": 4, "message": {"en": "Door open", "ja": "扉開"}}]}
JSON
"$vars" set 1 95 >/dev/null; "$vars" set 2 --bool on >/dev/null
"$alarms" "$work/map.json" >"$work/server.log" 2>&1 &
server=$!
wait_for 20 sh -c "\"$alarms\" list | grep -q '^DOOR'" || { echo "the alarm server did not come up"; cat "$work/server.log"; }
check "list through the window" "HOT	active_unacked	1
DOOR	active_unacked	4" "$("$ctl" alarms list 2>&1 | cut -f1-3)"
check "ack" "0" "$("$ctl" alarms ack HOT >/dev/null 2>&1; echo $?)"
wait_for 10 sh -c "\"$alarms\" list | grep -q '^HOT	active_acked'"
check "ack applied by the server, as the caller" "ack	$(id -un)@" \
  "$("$alarms" history 1 | cut -f4,7 | sed 's/@.*/@/')"
check "ack from D-Bus" "dbus" "$("$alarms" history 1 | cut -f7 | sed 's/.*\///')"
err=$("$ctl" alarms ack NOPE 2>&1); rc=$?
check "unknown id refused" "1" "$rc"
check "unknown id: the reason" "yes" "$([[ "$err" == *'no alarm "NOPE"'* ]] && echo yes || echo no)"
check "shelve" "0" "$("$ctl" alarms shelve DOOR 30 "door held open" >/dev/null 2>&1; echo $?)"
check "shelve minutes checked" "2" "$("$ctl" alarms shelve DOOR 0 x >/dev/null 2>&1; echo $?)"
wait_for 10 sh -c "\"$alarms\" list | grep -q '^DOOR	shelved'"
check "shelved with the reason" "yes" "$("$alarms" list | grep -q '^DOOR	shelved.*door held open' && echo yes || echo no)"
"$vars" set 1 10 >/dev/null; sleep 0.5; "$vars" set 1 95 >/dev/null
wait_for 10 sh -c "\"$alarms\" list | grep -q '^HOT	active_unacked'"
check "ack-all" "0" "$("$ctl" alarms ack-all >/dev/null 2>&1; echo $?)"
wait_for 10 sh -c "\"$alarms\" list | grep -q '^HOT	active_acked'"
check "ack-all applied" "HOT	active_acked" "$("$alarms" list | grep '^HOT' | cut -f1-2)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
