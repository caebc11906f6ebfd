#!/usr/bin/env bash
# Builds the saver and the start-up benchmark in a release windows tree of its own (-O2)
# and runs it under Wine, on a private Xvfb when no display is set: the time from the
# saver's start to its first scene frame, whole and by part, then frames per second at
# 1024x768 and the saver thread's processor time per frame. Figures only, no verdicts
# beyond the goal printed beside the start-up time.
#   bench/startup.sh [seconds of frames]   (10 unless given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/env.sh"
source "$root/scripts/xvfb.sh"
build="$root/build/bench-windows"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" --target Dustvale startup_bench -- -j2 >/dev/null
cleanup() {
  [ -n "${VORN_XVFB_PID:-}" ] && kill "$VORN_XVFB_PID" 2>/dev/null
  return 0
}
trap cleanup EXIT
vorn_start_xvfb
wineboot -i >/dev/null 2>&1 || true
saver=$(winepath -w "$build/host/Dustvale.scr")
wine "$build/bench/startup_bench.exe" "$saver" "$@"
