# Sourced by the end-to-end test scripts: counts their checks. Each script prints
# "$passed passed, $failed failed" at its end and exits with [ "$failed" -eq 0 ].
passed=0
failed=0
check() { # name, expected, actual
  if [ "$2" == "$3" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; fi
}

# Every wait has a deadline and, when it passes, says what it waited for: a hang
# fails the script in seconds with a reason instead of running into CTest's limit.
fail_wait() { failed=$((failed + 1)); echo "FAIL: waited $2 s for $1"; }

# Repeats a command until it succeeds, at most SECONDS; returns 1 after a failure
# naming WHAT was waited for.
wait_until() { # what, seconds, command...
  local what=$1 secs=$2 end; shift 2
  end=$(($(date +%s%N) / 1000000 + secs * 1000))
  until "$@"; do
    if [ $(($(date +%s%N) / 1000000)) -ge "$end" ]; then fail_wait "$what" "$secs"; return 1; fi
    sleep 0.05
  done
}

# Waits at most SECONDS for a background child to end and returns its exit status;
# one still running then is killed, counted as a failure and answered with 124.
wait_exit() { # what, seconds, pid
  local what=$1 secs=$2 pid=$3
  if wait_until "$what to end" "$secs" eval "! kill -0 $pid 2>/dev/null"; then
    wait "$pid"; return $?
  fi
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  return 124
}

# Ends a program as a session or service manager does (SIGTERM) and checks that
# it ends by itself within the deadline with status 0. Quorvel then unloads its
# window and returns from main, so a sanitizer build's leak check runs at exit and
# a leak fails the status. The caller clears the pid it keeps for its clean-up.
end_cleanly() { # what, pid
  kill -TERM "$2" 2>/dev/null
  wait_exit "$1 after SIGTERM" 60 "$2"
  check "$1 ends with status 0 on SIGTERM" 0 $?
}
