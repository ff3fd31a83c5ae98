#!/usr/bin/env bash
# quorvel-vars from the outside: every verb, its output and its exit code
# (0 success, 1 store error, 2 wrong command line), against a SQLite store and,
# when redis-server is installed, a private Redis server.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
tool="$build/bin/quorvel-vars"
[ -x "$tool" ] || { echo "quorvel-vars not built at $tool"; exit 1; }
work=$(mktemp -d)
redis_pid=""
cleanup() {
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
rc() { "$@" >/dev/null 2>&1; echo $?; }

run_suite() { # store URL
  local url=$1 v=(--vars "$1")
  check "init" 0 "$(rc "$tool" "${v[@]}" init --max 40)"
  check "init reports the size" "elements 0..40" "$("$tool" "${v[@]}" init | sed 's/.*: //')"
  "$tool" "${v[@]}" set 1 42; "$tool" "${v[@]}" set 2 2.5; "$tool" "${v[@]}" set 3 TRUE
  "$tool" "${v[@]}" set 4 "hello world"; "$tool" "${v[@]}" set 5 2024-05-01T10:20:30
  "$tool" "${v[@]}" set 6 --text 42; "$tool" "${v[@]}" set 7 --json '["a","b"]'
  "$tool" "${v[@]}" set 8 --json '[[1,2.0],["x",null]]'; "$tool" "${v[@]}" set 9 --real 3
  "$tool" "${v[@]}" set 10 -7; "$tool" "${v[@]}" set 11 --bool off; "$tool" "${v[@]}" set 12 --empty
  check "get values" "42|2.5|True|hello world|2024-05-01T10:20:30.000|42|[\"a\",\"b\"]|[[1,2.0],[\"x\",null]]|3|-7|False|" \
    "$("$tool" "${v[@]}" get 1 2 3 4 5 6 7 8 9 10 11 12 | paste -sd'|')"
  local json
  json=$("$tool" "${v[@]}" get 1 6 9 --json)
  check "json types" "int text double" "$(python3 -c 'import json,sys; print(" ".join(e["type"] for e in json.loads(sys.argv[1])))' "$json")"
  check "json values" "[42, '42', 3.0]" "$(python3 -c 'import json,sys; print([e["value"] for e in json.loads(sys.argv[1])])' "$json")"
  check "json counter" "1" "$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])[0]["count"])' "$json")"
  "$tool" "${v[@]}" set 1 42
  check "equal write counts" "2" "$("$tool" "${v[@]}" get 1 --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["count"])')"

  printf 'BM-not-really-a-picture\x00\xff' > "$work/pic.bin"
  "$tool" "${v[@]}" set 13 --bytes "$work/pic.bin"
  check "bytes shown by size" "<25 bytes>" "$("$tool" "${v[@]}" get 13)"
  check "bytes round trip" "$(base64 -w0 < "$work/pic.bin")" \
    "$("$tool" "${v[@]}" get 13 --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["value"])')"

  check "dump lists written elements" "1 2 3 4 5 6 7 8 9 10 11 12 13" \
    "$("$tool" "${v[@]}" dump | grep -v '^#' | cut -f1 | paste -sd' ')"
  check "dump --all lists every element" "41" "$("$tool" "${v[@]}" dump --all | grep -vc '^#')"

  # watch: the current values, then each change until --count writes were seen.
  # The outputs of the previous store's run go first: a wait that found their
  # lines would let the writes come before the watcher has started.
  rm -f "$work"/watch*.out
  "$tool" "${v[@]}" watch 20 21 --count 2 --interval 20 > "$work/watch.out" 2>&1 &
  local watcher=$!
  wait_until "the watcher's first two lines" 30 eval '[ "$(wc -l < "$work/watch.out")" -ge 2 ]'
  "$tool" "${v[@]}" set 22 unwatched; "$tool" "${v[@]}" set 21 first
  wait_until "the watcher to print the first write" 30 eval '[ "$(wc -l < "$work/watch.out")" -ge 3 ]'
  "$tool" "${v[@]}" set 21 first
  wait_exit "the watcher after two writes" 30 "$watcher"; check "watch exit" 0 $?
  check "watch lines" "20 21 21 21" "$(cut -f1 "$work/watch.out" | paste -sd' ')"
  check "watch counters" "0 0 1 2" "$(cut -f3 "$work/watch.out" | paste -sd' ')"
  check "watch values" "first" "$(tail -1 "$work/watch.out" | cut -f4)"
  # Writes that land between two looks are seen at once but each counts: with a
  # long interval both writes come in one look (or, on a slow machine, two), and
  # either way the watcher ends after the second with its counter.
  "$tool" "${v[@]}" watch 23 --count 2 --interval 1000 > "$work/watch2.out" 2>&1 &
  watcher=$!
  wait_until "the second watcher's first line" 30 eval '[ "$(wc -l < "$work/watch2.out")" -ge 1 ]'
  "$tool" "${v[@]}" set 23 a; "$tool" "${v[@]}" set 23 b
  wait_exit "the watcher of two quick writes" 30 "$watcher"; check "quick writes: watch exit" 0 $?
  check "quick writes: newest value and counter" "2 b" "$(tail -1 "$work/watch2.out" | cut -f3,4 | tr '\t' ' ')"
  # watch ends cleanly on an interrupt
  "$tool" "${v[@]}" watch 1 > "$work/watch3.out" 2>&1 &
  watcher=$!
  wait_until "the third watcher's first line" 30 eval '[ -s "$work/watch3.out" ]'
  kill -INT "$watcher"; wait_exit "the interrupted watcher" 30 "$watcher"; check "watch interrupted" 0 $?

  check "simulate" 0 "$(rc "$tool" "${v[@]}" simulate --steps 12 --rate 5)"
  check "simulated counter" "11" "$("$tool" "${v[@]}" get 1)"
  check "simulated lamp" "False 8421504" "$("$tool" "${v[@]}" get 4 5 | paste -sd' ')"
  check "simulated list" '["Pump B","Valve C","Fan D","Heater E","Pump A"]' "$("$tool" "${v[@]}" get 7)"
  check "simulated shapes" "4x3 6x2" "$("$tool" "${v[@]}" get 8 9 | python3 -c '
import json,sys
print(" ".join("%dx%d" % (len(t), len(t[0])) for t in map(json.loads, sys.stdin)))')"
  check "simulated picture" "BM 64 64 24" "$("$tool" "${v[@]}" get 10 --json | python3 -c '
import base64,json,struct,sys
b = base64.b64decode(json.load(sys.stdin)[0]["value"])
print(b[:2].decode(), *struct.unpack("<iiHH", b[18:30])[0:2], struct.unpack("<H", b[28:30])[0])')"
  check "operator outputs untouched" "|||" "$("$tool" "${v[@]}" get 15 16 17 18 | paste -sd'|')"

  # store errors: exit 1, one line
  check "out of range" 1 "$(rc "$tool" "${v[@]}" get 41)"
  check "out of range message" "quorvel-vars: error 9: Subscript out of range: variable 41 is not in 0..40" \
    "$("$tool" "${v[@]}" set 41 1 2>&1)"
  check "missing bytes file" 1 "$(rc "$tool" "${v[@]}" set 1 --bytes "$work/none")"
}

corrupt_counts() { # store URL, command that sets the stored highest element number to $1
  local url=$1 setmax=$2 n
  for n in -5 2147483647 100000000; do
    $setmax "$n"
    check "count $n: store error, no abort" 1 "$(rc "$tool" --vars "$url" get 1)"
    check "count $n: named corrupt" 1 "$("$tool" --vars "$url" get 1 2>&1 | grep -c 'is corrupt')"
  done
  $setmax 40
  check "count mended" 0 "$(rc "$tool" --vars "$url" get 1)"
  check "init beyond the largest store" 2 "$(rc "$tool" --vars "$url" init --max 100000000)"
}

# command-line errors: exit 2
check "help" 0 "$(rc "$tool" --help)"
check "no command" 2 "$(rc "$tool")"
check "unknown command" 2 "$(rc "$tool" --vars memory: frobnicate)"
check "unknown option" 2 "$(rc "$tool" --vars memory: get 1 --xml)"
check "bad element number" 2 "$(rc "$tool" --vars memory: get one)"
check "set without value" 2 "$(rc "$tool" --vars memory: set 1)"
check "two types" 2 "$(rc "$tool" --vars memory: set 1 5 --int --real)"
check "bad int" 2 "$(rc "$tool" --vars memory: set 1 4.5 --int)"
check "bad json" 2 "$(rc "$tool" --vars memory: set 1 '[1,' --json)"
check "bad rate" 2 "$(rc "$tool" --vars memory: simulate --rate 0)"
check "bad url" 1 "$(rc "$tool" --vars "nosuch://:pw@x" get 1)"
check "url password not shown" "0" "$("$tool" --vars "redis://:hunter2@127.0.0.1:1" get 1 2>&1 | grep -c hunter2)"
# A device or FIFO named as the store file is refused with nothing made beside it.
dev_journal_before=$([ -e /dev/null-journal ] && echo yes || echo no)
check "device as store" 1 "$(rc "$tool" --vars sqlite:/dev/null get 1)"
check "no journal beside the device" "$dev_journal_before" "$([ -e /dev/null-journal ] && echo yes || echo no)"
mkfifo "$work/fifo.db"
check "fifo as store" 1 "$(rc timeout 10 "$tool" --vars "sqlite:$work/fifo.db" set 1 2)"
check "nothing beside the fifo" "" "$(ls "$work" | grep '^fifo\.db-' || true)"
check "env url" "elements 0..7" "$(QUORVEL_VARS="sqlite:$work/env.db" "$tool" init --max 7 | sed 's/.*: //')"
check "default store in the data folder" 0 "$(XDG_DATA_HOME="$work/xdg" QUORVEL_VARS= rc "$tool" set 3 1)"
[ -f "$work/xdg/Quorvel/vars.db" ]; check "default store file" 0 $?

run_suite "sqlite:$work/vars.db"
sqlite_setmax() { sqlite3 "$work/vars.db" "UPDATE info SET value = $1 WHERE name = 'max'"; }
corrupt_counts "sqlite:$work/vars.db" sqlite_setmax

if command -v redis-server >/dev/null; then
  redis-server --port 0 --unixsocket "$work/redis.sock" --save "" --appendonly no --dir "$work" >/dev/null 2>&1 &
  redis_pid=$!
  wait_until "the Redis server to answer" 30 eval "redis-cli -s \"$work/redis.sock\" ping >/dev/null 2>&1"
  run_suite "redis+unix://$work/redis.sock"
  redis_setmax() { redis-cli -s "$work/redis.sock" HSET quorvel:meta max "$1" >/dev/null; }
  corrupt_counts "redis+unix://$work/redis.sock" redis_setmax
else
  echo "redis-server not installed: Redis part skipped"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
