#!/usr/bin/env bash
# test time limit: 300
# quorvel-alarms from the outside: --check on good and bad maps, one server per
# map, requests from its command line, SIGTERM, and kill -9 at random moments of
# a busy cycle, twenty times: after each restart the journal and the current
# state agree, each alarm's chain of events is unbroken (no event lost or
# doubled, nothing acknowledged comes back unacknowledged), and every request is
# applied exactly once.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
tool="$build/bin/quorvel-alarms"
vars="$build/bin/quorvel-vars"
[ -x "$tool" ] || { echo "quorvel-alarms not built at $tool"; exit 1; }
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill -9 "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
export XDG_RUNTIME_DIR="$work/run"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
rc() { "$@" >/dev/null 2>&1; echo $?; }
wait_for() { # seconds, command...: true once the command succeeds, false at the deadline
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -ge $end ] && return 1; sleep 0.05; done
}
db="$work/p.db"; journal="$work/p.alarms.db"; V=(--vars "sqlite:$db")

# A map of 20 alarms on elements 1..20, state elements 101..120.
python3 - "$work/map.json" <<'PY'
import json, sys
alarms = [{"id": f"A{i}", "element": i, "condition": "high", "limit": 50, "priority": 1 + i % 4,
           "message": {"en": f"Value {i} high", "ja": f"値 {i} 高"}, "state_element": 100 + i,
           "latched": i % 5 == 0} for i in range(1, 21)]
json.dump({"comment": "kill test", "cycle_ms": 20, "alarms": alarms}, open(sys.argv[1], "w"), indent=1)
PY
"$vars" "${V[@]}" init --max 200 >/dev/null

check "--check accepts" "$work/map.json: 20 alarms: map accepted" "$("$tool" --check "$work/map.json" 2>&1)"
printf '{"alarms": [{"id": "X", "element": 1, "condition": "hihg", "priority": 9,\n "message": {"en": "x"}, "colour": 1}]}' >"$work/bad.json"
check "--check refuses with lines" "3" "$(rc "$tool" --check "$work/bad.json")"
check "--check names every fault" \
"quorvel-alarms: $work/bad.json:1: alarms[0].condition: \"hihg\" is not a known condition (high, low, equals, not_equals, true, false)
quorvel-alarms: $work/bad.json:1: alarms[0].priority: \"priority\" must be a whole number from 1 to 4
quorvel-alarms: $work/bad.json:2: alarms[0].colour: unknown key \"colour\" (known here: comment, id, element, index, condition, limit, deadband, value, on_delay_ms, off_delay_ms, priority, message, area, group, latched, state_element)
quorvel-alarms: $work/bad.json:2: alarms[0].message: \"ja\" is missing
quorvel-alarms: $work/bad.json: map refused" "$("$tool" --check "$work/bad.json" 2>&1)"
check "a refused map starts nothing" "3" "$(rc "$tool" "$work/bad.json" "${V[@]}")"
check "no journal from a refused map" "no" "$([ -e "$journal" ] && echo yes || echo no)"
check "--status without a server" "1" "$(rc "$tool" --status "$work/map.json")"

start() {
  "$tool" "$work/map.json" "${V[@]}" 2>>"$work/server.log" &
  server=$!
  wait_for 10 "$tool" --status "$work/map.json"
}
stop9() { kill -9 "$server" 2>/dev/null; wait "$server" 2>/dev/null; server=""; }

start || { echo "the server did not start"; cat "$work/server.log"; exit 1; }
check "a second server on the map is refused" "1" "$(rc "$tool" "$work/map.json" "${V[@]}")"
check "status names the map" "map	$work/map.json" "$("$tool" --status "$work/map.json" | head -1)"
"$vars" "${V[@]}" set 3 80 >/dev/null
wait_for 10 sh -c "\"$tool\" ${V[*]} list | grep -q '^A3	active_unacked'"
check "list shows the alarm" "A3	active_unacked	4" "$("$tool" "${V[@]}" list | grep '^A3	' | cut -f1-3)"
check "never written elements are bad quality" "19" "$("$tool" "${V[@]}" list | grep -c '	bad_quality	')"
check "state element" "1" "$("$vars" "${V[@]}" get 103)"
check "ack of an unknown id" "quorvel-alarms: no alarm \"NOPE\"" "$("$tool" "${V[@]}" ack NOPE 2>&1)"
check "ack" "0" "$(rc "$tool" "${V[@]}" ack A3)"
wait_for 10 sh -c "\"$tool\" ${V[*]} list | grep -q '^A3	active_acked'"
check "ack applied, user recorded" "ack	active_unacked->active_acked	80	$(id -un)@" \
  "$("$tool" "${V[@]}" history 1 | cut -f4-7 | sed 's/@.*/@/')"

# SIGTERM: stops after the cycle, the lock goes.
kill -TERM "$server"; wait "$server"; check "SIGTERM exit" "0" "$?"; server=""
check "--status after SIGTERM" "1" "$(rc "$tool" --status "$work/map.json")"

# Kill -9 while values flip and requests pour in.
"$vars" "${V[@]}" simulate --steps 1 >/dev/null 2>&1 || true
for round in $(seq 1 20); do
  start || { echo "round $round: the server did not start"; tail -5 "$work/server.log"; break; }
  for k in $(seq 1 6); do
    e=$(( (round * 7 + k * 3) % 20 + 1 ))
    "$vars" "${V[@]}" set "$e" $(( (round + k) % 2 * 100 )) >/dev/null
    "$tool" "${V[@]}" ack "A$(( (round + k) % 20 + 1 ))" >/dev/null 2>&1
  done
  "$tool" "${V[@]}" ack-all >/dev/null 2>&1
  sleep "0.$(( RANDOM % 3 ))$(( RANDOM % 10 ))"
  stop9
done
# A last clean run takes up every request still waiting.
start; "$vars" "${V[@]}" set 1 0 >/dev/null; sleep 0.5
kill -TERM "$server"; wait "$server"; server=""

verdict=$(python3 - "$journal" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
faults = []
seqs = [r[0] for r in db.execute("SELECT seq FROM alarm_events ORDER BY seq")]
if seqs != list(range(1, len(seqs) + 1)): faults.append("journal numbers have gaps or doubles")
last = {}
for alarm, frm, to, note in db.execute("SELECT alarm, from_state, to_state, coalesce(note, '') FROM alarm_events ORDER BY seq"):
    if note.startswith("refused"): continue
    if alarm in last and last[alarm] != frm: faults.append(f"{alarm}: chain broken ({last[alarm]} then from {frm})")
    if frm == 2 and to == 1: faults.append(f"{alarm}: acknowledged came back unacknowledged")
    last[alarm] = to
for alarm, state in db.execute("SELECT alarm, state FROM alarm_current"):
    if last.get(alarm, 0) != state: faults.append(f"{alarm}: current {state}, journal {last.get(alarm, 0)}")
applied = db.execute("SELECT value FROM alarm_meta WHERE key = 'last_request'").fetchone()[0]
posted = db.execute("SELECT max(id) FROM alarm_requests").fetchone()[0]
if applied != posted: faults.append(f"requests applied up to {applied} of {posted}")
print("; ".join(faults[:5]) or "consistent")
PY
)
check "after 20 kills: journal and state agree" "consistent" "$verdict"
check "no server left" "1" "$(rc "$tool" --status "$work/map.json")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
