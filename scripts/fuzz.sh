#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build (make fuzz) for a bounded time, starting
# from its seeds in fuzz/corpus/<target>/ (never written to) and a working corpus
# in the build folder. Prints the executions each reached; a crash, leak or
# undefined behaviour stops with the input that caused it in <build>/fuzz/.
set -euo pipefail
build=$(cd "${1:-build-fuzz}" && pwd) # absolute: each target runs inside its folder
seconds=${2:-60}
src=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
status=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue # not the generated folders beside them
  name=$(basename "$exe")
  # FUZZ_ONLY="fuzz_a fuzz_b" runs just those.
  if [ -n "${FUZZ_ONLY:-}" ] && [[ " $FUZZ_ONLY " != *" $name "* ]]; then continue; fi
  seeds="$src/fuzz/corpus/$name"
  work="$build/fuzz/corpus-$name"
  mkdir -p "$work"
  log="$build/fuzz/$name.log"
  # Targets about sizes say how long their inputs may grow ("// fuzz-max-len: N").
  max_len=$(grep -o 'fuzz-max-len: *[0-9]*' "$src/fuzz/$name.cpp" 2>/dev/null | grep -o '[0-9]*$' || true)
  max_len=${max_len:-65536}
  if (cd "$build/fuzz" && "$exe" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" "$seeds") >"$log" 2>&1; then
    result="no findings"
  else
    result="FINDING (see $log)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  printf '%-22s %10s executions in %ss: %s\n' "$name" "$runs" "$seconds" "$result"
done
exit $status
