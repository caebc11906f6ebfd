#!/usr/bin/env bash
# Builds the Direct3D 9 benchmark in a release windows tree of its own (-O2) and runs it
# under Wine, on a private Xvfb when no display is set.
#   bench/d3d9_bench.sh [pairs]   (pairs of timed runs per comparison, 21 unless given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/env.sh"
source "$root/scripts/xvfb.sh"
build="$root/build/bench-windows"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build" --target d3d9_bench -- -j2 >/dev/null
cleanup() {
  [ -n "${VORN_XVFB_PID:-}" ] && kill "$VORN_XVFB_PID" 2>/dev/null
  return 0
}
trap cleanup EXIT
vorn_start_xvfb
wine "$build/bench/d3d9_bench.exe" "$@"
