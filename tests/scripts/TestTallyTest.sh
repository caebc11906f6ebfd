#!/usr/bin/env bash
# The test script's tally against real ctest runs of a small project: a skipped entry is a
# failure, a paired skip reported inside an entry counts as skipped, and output that is no
# ctest summary counts as one failure.
set -euo pipefail
source "$(dirname "$0")/../../scripts/test-tally.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Runs ctest on a project whose tests are the given "name:shell command" pairs (exit status
# 77 is a skip) and tallies it; prints "passed failed skipped".
tally_of() {
  local project="$dir/project" pair
  rm -rf "$project" "$dir/build"
  mkdir -p "$project"
  {
    echo 'cmake_minimum_required(VERSION 3.24)'
    echo 'project(Tally NONE)'
    echo 'enable_testing()'
    for pair in "$@"; do
      echo "add_test(NAME ${pair%%:*} COMMAND sh -c \"${pair#*:}\")"
      echo "set_tests_properties(${pair%%:*} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)"
    done
  } >"$project/CMakeLists.txt"
  cmake -S "$project" -B "$dir/build" >/dev/null
  ctest --test-dir "$dir/build" >"$dir/console.log" 2>&1 || true
  passed=0 failed=0 skipped=0
  vorn_tally "$dir/build" "$dir/console.log" >"$dir/tally.txt"
  echo "$passed $failed $skipped"
}

expect() {
  if [ "$1" != "$2" ]; then
    echo "$3: expected \"$2\", got \"$1\"" >&2
    cat "$dir/console.log" "$dir/tally.txt" >&2
    exit 1
  fi
}

pairedLine="echo '[  PAIRED  ] Suite.Case skipped here, runs in another entry'"
expect "$(tally_of 'one:true' 'two:true')" "2 0 0" "all passing"
expect "$(tally_of 'one:true' 'two:false' 'three:exit 77')" "1 2 0" "a skipped entry"
grep -qx 'three skipped, and no other entry runs it' "$dir/tally.txt" || { echo "the skip is not named" >&2; exit 1; }
expect "$(tally_of 'one:true' "two:$pairedLine; $pairedLine")" "2 0 2" "paired skips"
echo 'no summary here' >"$dir/console.log"
passed=0 failed=0 skipped=0
vorn_tally "$dir/build" "$dir/console.log" >/dev/null
expect "$passed $failed $skipped" "0 1 0" "no ctest summary"
