# Counts one ctest run into the test script's totals (sourced, not run).
#   vorn_tally BUILD_TREE CONSOLE_LOG
# adds to the variables passed, failed and skipped. ctest counts a skipped entry as passed;
# here it is a failure, since no entry skips as a whole on purpose. A skip inside a Windows
# test program fails that program unless its entry names the case as paired (run by another
# entry, tests/windows/CMakeLists.txt), and each paired skip leaves a line "[  PAIRED  ] ..."
# in the run's output, which ctest keeps in Testing/Temporary/LastTest.log: those count as
# skipped.
vorn_tally() {
  local tree=$1 log=$2
  local total bad paired name
  local unpaired=()
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  bad=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  if [ -z "$total" ] || [ -z "$bad" ]; then
    failed=$((failed + 1))
    return
  fi
  mapfile -t unpaired < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
  for name in ${unpaired[@]+"${unpaired[@]}"}; do
    echo "$name skipped, and no other entry runs it"
  done
  paired=$(grep -c '^\[  PAIRED  \] ' "$tree/Testing/Temporary/LastTest.log" 2>/dev/null || true)
  passed=$((passed + total - bad - ${#unpaired[@]}))
  failed=$((failed + bad + ${#unpaired[@]}))
  skipped=$((skipped + ${paired:-0}))
}
