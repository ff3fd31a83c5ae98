#!/usr/bin/env bash
# Runs every test of a sanitizer build (make sanitize). A leak, an invalid memory
# access or undefined behaviour ends the test that ran into it with a failure.
# Leaks of system libraries that the program cannot free are listed, each with
# its reason, in scripts/lsan.supp.
set -euo pipefail
build=${1:-build-sanitize}
src=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$src/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$src/scripts/ubsan.supp"
start=$(date +%s)
status=0
bash "$src/scripts/test.sh" "$build" || status=$?
echo "sanitizer tests: $(( $(date +%s) - start )) s"
exit $status
