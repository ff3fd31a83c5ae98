#!/usr/bin/env bash
# The automation server from the outside, on a private session bus whose
# environment (offscreen, a SQLite variable store, folders of its own) the
# activated server inherits: activation by the first call, every member through
# quorvel-ctl, the raw interface through gdbus and busctl (introspection, types,
# errors, ownership), objects sharing the window, the process ending with its
# last object or its last client's connection, and a demo panel run against the
# variable store, saved and compared.
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
ctl="$build/bin/quorvel-ctl"
vars="$build/bin/quorvel-vars"
conf="$build/dbus-1/session.conf"
demo="$src/examples/demo.xml"
for f in "$ctl" "$vars" "$build/bin/quorvel" "$conf" "$demo"; do
  [ -e "$f" ] || { echo "missing $f"; exit 1; }
done
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed"; exit 1; }
command -v gdbus >/dev/null || { echo "gdbus is not installed (libglib2.0-bin)"; exit 1; }

work=$(mktemp -d)
bus_pid=""
holders=()
cleanup() {
  for h in "${holders[@]}"; do kill "$h" 2>/dev/null; done
  local p; p=$(server_pid); [ -n "$p" ] && kill "$p" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../x_checks.sh
source "$src/tests/x_checks.sh"
contains() { # name, needle, haystack
  if [[ "$3" == *"$2"* ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1"; echo "  expected to contain: $2"; echo "  actual: $3"; fi
}

# The activated server inherits the bus's environment.
export QT_QPA_PLATFORM=offscreen QUORVEL_LANG=en LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
export QUORVEL_VARS="sqlite:$work/vars.db"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$vars" init --max 100 >/dev/null || { echo "cannot create the variable store"; exit 1; }

dbus-daemon --config-file="$conf" --nofork --nopidfile --print-address=1 >"$work/address" 2>"$work/bus.err" &
bus_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "the private bus did not start"; cat "$work/bus.err"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS
unset DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE

bus() { # method, args...: a call to the bus itself
  local m=$1; shift
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method "org.freedesktop.DBus.$m" "$@" 2>/dev/null
}
has_owner() { bus NameHasOwner Quorvel.clsPanel | grep -q true && echo yes || echo no; }
server_pid() { bus GetConnectionUnixProcessID Quorvel.clsPanel | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'; }
gone() { [ ! -e "/proc/$1" ] || grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }
wait_gone() { for _ in $(seq 100); do gone "$1" && return 0; sleep 0.1; done; return 1; }
# Starts `quorvel-ctl --hold ARGS` in the background; sets holder and holder_out.
hold() {
  holder_out="$work/holder$#.$RANDOM"
  "$ctl" --hold "$@" >"$holder_out" 2>"$holder_out.err" &
  holder=$!
  holders+=("$holder")
  for _ in $(seq 200); do grep -q holding "$holder_out.err" 2>/dev/null && return 0; sleep 0.05; done
  echo "holder did not start: $(cat "$holder_out.err")"; return 1
}
path_of() { sed -n 's/.*holding \(\/Quorvel\/clsPanel\/[0-9]*\).*/\1/p' "$1.err"; }
var() { "$vars" get "$@"; }
count() { "$vars" get "$1" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["count"])'; }

# ---------------------------------------------------------------- activation
check "no server before the first call" no "$(has_owner)"
check "first call starts the server" 0 "$("$ctl" mode)"
# Its only object was released at the end of that call: the process ended.
for _ in $(seq 100); do [ "$(has_owner)" == no ] && break; sleep 0.1; done
check "server gone with its last object" no "$(has_owner)"

hold show
pid=$(server_pid)
contains "activated as the automation server" "--automation" "$(tr '\0' ' ' < "/proc/$pid/cmdline")"
kill -INT "$holder"; wait_exit "the holder after an interrupt" 60 "$holder"
check "holder released on interrupt" 0 $?
wait_gone "$pid"; check "server exits after the release" 0 $?
check "name given up" no "$(has_owner)"

# ---------------------------------------------------------------- every member
out=$("$ctl" open "$demo" interval state visible mode modified start mode visible \
  interval 50 interval interval 500 interval state 2 state state 1 state page 3 page page 1 \
  execute anything hide visible mode show visible stop mode modified \
  save "$work/saved.xml" modified visible 0 visible visible 1 visible 2>"$work/err")
check "member run exit" 0 $?
check "member results" "True|100|0|False|0|False|1|True|50|500|2|0|3||False|1|True|0|False|True|False|False|True" \
  "$(echo "$out" | paste -sd'|')"
check "member run errors" "" "$(cat "$work/err")"
check "empty paths" "True|True" "$("$ctl" open "" save "" | paste -sd'|')"

# ---------------------------------------------------------------- refusals
out=$("$ctl" --keep-going show interval 60 interval 49 interval interval 501 interval page 0 page page 2 page 1 page \
  open "$work/none.xml" modified 2>"$work/err")
check "refusals exit non-zero" 1 $?
check "refused values leave the state" "60|60|1|1|False" "$(echo "$out" | grep -v '^False$' | paste -sd'|')|False"
check "refusal messages" \
  "quorvel-ctl: interval 49: 387: Set not permitted|quorvel-ctl: interval 501: 387: Set not permitted|quorvel-ctl: page 0: 387: Set not permitted|quorvel-ctl: page 2: 387: Set not permitted|quorvel-ctl: open $work/none.xml: failed" \
  "$(paste -sd'|' "$work/err")"
"$ctl" interval 49 >/dev/null 2>&1; check "a refusal ends the verbs" 1 $?
"$ctl" save /proc/no/such/folder/panel.xml modified >"$work/out" 2>/dev/null
check "unwritable save" 1 $?
check "unwritable save says False" "False" "$(head -1 "$work/out")"
"$ctl" --keep-going save /proc/no/such/folder/panel.xml modified >"$work/out" 2>/dev/null
check "unwritable save leaves Modified False" "False|False" "$(paste -sd'|' "$work/out")"
"$ctl" frobnicate >/dev/null 2>&1; check "unknown verb" 2 $?
"$ctl" --help | grep -q "Usage: quorvel-ctl"; check "help" 0 $?

# ---------------------------------------------------------------- raw interface: gdbus, busctl
hold show
path=$(path_of "$holder_out")
pid=$(server_pid)
check "held object path" "/Quorvel/clsPanel/" "${path%[0-9]*}"
intro=$(gdbus introspect --session --dest Quorvel.clsPanel --object-path "$path" --xml)
contains "introspection: interface" '<interface name="Quorvel._clsPanel">' "$intro"
contains "introspection: TimeInterval" '<property name="TimeInterval" type="i" access="readwrite"/>' "$intro"
contains "introspection: Mode read-only" '<property name="Mode" type="i" access="read"/>' "$intro"
contains "introspection: Execute" '<arg name="vntParam" type="v" direction="in"/>' "$intro"
contains "introspection: properties interface" '<interface name="org.freedesktop.DBus.Properties">' "$intro"
contains "factory lists the object" "<node name=\"${path##*/}\"" \
  "$(gdbus introspect --session --dest Quorvel.clsPanel --object-path /Quorvel/clsPanel --xml)"
# Another client may look but not drive.
err=$(gdbus call --session --dest Quorvel.clsPanel --object-path "$path" --method Quorvel._clsPanel.Hide 2>&1)
contains "other client refused" "org.freedesktop.DBus.Error.AccessDenied" "$err"
err=$(gdbus call --session --dest Quorvel.clsPanel --object-path "$path" --method Quorvel._clsPanel.Release 2>&1)
contains "other client cannot release" "AccessDenied" "$err"
check "object still held" True "$("$ctl" visible)"
err=$(gdbus call --session --dest Quorvel.clsPanel --object-path /Quorvel/clsPanel/999 --method Quorvel._clsPanel.Show 2>&1)
contains "no such object" "org.freedesktop.DBus.Error.UnknownObject" "$err"
# A gdbus call is a client of its own: its object goes when it exits.
created=$(gdbus call --session --dest Quorvel.clsPanel --object-path /Quorvel/clsPanel \
  --method Quorvel.clsPanelFactory.Create)
contains "gdbus Create" "(objectpath '/Quorvel/clsPanel/" "$created"
obj=$(echo "$created" | sed "s/.*'\(.*\)'.*/\1/")
for _ in $(seq 50); do
  gdbus introspect --session --dest Quorvel.clsPanel --object-path /Quorvel/clsPanel --xml | grep -q "node name=\"${obj##*/}\"" || break
  sleep 0.1
done
err=$(gdbus call --session --dest Quorvel.clsPanel --object-path "$obj" --method Quorvel._clsPanel.Show 2>&1)
contains "object of a finished client is gone" "UnknownObject" "$err"
if command -v busctl >/dev/null; then
  # (Property values are its owner's to read: only the declarations here.)
  bi=$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" introspect --xml-interface Quorvel.clsPanel "$path" 2>&1)
  contains "busctl: TimeInterval" '<property name="TimeInterval" type="i" access="readwrite"/>' "$bi"
  contains "busctl: Release" '<method name="Release"/>' "$bi"
  err=$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" get-property Quorvel.clsPanel "$path" Quorvel._clsPanel Mode 2>&1)
  contains "busctl: another client's property" "ccess denied" "$err"
  contains "busctl: Create" "/Quorvel/clsPanel/" \
    "$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" call Quorvel.clsPanel /Quorvel/clsPanel Quorvel.clsPanelFactory Create 2>&1)"
  err=$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" set-property Quorvel.clsPanel "$path" Quorvel._clsPanel TimeInterval i 49 2>&1)
  contains "busctl: another client's property" "ccess denied" "$err"
fi
check "server survived all that" "$pid" "$(server_pid)"

# One connection driving the raw interface (GLib's D-Bus, as gdbus uses it):
# variants, wrong types, read-only and refused properties.
# Debian's python3-gi serves the system's Python, whatever else is on PATH.
gipy=/usr/bin/python3
[ -x "$gipy" ] || gipy=python3
if ! "$gipy" -c 'import gi; gi.require_version("Gio", "2.0"); from gi.repository import Gio' 2>/dev/null; then
  failed=$((failed + 1)); echo "FAIL: GLib's Python bindings are missing (python3-gi, gir1.2-glib-2.0)"
else
  raw=$("$gipy" - 2>&1 <<'PY'
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def call(path, iface, member, args=None, out=None):
    try:
        r = bus.call_sync("Quorvel.clsPanel", path, iface, member, args,
                          GLib.VariantType(out) if out else None, 0, 20000, None)
        return r.unpack() if r is not None else None
    except GLib.Error as e:
        name = Gio.DBusError.get_remote_error(e)
        text = e.message.split(name + ": ", 1)[-1]
        return "error " + name + " " + text.split(":")[0]
P = "org.freedesktop.DBus.Properties"
I = "Quorvel._clsPanel"
path = call("/Quorvel/clsPanel", "Quorvel.clsPanelFactory", "Create")[0]
def prop_set(name, value):
    return call(path, P, "Set", GLib.Variant("(ssv)", (I, name, value)))
print(call(path, I, "Execute", GLib.Variant("(sv)", ("cmd", GLib.Variant("i", 7))), "(v)"))
print(prop_set("TimeInterval", GLib.Variant("i", 49)))
print(prop_set("TimeInterval", GLib.Variant("s", "60")))
print(prop_set("Mode", GLib.Variant("i", 1)))
print(prop_set("Page", GLib.Variant("i", 0)))
print(sorted(call(path, P, "GetAll", GLib.Variant("(s)", (I,)))[0].items()))
print(call(path, I, "Release"))
print(call(path, I, "Show"))
PY
)
  check "raw interface" "('',)
error Quorvel.Error.SetNotPermitted 387
error org.freedesktop.DBus.Error.InvalidArgs TimeInterval takes a value of type 'i'
error org.freedesktop.DBus.Error.PropertyReadOnly Read-only property
error Quorvel.Error.SetNotPermitted 387
[('Mode', 0), ('Page', 1), ('TimeInterval', 100), ('Visible', True), ('WindowState', 0)]
()
error org.freedesktop.DBus.Error.UnknownObject No such object" "$raw"
fi

# ---------------------------------------------------------------- two objects, one window
check "second object sees the same window" "True" "$("$ctl" visible interval 300)"
check "the window keeps what the other set" "300" "$("$ctl" interval)"
first=$holder
hold visible
check "a second holder" "True" "$(cat "$holder_out")"
kill -INT "$first"; wait_exit "the first holder after an interrupt" 60 "$first"
sleep 0.3
check "one holder left keeps the server" "$pid" "$(server_pid)"
# A client that dies keeps nothing: the last holder is killed outright.
kill -KILL "$holder"; wait "$holder" 2>/dev/null
wait_gone "$pid"; check "killed client's object released, server exits" 0 $?
check "name given up after the killed client" no "$(has_owner)"

# ---------------------------------------------------------------- the demo panel against the store
hold open "$demo" save "$work/opened.xml"
pid=$(server_pid)
check "held demo opened and saved" "True|True" "$(paste -sd'|' "$holder_out")"
check "start" "1" "$("$ctl" start mode)"
# The start pass writes the initial values of the bound properties.
check "initial values written" "50|0|8421504" "$(var 18 12 5 | paste -sd'|')"
c18=$(count 18)
"$vars" set 18 77 >/dev/null
"$vars" set 1 4242 >/dev/null
check "hidden, still running" "1|False" "$("$ctl" hide mode visible | paste -sd'|')"
sleep 0.5
check "run mode while hidden" "1" "$("$ctl" mode)"
check "show repeats the start pass" "True" "$("$ctl" show visible)"
check "initial value written again" "50" "$(var 18)"
check "written once more" "$((c18 + 2))" "$(count 18)"
check "a variable only shown stays as written" "4242" "$(var 1)"
check "page switch in run mode" "2|1" "$("$ctl" page 2 page mode | paste -sd'|' | cut -d'|' -f1-2)"
check "stop" "0|False" "$("$ctl" page 1 stop mode modified | paste -sd'|')"
check "save after the run" "True|False" "$("$ctl" save "$work/after.xml" modified | paste -sd'|')"
cmp -s "$work/opened.xml" "$work/after.xml"; check "running changed nothing in the panel" 0 $?
[ -d "$work/after.img" ] || [ ! -d "$work/opened.img" ]; check "picture library beside the saved panel" 0 $?
kill -INT "$holder"; wait_exit "the holder after an interrupt" 60 "$holder"
wait_gone "$pid"; check "server exits at the end" 0 $?
# The saved panel, run by a user's own window against the same store, shows the
# written value (a picture for whoever looks: run.png in the build folder).
QT_QPA_PLATFORM=offscreen "$build/bin/quorvel" "$work/after.xml" --run --screenshot "$build/automation-run.png" \
  >/dev/null 2>&1
check "saved panel runs" 0 $?

# ---------------------------------------------------------------- ended by SIGTERM
# A server ended as a service manager ends it, while a client holds an object with
# a running panel: the window is unloaded and the program ends by itself, status 0.
"$build/bin/quorvel" --automation >"$work/server.log" 2>&1 &
server=$!
wait_until "the started server's name on the bus" 30 eval '[ "$(server_pid)" = "$server" ]'
hold open "$demo" start
check "held server opened the panel" "True" "$(cat "$holder_out")"
check "held server runs the panel" "1" "$("$ctl" mode)"
end_cleanly "the automation server with a client" "$server"
check "name given up after SIGTERM" no "$(has_owner)"
kill -INT "$holder" 2>/dev/null; wait_exit "the holder after its server ended" 60 "$holder"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
