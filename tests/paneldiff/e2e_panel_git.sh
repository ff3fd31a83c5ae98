#!/usr/bin/env bash
# Panels under version control, from the outside: quorvel-panel show/diff/merge on
# the command line (exit codes, JSON, colour, errors, atomic output), then real git
# in a temporary repository with the textconv (diff=quorvel) and the merge driver
# (%O %A %B) set up as docs/version-control.md says.
set -uo pipefail
build=${1:?build folder}
src=$(cd "${2:?source folder}" && pwd)
tool="$(cd "$build" && pwd)/bin/quorvel-panel"
[ -x "$tool" ] || { echo "quorvel-panel not built at $tool"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
rc() { "$@" >/dev/null 2>&1; echo $?; }
demo="$src/examples/demo.xml"
# A copy of the demo panel with one text replaced (the demo is Shift_JIS with ASCII texts).
edit() { sed -e "s|$2|$3|" "$1" > "$4"; }

# ------------------------------------------------------------------ show and diff
"$tool" show "$demo" > "$work/show.txt"
check "show exit" 0 "$?"
check "show: a caption" "Page1/Label_2.Caption: Counter" "$(grep -x 'Page1/Label_2.Caption: Counter' "$work/show.txt")"
check "show: a colour in &H notation" "Page1.BackColor: &H8000000F" "$(grep -x 'Page1.BackColor: &H8000000F' "$work/show.txt")"
"$tool" convert "$demo" "$work/demo16.xml" --encoding utf-16
check "show: encoding makes no difference" "same" \
  "$(cmp -s <("$tool" show "$work/demo16.xml") "$work/show.txt" && echo same)"
check "diff of two encodings: same" 0 "$(rc "$tool" diff "$demo" "$work/demo16.xml")"
check "diff of two encodings: no output" "" "$("$tool" diff "$demo" "$work/demo16.xml")"

edit "$demo" '>Counter<' '>Count<' "$work/count.xml"
check "diff: different" 1 "$(rc "$tool" diff "$demo" "$work/count.xml")"
check "diff: the change" "Page1/Label_2.Caption: Counter → Count" "$("$tool" diff "$demo" "$work/count.xml")"
check "diff: no colour into a pipe" "0" "$("$tool" diff "$demo" "$work/count.xml" | grep -c $'\x1b')"
check "diff: colour when asked" "1" "$("$tool" diff --color=always "$demo" "$work/count.xml" | grep -c $'\x1b\[32m')"
check "diff --json" '"new": "Count",' "$("$tool" diff --json "$demo" "$work/count.xml" | grep -o '"new": "Count",')"
check "diff --json same" 'true' "$("$tool" diff --json "$demo" "$demo" | python3 -c 'import json,sys; print(str(json.load(sys.stdin)["same"]).lower())')"
check "diff: bad colour word" 2 "$(rc "$tool" diff --color=sometimes "$demo" "$demo")"
check "diff: one file" 2 "$(rc "$tool" diff "$demo")"
check "diff: missing file" 2 "$(rc "$tool" diff "$demo" "$work/missing.xml")"
printf '<?xml version="1.0"?>\n<settings/>\n' > "$work/notpanel.xml"
check "diff: not a panel" 2 "$(rc "$tool" diff "$demo" "$work/notpanel.xml")"
check "show: not a panel, a message with the file" "1" \
  "$("$tool" show "$work/notpanel.xml" 2>&1 >/dev/null | grep -c "notpanel.xml: not a panel file")"
check "show: a folder" 2 "$(rc "$tool" show "$work")"

# ------------------------------------------------------------------ merge
edit "$demo" '>Plant overview<' '>Plant<' "$work/ours.xml"
"$tool" convert "$work/ours.xml" "$work/ours8.xml" --encoding utf-8
check "merge: clean" 0 "$(rc "$tool" merge "$demo" "$work/ours8.xml" "$work/count.xml" -o "$work/merged.xml")"
check "merge: result in the encoding of ours" '<?xml version="1.0" encoding="UTF-8"?>' "$(head -n1 "$work/merged.xml" | tr -d '\r')"
check "merge: both changes" "$(printf 'Page1/Label_1.Caption: Plant overview → Plant\nPage1/Label_2.Caption: Counter → Count')" \
  "$("$tool" diff "$demo" "$work/merged.xml")"
check "merge: result passes the check" 0 "$(rc "$tool" check "$work/merged.xml")"

edit "$demo" '>Counter<' '>Total<' "$work/total.xml"
out=$("$tool" merge "$demo" "$work/count.xml" "$work/total.xml" -o "$work/conflict.xml" 2>/dev/null); code=$?
check "merge: conflict exit" 1 "$code"
check "merge: conflict listed" "conflict: Page1/Label_2.Caption: Counter | Count | Total" "$out"
check "merge: conflict writes nothing" "absent" "$([ -e "$work/conflict.xml" ] || echo absent)"
check "merge --theirs: exit" 1 "$(rc "$tool" merge "$demo" "$work/count.xml" "$work/total.xml" -o "$work/conflict.xml" --theirs)"
check "merge --theirs: written and resolved" "Page1/Label_2.Caption: Counter → Total" "$("$tool" diff "$demo" "$work/conflict.xml")"
check "merge --theirs: result passes the check" 0 "$(rc "$tool" check "$work/conflict.xml")"
check "merge: --ours with --theirs" 2 "$(rc "$tool" merge "$demo" "$demo" "$demo" -o "$work/x.xml" --ours --theirs)"
check "merge: no output named" 2 "$(rc "$tool" merge "$demo" "$demo" "$demo")"
check "merge: a broken side" 2 "$(rc "$tool" merge "$demo" "$demo" "$work/notpanel.xml" -o "$work/x.xml")"
check "merge: a broken side writes nothing" "absent" "$([ -e "$work/x.xml" ] || echo absent)"
cp "$work/ours.xml" "$work/keep.xml"
mkdir "$work/dir.xml"
check "merge: output is a folder" 2 "$(rc "$tool" merge "$demo" "$work/ours.xml" "$work/count.xml" -o "$work/dir.xml")"
check "merge: no temporary file left" "" "$(ls "$work" | grep -v -E '^(show.txt|demo16.xml|count.xml|notpanel.xml|ours.xml|ours8.xml|merged.xml|total.xml|conflict.xml|keep.xml|dir.xml)$')"

# ------------------------------------------------------------------ real git
repo="$work/repo"
git init -q "$repo"
cd "$repo" || exit 1
git config user.email "test@quorvel.invalid"
git config user.name "Quorvel test"
git config commit.gpgsign false
git config diff.quorvel.textconv "$tool show"
git config merge.quorvel.name "Quorvel panels by meaning"
git config merge.quorvel.driver "$tool merge %O %A %B -o %A"
printf '*.xml diff=quorvel merge=quorvel\n' > .gitattributes
cp "$demo" panel.xml
git add .gitattributes panel.xml && git commit -q -m base
git checkout -q -b colleague
edit "$demo" '>Counter<' '>Count<' panel.xml
git commit -q -am "colleague: counter caption"
git checkout -q -
edit "$demo" '>Plant overview<' '>Plant<' panel.xml
git commit -q -am "mine: title"
check "git diff speaks in properties" "+Page1/Label_1.Caption: Plant" \
  "$(git diff HEAD~1 -- panel.xml | grep '^+Page1')"
check "git log -p too" "-Page1/Label_1.Caption: Plant overview" "$(git log -p -1 -- panel.xml | grep '^-Page1')"
check "git merge through the driver" 0 "$(rc git merge -q --no-edit colleague)"
check "merged panel has both" "Page1/Label_1.Caption: Plant|Page1/Label_2.Caption: Count" \
  "$("$tool" show panel.xml | grep -E '^Page1/Label_[12].Caption' | tr '\n' '|' | sed 's/|$//')"
check "merged panel passes the check" 0 "$(rc "$tool" check panel.xml)"
check "merged panel is Shift_JIS still" '<?xml version="1.0" encoding="Shift_JIS"?>' "$(head -n1 panel.xml | tr -d '\r')"

"$tool" convert panel.xml p16.xml --encoding utf-16 && mv p16.xml panel.xml
git commit -q -am "to UTF-16"
check "git diff of an encoding change: no lines" "0" "$(git diff HEAD~1 -- panel.xml | grep -c '^[-+][^-+]')"

git checkout -q -b other HEAD~1
edit panel.xml '>Count<' '>Other<' p.xml && mv p.xml panel.xml
git commit -q -am "other: counter caption"
git checkout -q -
"$tool" convert panel.xml p8.xml --encoding utf-8
sed -e 's|>Count<|>Mine<|' p8.xml > panel.xml && rm p8.xml
git commit -q -am "mine: counter caption again"
check "git merge with a conflict fails" 1 "$(git merge -q --no-edit other >/dev/null 2>&1; [ $? -ne 0 ] && echo 1 || echo 0)"
check "git lists the panel as unmerged" "UU panel.xml" "$(git status --porcelain | grep panel.xml)"
check "the working file is ours, whole" "Page1/Label_2.Caption: Mine" "$("$tool" show panel.xml | grep '^Page1/Label_2.Caption')"
git merge --abort

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
