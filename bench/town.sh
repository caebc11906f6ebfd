#!/usr/bin/env bash
# Builds the saver and the town benchmark in a release windows tree of its own (-O2) and
# runs it under Wine, on a private Xvfb when no display is set: the town at 1024x768 over
# one whole camera tour, frames per second, draw calls and processor time per frame,
# against the same tour without the film effect and the bare clear-and-present loop, then
# shot by shot. Figures only, no verdicts beyond the goals printed beside them.
#   bench/town.sh [seconds of scene time per frame]   (0.2 unless given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/env.sh"
source "$root/scripts/xvfb.sh"
build="$root/build/bench-windows"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
# The content build's own line (the archive's size and the time the town took) is shown
# when the archive is made anew.
cmake --build "$build" --target Dustvale town_bench -- -j2 | grep -F "Media.rar2:" || true
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "${VORN_XVFB_PID:-}" ] && kill "$VORN_XVFB_PID" 2>/dev/null
  return 0
}
trap cleanup EXIT
vorn_start_xvfb
wineboot -i >/dev/null 2>&1 || true
saver=$(winepath -w "$build/host/Dustvale.scr")
echo "Dustvale.scr: $(stat -c %s "$build/host/Dustvale.scr") bytes, Media.rar2: $(stat -c %s "$build/host/Media.rar2") bytes"
wine "$build/bench/town_bench.exe" "$saver" "$@"
