#!/usr/bin/env bash
# quorvel-panel from the outside: the demo panel as the generator writes it and as
# it survives conversions through the three encodings (byte for byte), the binding
# list in both forms, the validation report with its exit codes, and the errors.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
tool="$build/bin/quorvel-panel"
[ -x "$tool" ] || { echo "quorvel-panel not built at $tool"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
rc() { "$@" >/dev/null 2>&1; echo $?; }
# The child element names of the first element named $2 in Shift_JIS file $1.
children() {
  python3 - "$1" "$2" <<'EOF'
import re, sys
text = open(sys.argv[1], 'rb').read().decode('cp932')
body = re.search(r'<%s Object="True"[^>]*>(.*?)</%s>' % (sys.argv[2], sys.argv[2]), text, re.S).group(1)
print(' '.join(re.findall(r'^\s*<(\w+)', body, re.M)))
EOF
}

# ------------------------------------------------------------------ the demo panel
demo="$src/examples/demo.xml"
check "make-demo" 0 "$(rc "$tool" make-demo "$work/demo.xml")"
check "committed demo is what the generator writes" "same" "$(cmp -s "$demo" "$work/demo.xml" && echo same)"
check "declaration line" '3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d2253686966745f4a4953223f3e0d0a' \
  "$(head -c 44 "$demo" | od -An -tx1 | tr -d ' \n')"
check "ends with CR LF" "</clsPages>" "$(tail -c 13 "$demo" | tr -d '\r\n')"
check "last bytes" "0d0a" "$(tail -c 2 "$demo" | od -An -tx1 | tr -d ' \n')"
check "label element order" \
  "m_strKey m_bEnableCtrl m_lZOrder m_lHeight m_lWidth m_lTop m_lLeft m_strUsage ICtrl_AutoUpdate ICtrl_ModifyData Name Usage Caption Alignment Appearance BorderStyle Font BackColor ForeColor Enabled Visible AutoUpdate Height Width Top Left" \
  "$(children "$demo" clsCtrlLabel)"
check "image element order" \
  "m_strKey m_bEnableCtrl m_lZOrder m_lHeight m_lWidth m_lTop m_lLeft m_strUsage m_varAreaPosSt m_varAreaPosEd ICtrl_AutoUpdate ICtrl_ModifyData Name Usage Picture VarsPicture AreaBoxStart AreaBoxEnd Appearance BorderStyle Stretch Enabled Visible AutoUpdate Height Width Top Left" \
  "$(children "$demo" clsCtrlImage)"
check "colours only in decimal" "0" "$(grep -cE '<[A-Za-z]*Color[A-Za-z]*( VT="8")?>&amp;H' "$demo")"
check "page colour canonical" '<BackColor VT="8">-2147483633</BackColor>' "$(grep -m1 -o '<BackColor VT="8">[^<]*</BackColor>' "$demo")"
check "bound colour keeps its binding" '<FillColor VT="8">8421504;#+5</FillColor>' "$(grep -o '<FillColor VT="8">[^<]*</FillColor>' "$demo")"
check "strings carry VT 8" '<Caption VT="8">Plant overview</Caption>' "$(grep -o '<Caption VT="8">Plant overview</Caption>' "$demo")"
check "numbers carry no VT" "0" "$(grep -cE '<(Alignment|m_lZOrder|PageIndex|Locked|Count)[^>]*VT=' "$demo")"
check "no live-control references" "0" "$(grep -cE 'm_objCtrl|m_objuctlPage' "$demo")"
check "every kind present" "17" "$(grep -oE '<clsCtrl[A-Za-z]+ Object' "$demo" | sort -u | wc -l)"
check "demo passes the check" "0" "$(rc "$tool" check "$demo")"

# ------------------------------------------------------------------ conversions
check "convert to shift_jis" 0 "$(rc "$tool" convert "$demo" "$work/a.xml")"
check "convert keeps every byte" "same" "$(cmp -s "$demo" "$work/a.xml" && echo same)"
"$tool" convert "$work/a.xml" "$work/b.xml" 2>/dev/null
check "converting twice gives identical bytes" "same" "$(cmp -s "$work/a.xml" "$work/b.xml" && echo same)"

check "convert to utf-8" 0 "$(rc "$tool" convert "$demo" "$work/u8.xml" --encoding utf-8)"
check "utf-8 declaration, no byte-order mark" '<?xml version="1.0" encoding="UTF-8"?>' "$(head -n1 "$work/u8.xml" | tr -d '\r')"
check "utf-8 body equals the shift_jis body" "same" \
  "$(cmp -s <(tail -n +2 "$work/u8.xml") <(tail -n +2 "$demo" | head -c -2) && echo same)"
check "convert to utf-16" 0 "$(rc "$tool" convert "$demo" "$work/u16.xml" --encoding=UTF-16)"
check "utf-16 byte-order mark" "fffe3c003f00" "$(head -c 6 "$work/u16.xml" | od -An -tx1 | tr -d ' \n')"
check "utf-16 declaration" '<?xml version="1.0" encoding="UTF-16"?>' "$(iconv -f UTF-16 -t UTF-8 "$work/u16.xml" | head -n1 | tr -d '\r')"
for enc in u8 u16; do
  "$tool" convert "$work/$enc.xml" "$work/$enc-back.xml" 2>/dev/null
  check "$enc back to shift_jis gives the demo again" "same" "$(cmp -s "$demo" "$work/$enc-back.xml" && echo same)"
  "$tool" convert "$work/$enc.xml" "$work/$enc-again.xml" --encoding "$([ $enc = u8 ] && echo utf-8 || echo utf-16)" 2>/dev/null
  check "$enc to $enc gives identical bytes" "same" "$(cmp -s "$work/$enc.xml" "$work/$enc-again.xml" && echo same)"
done

# ------------------------------------------------------------------ bindings
cat > "$work/small.xml" <<'EOF'
<?xml version="1.0" encoding="Shift_JIS"?>
<clsPages Object="True">
  <Collection Object="True" Property="m_colPages">
    <clsPage Object="True" Index="1">
      <Collection Object="True" Property="m_colLabelCtrls">
        <clsCtrlLabel Object="True" Index="1">
          <m_strKey VT="8">Label_1</m_strKey>
          <Caption VT="8">;#+5</Caption>
          <ForeColor VT="8">&amp;HFF;#*6</ForeColor>
        </clsCtrlLabel>
      </Collection>
      <Collection Object="True" Property="m_colButtonCtrls">
        <clsCtrlButton Object="True" Index="1">
          <m_strKey VT="8">Button_1</m_strKey>
          <Caption VT="8">Go	now;#x7</Caption>
          <VarsValue VT="8">;#-11</VarsValue>
          <PageIndex>2</PageIndex>
        </clsCtrlButton>
      </Collection>
      <Collection Object="True" Property="m_colTextCtrls">
        <clsCtrlText Object="True" Index="1">
          <m_strKey VT="8">Text_1</m_strKey>
          <Text VT="8">12;#</Text>
        </clsCtrlText>
      </Collection>
      <Name VT="8">Main</Name>
      <BackColor VT="8">&amp;H8000000F;#+3</BackColor>
    </clsPage>
    <clsPage Object="True" Index="2">
      <Collection Object="True" Property="m_colCheckCtrls">
        <clsCtrlCheck Object="True" Index="1">
          <m_strKey VT="8">Check_1</m_strKey>
          <m_strUsage VT="8">note;#+9</m_strUsage>
          <Value VT="8">1;#-11</Value>
        </clsCtrlCheck>
      </Collection>
      <Name VT="8">Second</Name>
    </clsPage>
  </Collection>
</clsPages>
EOF
expected=$(printf '%s\n' \
  $'1\tMain\tLabel_1\tCaption\t+\t5\t' \
  $'1\tMain\tLabel_1\tForeColor\t*\t6\t&HFF' \
  $'1\tMain\tButton_1\tCaption\tx\t7\tGo\\tnow' \
  $'1\tMain\tButton_1\tVarsValue\t-\t11\t' \
  $'1\tMain\t\tBackColor\t+\t3\t&H8000000F' \
  $'2\tSecond\tCheck_1\tm_strUsage\t+\t9\tnote' \
  $'2\tSecond\tCheck_1\tUsage\t+\t9\tnote' \
  $'2\tSecond\tCheck_1\tValue\t-\t11\t1')
check "bindings tsv" "$expected" "$("$tool" bindings "$work/small.xml" 2>/dev/null)"
json=$("$tool" bindings "$work/small.xml" --json 2>/dev/null)
check "bindings json" \
  "[(1, 'Main', 'Label_1', 'Caption', '+', 5, ''), (1, 'Main', 'Label_1', 'ForeColor', '*', 6, '&HFF'), (1, 'Main', 'Button_1', 'Caption', 'x', 7, 'Go\tnow'), (1, 'Main', 'Button_1', 'VarsValue', '-', 11, ''), (1, 'Main', '', 'BackColor', '+', 3, '&H8000000F'), (2, 'Second', 'Check_1', 'm_strUsage', '+', 9, 'note'), (2, 'Second', 'Check_1', 'Usage', '+', 9, 'note'), (2, 'Second', 'Check_1', 'Value', '-', 11, '1')]" \
  "$(python3 -c 'import json,sys; print([(b["page"], b["pageName"], b["control"], b["property"], b["direction"], b["variable"], b["value"]) for b in json.loads(sys.argv[1])])' "$json")"
check "demo bindings: ten inputs, ten outputs" "10 10" \
  "$("$tool" bindings "$demo" 2>/dev/null | awk -F'\t' '$5=="+"{i++} $5=="-"{o++} END{print i, o}')"
check "demo binds variables 1-20 once each" "$(seq 1 20 | paste -sd' ')" \
  "$("$tool" bindings "$demo" 2>/dev/null | cut -f6 | sort -n | paste -sd' ')"

# ------------------------------------------------------------------ check
check "shared output: exit 0" 0 "$(rc "$tool" check "$work/small.xml")"
check "shared output warning" "warning: variable 11 is written by page 1 Button_1 VarsValue, page 2 Check_1 Value" \
  "$("$tool" check "$work/small.xml" 2>&1 >/dev/null | grep '^warning')"
# A picture only newer readers know is named: a warning, the check still passes.
cat > "$work/png.xml" <<'EOF'
<?xml version="1.0" encoding="Shift_JIS"?>
<clsPages Object="True">
  <Collection Object="True" Property="m_colPages">
    <clsPage Object="True" Index="1">
      <Collection Object="True" Property="m_colImageCtrls">
        <clsCtrlImage Object="True" Index="1">
          <m_strKey VT="8">Image_1</m_strKey>
          <Picture VT="8">valve.png</Picture>
        </clsCtrlImage>
        <clsCtrlImage Object="True" Index="2">
          <m_strKey VT="8">Image_2</m_strKey>
          <Picture VT="8">pump.bmp</Picture>
        </clsCtrlImage>
      </Collection>
      <Name VT="8">P</Name>
    </clsPage>
  </Collection>
</clsPages>
EOF
check "png picture: exit 0" 0 "$(rc "$tool" check "$work/png.xml")"
check "png picture warning" \
  'warning: page 1 Image_1 Picture uses "valve.png": a reader of this panel must know PNG and JPEG (.jpeg) pictures' \
  "$("$tool" check "$work/png.xml" 2>&1 >/dev/null | grep '^warning')"
cat > "$work/refused.xml" <<'EOF'
<?xml version="1.0" encoding="Shift_JIS"?>
<clsPages Object="True">
  <Collection Object="True" Property="m_colPages">
    <clsPage Object="True" Index="1">
      <Collection Object="True" Property="m_colHscrollCtrls">
        <clsCtrlHScroll Object="True" Index="1">
          <m_strKey VT="8">HScroll_1</m_strKey>
          <Value VT="8">abc</Value>
        </clsCtrlHScroll>
      </Collection>
      <Collection Object="True" Property="m_colVscrollCtrls">
        <clsCtrlVScroll Object="True" Index="1">
          <m_strKey VT="8">VScroll_1</m_strKey>
          <Max VT="8">40000</Max>
        </clsCtrlVScroll>
      </Collection>
      <Collection Object="True" Property="m_colShapeCtrls">
        <clsCtrlShape Object="True" Index="1">
          <m_strKey VT="8">Shape_1</m_strKey>
          <BorderWidth>11</BorderWidth>
        </clsCtrlShape>
      </Collection>
      <Collection Object="True" Property="m_colButtonCtrls">
        <clsCtrlButton Object="True" Index="1">
          <m_strKey VT="8">Button_1</m_strKey>
          <Height>29</Height>
        </clsCtrlButton>
      </Collection>
      <Name VT="8">P</Name>
      <BackColor VT="8"></BackColor>
    </clsPage>
  </Collection>
</clsPages>
EOF
check "refused values: exit 1" 1 "$(rc "$tool" check "$work/refused.xml")"
expected=$(printf '%s\n' \
  $'1\tButton_1\tHeight\tInvalid Value.' \
  $'1\tHScroll_1\tValue\tInvalid Value.' \
  $'1\tVScroll_1\tMax\t "Max is Numeric expression from -32727 through 32727."' \
  $'1\tShape_1\tBorderWidth\tBorderWidth is Numeric expression from 1 through 10.')
check "refused values listed" "$expected" "$("$tool" check "$work/refused.xml" 2>/dev/null)"
# The designer's language rule: --lang, else QUORVEL_LANG, else the desktop's.
ja_width=$(grep -P '^515\t' "$src/src/platform/strings/strings_ja.tsv" | cut -f2)
japanese=$("$tool" --lang ja check "$work/refused.xml" 2>/dev/null)
check "--lang ja: Japanese messages" $'1\tShape_1\tBorderWidth\t'"$ja_width" "$(echo "$japanese" | tail -n1)"
check "--lang ja: Japanese, not English" "differ" "$([ "$japanese" != "$expected" ] && echo differ)"
check "QUORVEL_LANG=ja: as --lang ja" "$japanese" "$(QUORVEL_LANG=ja "$tool" check "$work/refused.xml" 2>/dev/null)"
check "LANG=ja_JP.UTF-8: as --lang ja" "$japanese" \
  "$(env -u QUORVEL_LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ja_JP.UTF-8 "$tool" check "$work/refused.xml" 2>/dev/null)"
check "--lang en over QUORVEL_LANG=ja" "$expected" \
  "$(QUORVEL_LANG=ja "$tool" check --lang en "$work/refused.xml" 2>/dev/null)"
check "unknown language refused" 2 "$(rc "$tool" --lang fr check "$work/refused.xml")"

# Values a load cannot keep as they stand: the check names each one, and what
# convert writes is what the designer writes (the same read keeps the same).
cat > "$work/numbers.xml" <<'EOF'
<?xml version="1.0" encoding="Shift_JIS"?>
<clsPages Object="True">
  <Collection Object="True" Property="m_colPages">
    <clsPage Object="True" Index="1">
      <Collection Object="True" Property="m_colLabelCtrls">
        <clsCtrlLabel Object="True" Index="1">
          <m_strKey VT="8">Label_1</m_strKey>
          <Font VT="8">Arial,1e39,False,False,False,False</Font>
          <Top>99999999999999999999</Top>
          <Left>1;#*</Left>
        </clsCtrlLabel>
        <clsCtrlLabel Object="True" Index="2">
          <m_strKey VT="8">Label_2</m_strKey>
          <Font VT="8">Arial,nan,False,False,False,False</Font>
          <Left>1e308</Left>
        </clsCtrlLabel>
      </Collection>
      <Name VT="8">P</Name>
    </clsPage>
  </Collection>
</clsPages>
EOF
check "values a load changes: exit 1" 1 "$(rc "$tool" check "$work/numbers.xml")"
check "values a load changes: listed" \
  "$(printf '%s\n' \
    $'1\tLabel_1\tFont\t"Arial,1e39,False,False,False,False" replaced by the default font' \
    $'1\tLabel_1\tTop\t"99999999999999999999" left out: Overflow' \
    $'1\tLabel_1\tLeft\t"1;#*" left out: Type mismatch' \
    $'1\tLabel_2\tFont\t"Arial,nan,False,False,False,False" replaced by the default font' \
    $'1\tLabel_2\tLeft\t"1e308" left out: Overflow')" \
  "$("$tool" check "$work/numbers.xml" 2>/dev/null)"
"$tool" convert "$work/numbers.xml" "$work/numbers-out.xml" >/dev/null 2>&1
check "convert writes the default font" "2" "$(grep -c '<Font VT="8">Arial,9,False,False,False,False</Font>' "$work/numbers-out.xml")"
check "convert writes what the load kept (the defaults)" "<Top>300</Top> <Left>300</Left> <Top>300</Top> <Left>300</Left>" \
  "$(grep -oE '<(Top|Left)>[^<]*</(Top|Left)>' "$work/numbers-out.xml" | paste -sd' ')"
check "the converted file passes the check" 0 "$(rc "$tool" check "$work/numbers-out.xml")"

# ------------------------------------------------------------------ errors
check "help" 0 "$(rc "$tool" --help)"
check "help names the commands" "3" "$("$tool" --help 2>/dev/null | grep -cE '^  (bindings|check|convert) ')"
check "no command" 2 "$(rc "$tool")"
check "unknown command" 2 "$(rc "$tool" frobnicate)"
check "missing file" 2 "$(rc "$tool" bindings "$work/none.xml")"
check "missing file says so" "quorvel-panel: cannot open $work/none.xml: No such file or directory" \
  "$("$tool" bindings "$work/none.xml" 2>&1 | grep '^quorvel-panel')"
printf '<clsPages Object="True"><Collection>' > "$work/broken.xml"
check "malformed file" 2 "$(rc "$tool" check "$work/broken.xml")"
check "malformed file, one line" "1" "$("$tool" convert "$work/broken.xml" "$work/out.xml" 2>&1 | grep -c '^quorvel-panel: malformed XML at line 1')"
check "nothing written for a malformed file" "absent" "$([ -e "$work/out.xml" ] && echo present || echo absent)"
printf '<?xml version="1.0"?><html/>' > "$work/other.xml"
check "not a panel" 2 "$(rc "$tool" bindings "$work/other.xml")"
: > "$work/empty.xml"
check "empty file" 2 "$(rc "$tool" convert "$work/empty.xml" "$work/out.xml")"
check "unknown encoding" 2 "$(rc "$tool" convert "$demo" "$work/x.xml" --encoding latin1)"
check "convert needs two files" 2 "$(rc "$tool" convert "$demo")"
check "unwritable output" 2 "$(rc "$tool" convert "$demo" "$work/no/such/dir/x.xml")"
check "directory as input" 2 "$(rc "$tool" bindings "$work")"
check "unknown option" 2 "$(rc "$tool" bindings "$demo" --yaml)"
head -c 3000 /dev/urandom > "$work/noise.xml"
check "random bytes" 2 "$(rc "$tool" check "$work/noise.xml")"

# Hostile paths: devices and FIFOs are no panel files, and no save replaces one.
check "endless device refused" 2 "$(timeout 20 "$tool" check /dev/zero >/dev/null 2>&1; echo $?)"
check "endless device named" 1 "$(timeout 20 "$tool" check /dev/urandom 2>&1 | grep -c 'not a regular file')"
mkfifo "$work/in.fifo" "$work/out.fifo"
check "fifo as input refused" 2 "$(timeout 20 "$tool" bindings "$work/in.fifo" >/dev/null 2>&1; echo $?)"
check "fifo as output refused" 2 "$(timeout 20 "$tool" convert "$demo" "$work/out.fifo" >/dev/null 2>&1; echo $?)"
check "fifo left a fifo" "fifo" "$([ -p "$work/out.fifo" ] && echo fifo || echo replaced)"

echo "passed: $passed, failed: $failed"
[ "$failed" -eq 0 ]
