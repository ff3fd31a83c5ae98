#!/usr/bin/env bash
# quorvel-test from the outside: the example scenarios pass (TAP and JUnit), an
# assertion that must fail fails with its message and exit 1, a baseline that does
# not match writes a difference image, broken scenarios are refused before anything
# runs (FILE:LINE: path: reason, exit 2), --update writes baselines, and one
# scenario run 20 times beside a CPU load gives one result.
# test time limit: 600
set -uo pipefail
build=${1:?build folder}
src=$(cd "${2:?source folder}" && pwd)
tool="$(cd "$build" && pwd)/bin/quorvel-test"
[ -x "$tool" ] || { echo "quorvel-test not built at $tool"; exit 1; }
work=$(mktemp -d)
load_pids=()
cleanup() {
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
rc() { "$@" >/dev/null 2>&1; echo $?; }
# Every run has a deadline: no scenario may hang the suite.
qt() { timeout 120 "$tool" "$@"; }

cp -r "$src/examples/demo.xml" "$work/"
mkdir -p "$work/tests"
cp -r "$src/examples/tests/." "$work/tests/"

# ------------------------------------------------------------------ examples pass
# Baselines hold pixels, and pixels follow the fonts a machine has: the example's
# baseline is made here first, as a project makes its own on its CI machine.
qt --update "$work/tests/overview.json" > /dev/null 2>&1
check "--update writes the example's baseline" 0 "$?"
qt --junit "$work/junit.xml" "$work/tests/overview.json" "$work/tests/operator.json" > "$work/tap.txt" 2> "$work/err.txt"
check "examples pass" 0 "$?"
check "TAP header" "TAP version 13" "$(head -n1 "$work/tap.txt")"
check "TAP: no failures" "0" "$(grep -c '^not ok' "$work/tap.txt")"
check "TAP plan matches" "1..$(grep -cE '^(not )?ok ' "$work/tap.txt")" "$(tail -n1 "$work/tap.txt")"
check "no messages on stderr" "" "$(cat "$work/err.txt")"
check "JUnit: two suites, no failures" "2 0" "$(python3 - "$work/junit.xml" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suites = root.findall('testsuite')
print(len(suites), sum(int(s.get('failures')) for s in suites))
EOF
)"

# ------------------------------------------------------------------ a failing assertion
cat > "$work/tests/fail.json" <<'EOF'
{
  "panel": "../demo.xml",
  "steps": [
    {"set": {"1": 42}},
    {"ticks": 1},
    {"assert": {"control": "Page1/Label_3", "property": "Caption", "equals": "43"}},
    {"ticks": 1}
  ]
}
EOF
qt --junit "$work/fail.xml" "$work/tests/fail.json" > "$work/tap.txt" 2>&1
check "failing assertion: exit 1" 1 "$?"
check "failing assertion: not ok" "not ok 3 - fail: assert Page1/Label_3.Caption = 43" "$(grep '^not ok' "$work/tap.txt")"
check "failing assertion: where and why" "  # $work/tests/fail.json:6: expected \"43\", shown \"42\"" "$(grep -F 'expected' "$work/tap.txt")"
check "failing assertion: later steps skipped" "ok 4 - fail: ticks 1 # SKIP an earlier step failed" "$(grep '^ok 4' "$work/tap.txt")"
check "failing assertion: JUnit failure" "1" "$(grep -c '<failure message="expected &quot;43&quot;, shown &quot;42&quot;"' "$work/fail.xml")"

# ------------------------------------------------------------------ baselines
cat > "$work/tests/shot.json" <<'EOF'
{
  "panel": "../demo.xml",
  "steps": [
    {"set": {"1": 7}},
    {"ticks": 1},
    {"screenshot": {"baseline": "shots/counter.png", "control": "Page1/Label_3"}}
  ]
}
EOF
check "missing baseline: exit 2" 2 "$(rc qt "$work/tests/shot.json")"
check "missing baseline: where" "$work/tests/shot.json:6: steps[2].screenshot.baseline: no baseline $work/tests/shots/counter.png (--update writes it)" \
  "$(qt "$work/tests/shot.json" 2>&1 >/dev/null)"
check "--update writes the baseline" 0 "$(rc qt --update "$work/tests/shot.json")"
check "baseline is a PNG" "89504e47" "$(head -c 4 "$work/tests/shots/counter.png" | od -An -tx1 | tr -d ' \n')"
check "the same state matches it" 0 "$(rc qt "$work/tests/shot.json")"
sed -i 's/"1": 7/"1": 12345/' "$work/tests/shot.json"
qt "$work/tests/shot.json" > "$work/tap.txt" 2>&1
check "another value: exit 1" 1 "$?"
check "another value: pixels differ" "1" "$(grep -cE '# .*shot.json:6: [0-9]+ of [0-9]+ pixels differ' "$work/tap.txt")"
check "difference image written" "89504e47" "$(head -c 4 "$work/tests/shots/counter.diff.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')"
check "picture taken written" "yes" "$([ -s "$work/tests/shots/counter.actual.png" ] && echo yes)"
check "a mask over the changed part passes" 0 "$(sed 's/"control": "Page1\/Label_3"}/"control": "Page1\/Label_3", "masks": [{"x": 0, "y": 0, "width": 1000, "height": 1000}]}/' \
  "$work/tests/shot.json" > "$work/tests/masked.json"; rc qt "$work/tests/masked.json")"
check "no temporary files beside the baselines" "counter.actual.png counter.diff.png counter.png" "$(ls "$work/tests/shots" | tr '\n' ' ' | sed 's/ $//')"

# ------------------------------------------------------------------ broken scenarios
broken() { # name, json, expected message (after FILE:)
  printf '%s\n' "$2" > "$work/tests/$1.json"
  local out code
  out=$(qt "$work/tests/$1.json" 2>&1 >/dev/null); code=$?
  check "broken $1: exit 2" 2 "$code"
  check "broken $1: message" "$work/tests/$1.json:$3" "$(printf '%s\n' "$out" | head -n1)"
}
broken notjson '{"panel": "../demo.xml",
 "steps": [ {"ticks": 1}, ]}' '2: (root): object is missing after a comma'
broken unknownkey '{"panel": "../demo.xml",
 "steps": [{"ticks": 1}],
 "colour": "red"}' '3: colour: unknown key (expected one of: name, panel, store, steps)'
broken nopanel '{"steps": [{"ticks": 1}]}' '1: panel: missing'
broken twice '{"panel": "../demo.xml",
 "steps": [{"ticks": 1}],
 "steps": [{"ticks": 2}]}' '3: steps: key given twice'
broken twoactions '{"panel": "../demo.xml", "steps": [
  {"ticks": 1},
  {"ticks": 1, "click": "Page1/Button_1"}]}' '3: steps[1].ticks: a step has one action (this one also has click)'
broken badticks '{"panel": "../demo.xml", "steps": [
  {"ticks": 0.5}]}' '2: steps[0].ticks: must be a whole number from 1 to 1000000'
broken badref '{"panel": "../demo.xml", "steps": [
  {"click": "Button_1"}]}' '2: steps[0].click: must name a control as PAGE/CONTROL (page key or name, control key)'
broken nocontrol '{"panel": "../demo.xml", "steps": [
  {"ticks": 1},
  {"assert": {"control": "Page1/Label_99", "property": "Caption", "equals": "x"}}]}' '3: steps[1].assert.control: no control Page1/Label_99 on its page'
broken nopage '{"panel": "../demo.xml", "steps": [
  {"page": "Alarms"}]}' '2: steps[0].page: no page Alarms in the panel'
broken missingpanel '{"panel": "../nothere.xml", "steps": [{"ticks": 1}]}' '1: panel: cannot open '"$work/nothere.xml"': No such file or directory'
check "broken: a folder as scenario" 2 "$(rc qt "$work/tests")"
check "broken: no scenario" 2 "$(rc qt)"
check "broken: a fault stops every scenario before any runs" "" \
  "$(qt "$work/tests/overview.json" "$work/tests/nopanel.json" 2>/dev/null)"

# ------------------------------------------------------------------ determinism under load
for _ in 1 2; do (while :; do :; done) & load_pids+=($!); done
qt "$work/tests/overview.json" "$work/tests/operator.json" > "$work/first.txt" 2>&1
same=yes
for i in $(seq 2 20); do
  qt "$work/tests/overview.json" "$work/tests/operator.json" > "$work/run.txt" 2>&1
  cmp -s "$work/first.txt" "$work/run.txt" || { same="run $i differs"; diff "$work/first.txt" "$work/run.txt" | head -n 5; }
done
for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; done
load_pids=()
check "20 runs under load: one result" "yes" "$same"
check "and that result is a pass" "0" "$(grep -c '^not ok' "$work/first.txt")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
