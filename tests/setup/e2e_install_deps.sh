#!/usr/bin/env bash
# The package-list check that make test runs: it passes for the list as it stands
# and fails, naming the package, when one the build loads is taken out of a copy
# of the list (the Qt OpenGL development package that the Charts configuration
# needs, which once was missing).
# apt-cache answers slowly on a loaded machine:
# test time limit: 600
set -uo pipefail
build=${1:?build folder}
src=${2:?source folder}
check="$src/scripts/check-install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
expect() { # name, expected exit code, needle in the output (may be empty), command...
  local name=$1 code=$2 needle=$3; shift 3
  local out rc
  out=$("$@" 2>&1); rc=$?
  if [ "$rc" = "$code" ] && [[ "$out" == *"$needle"* ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $name (exit $rc, expected $code)"; echo "$out" | sed 's/^/  /'; fi
}

expect "the list as it stands covers the build" 0 "brings every package" bash "$check" "$build"
sed 's/ libqt6opengl6-dev\b//' "$src/scripts/install-deps.sh" >"$work/without-opengl.sh"
expect "a package taken out is named" 1 "libqt6opengl6-dev (owns" bash "$check" "$build" --deps "$work/without-opengl.sh"
printf '#!/bin/sh\necho nothing\n' >"$work/no-list.sh"
expect "a script without a list is no proof" 2 "no packages=( ... ) list" bash "$check" "$build" --deps "$work/no-list.sh"
expect "an unconfigured build is no proof" 2 "configure first" bash "$check" "$work/nowhere"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
