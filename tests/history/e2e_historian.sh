#!/usr/bin/env bash
# quorvel-historian from the outside, against real SQLite files: --check of good
# and bad maps, recording what another program writes, --status, a second
# historian refused, kill -9 loses at most one second (20 times), a locked history
# reported once and caught up, SIGTERM, and the CSV export.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
hist="$build/bin/quorvel-historian"
vars="$build/bin/quorvel-vars"
[ -x "$hist" ] || { echo "quorvel-historian not built at $hist"; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
export QUORVEL_HISTORIAN_STATUS_DIR="$work/status"

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"

cat > "$work/map.json" <<'JSON'
{
  "record": [
    {"elements": "1-3", "mode": "change"},
    {"elements": 9, "mode": "periodic", "period_ms": 200}
  ],
  "state_element": 20
}
JSON
cat > "$work/bad.json" <<'JSON'
{
  "record": [
    {"elements": "1-3", "mode": "sometimes"},
    {"elements": [2, "x"], "deadband": -1, "colour": "red"}
  ]
}
JSON
"$hist" --check "$work/map.json" > "$work/out" 2>&1; check "good map accepted" 0 $?
check "good map described" "$work/map.json: 2 rules, 4 elements: map accepted" "$(cat "$work/out")"
"$hist" --check "$work/bad.json" > "$work/out" 2>&1; check "bad map refused" 3 $?
check "faults name file, line and path" \
  "$work/bad.json:3: record[0].mode|$work/bad.json:4: record[1].colour|$work/bad.json:4: record[1].deadband|$work/bad.json:4: record[1].elements[0]|$work/bad.json:4: record[1].elements[1]" \
  "$(grep -o "^quorvel-historian: $work/bad.json:[0-9]*: [][a-z0-9.]*" "$work/out" | sed 's/^quorvel-historian: //' | sort | paste -sd'|')"

check "a panel's bindings" "$src/examples/demo.xml: 20 rules, 20 elements: map accepted" \
  "$("$hist" --check --panel "$src/examples/demo.xml" 2>&1)"
"$hist" --check --panel "$work/none.xml" > "$work/out" 2>&1; check "a panel that cannot be read" 3 $?
check "says why" 1 "$(grep -c "none.xml: the panel's bindings cannot be read: quorvel-panel: cannot open" "$work/out")"

V="sqlite:$work/vars.db"
H="sqlite:$work/history.db"
"$vars" --vars "$V" init --max 100 >/dev/null
start_historian() { # log file
  "$hist" "$work/map.json" --vars "$V" --history "$H" 2>>"$1" &
  hpid=$!
  pids+=("$hpid")
  wait_until "the historian to run" 20 grep -q running "$1"
}
count_samples() { # element
  sqlite3 "$work/history.db" "SELECT count(*) FROM samples WHERE e = $1" 2>/dev/null
}

start_historian "$work/h1.log"
"$vars" --vars "$V" set 1 10; "$vars" --vars "$V" set 2 hello; "$vars" --vars "$V" set 5 77
wait_until "two samples of element 1 and 2" 20 eval '[ "$(count_samples 1)" = 1 ] && [ "$(count_samples 2)" = 1 ]'
check "an element outside the map is not recorded" 0 "$(count_samples 5)"
wait_until "periodic samples" 20 eval '[ "$(count_samples 9)" -ge 3 ]'
check "state element says the history works" True "$("$vars" --vars "$V" get 20)"
"$hist" --status "$work/map.json" > "$work/status.out" 2>&1; check "status of a running historian" 0 $?
check "status names the history" 1 "$(grep -c "history sqlite:$work/history.db: ok" "$work/status.out")"

cp "$work/map.json" "$work/map2.json"
"$hist" "$work/map.json" --vars "$V" --history "$H" > "$work/out" 2>&1; check "second historian on the same map refused" 1 $?
"$hist" "$work/map2.json" --vars "$V" --history "$H" > "$work/out" 2>&1; check "second historian on the same history refused" 1 $?
check "refusal names the holder" 1 "$(grep -c "written by another historian (quorvel-historian pid $hpid" "$work/out")"

# A locked history: reported, samples stay queued and arrive once it is free.
python3 - "$work/history.db" <<'PY' &
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
time.sleep(2.5)
db.execute("COMMIT")
PY
locker=$!
sleep 0.3
for v in 21 22 23 24 25; do "$vars" --vars "$V" set 3 $v; sleep 0.2; done
wait "$locker"
wait_until "the queued samples after the lock" 20 eval '[ "$(count_samples 3)" = 5 ]'
check "locked history reported" 1 "$([ "$(grep -c 'locked' "$work/h1.log")" -ge 1 ] && [ "$(grep -c 'locked' "$work/h1.log")" -le 3 ] && echo 1)"
check "and its end" 1 "$(grep -c 'takes samples again' "$work/h1.log")"

kill -TERM "$hpid"; wait_exit "the historian after SIGTERM" 20 "$hpid"; check "SIGTERM ends cleanly" 0 $?
check "status after the end" 1 "$("$hist" --status "$work/map.json" >/dev/null 2>&1; echo $?)"

# kill -9 loses at most one second: a writer changes element 1 every 10 ms; the
# newest sample in the history is never more than a second older than the kill.
python3 - "$work/vars.db" <<'PY' &
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=5)
i = 0
end = time.time() + 120
while time.time() < end:
    i += 1
    try:
        db.execute("UPDATE vars SET type = 'long', value = ? WHERE idx = 1", (i,))
    except sqlite3.OperationalError:
        pass
    time.sleep(0.01)
PY
writer=$!
pids+=("$writer")
# Its first writes first: before them, the newest value of element 1 is seconds old.
wait_until "the writer's first writes" 20 eval \
  '[ "$(sqlite3 "$work/vars.db" "SELECT value FROM vars WHERE idx = 1 AND type = '"'long'"'" 2>/dev/null)" -gt 5 ] 2>/dev/null'
worst=0
for round in $(seq 1 20); do
  : > "$work/k.log"
  start_historian "$work/k.log"
  sleep "0.$((3 + RANDOM % 7))"
  killed=$(($(date +%s%N) / 1000000))
  kill -KILL "$hpid"; wait "$hpid" 2>/dev/null
  newest=$(sqlite3 "$work/history.db" "SELECT max(t) FROM samples WHERE e = 1")
  lost=$((killed - newest))
  [ "$lost" -gt "$worst" ] && worst=$lost
done
kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null
echo "kill -9: at most $worst ms of samples lost in 20 rounds"
check "kill -9 loses at most one second" 1 "$([ "$worst" -le 1000 ] && echo 1)"
check "samples stay in time order after restarts" 0 \
  "$(sqlite3 "$work/history.db" "SELECT count(*) FROM samples a JOIN samples b ON a.e = b.e AND b.t > a.t AND CAST(b.v AS INTEGER) < CAST(a.v AS INTEGER) WHERE a.e = 1 AND a.t > (SELECT max(t) - 2000 FROM samples WHERE e = 1)")"

# Export: the samples of elements 2 and 3 as CSV, in time order.
"$hist" --export 2-3 --from 0 --to 9999999999999 --history "$H" > "$work/export.csv" 2>&1; check "export" 0 $?
check "export header" "time,element,value" "$(head -1 "$work/export.csv")"
check "export rows" "2,hello|3,21|3,22|3,23|3,24|3,25" "$(tail -n +2 "$work/export.csv" | cut -d, -f2- | paste -sd'|')"
"$hist" --export 2-3 --from 0 --to 9999999999999 --history "$H" -o "$work/out.csv" 2>&1; check "export to a file" 0 $?
check "file holds the same" "$(cat "$work/export.csv")" "$(cat "$work/out.csv")"
"$hist" --export x --from 0 --to 1 --history "$H" >/dev/null 2>&1; check "bad element list" 2 $?

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
