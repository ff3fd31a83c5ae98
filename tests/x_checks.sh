# Sourced by the end-to-end test scripts: counts their checks. Each script prints
# "$passed passed, $failed failed" at its end and exits with [ "$failed" -eq 0 ].
passed=0
failed=0
check() { # name, expected, actual
  if [ "$2" == "$3" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; fi
}
