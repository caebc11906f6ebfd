#!/usr/bin/env bash
# Runs the built Dustvale.scr "/s" for a long while (10 minutes unless given in seconds)
# under Wine on a private Xvfb, in a Wine prefix of its own so that tests can run beside
# it. Every 10 seconds it samples the saver process's private memory (private clean and
# dirty pages, from /proc); at the end it presses a key, checks that the saver ended in
# order (exit status 0, last log line "Конец лога."), prints the samples and whether the
# memory stayed flat after the first minute (see the verdict below). Not part of the tests;
# exits 0 when the saver ended in order.
#   scripts/soak.sh [seconds]
set -uo pipefail
export VORN_WINEPREFIX="${VORN_WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/soak-wineprefix}"
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/xvfb.sh"
seconds=${1:-600}
scr="$VORN_BUILD/windows/host/Dustvale.scr"
[ -f "$scr" ] || { echo "soak.sh: build the saver first (scripts/build.sh windows Dustvale)" >&2; exit 1; }

unset DISPLAY
vorn_start_xvfb || { echo "soak.sh: Xvfb did not start" >&2; exit 1; }
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "${VORN_XVFB_PID:-}" ] && kill "$VORN_XVFB_PID" 2>/dev/null
  return 0
}
trap cleanup EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  DISPLAY= wineboot --init >/dev/null 2>&1 || true
  wineserver -w
fi
logs=("$WINEPREFIX"/drive_c/users/*/AppData/Roaming/HALVARD\ Studio/VornLog.txt)
rm -f "${logs[@]}"

wine "$scr" /s &
launcher=$!
# The Windows process is the wine process whose command line names the saver: the
# launcher itself or one of its descendants.
saver_pid() {
  local pid
  for pid in $launcher $(pgrep -P "$launcher") $(pgrep -P "$(pgrep -P "$launcher" | head -n 1)" 2>/dev/null); do
    tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q 'Dustvale\.scr' && { echo "$pid"; return 0; }
  done
  return 1
}
private_kb() {
  awk '/^Private_(Clean|Dirty):/ { sum += $2 } END { print sum + 0 }' "/proc/$1/smaps_rollup" 2>/dev/null
}

pid=
for i in $(seq 1 100); do
  pid=$(saver_pid) && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "soak.sh: the saver process was not found" >&2; exit 1; }
echo "soak: saver pid $pid, $seconds s, a sample every 10 s"
samples=()
for ((t = 10; t <= seconds; t += 10)); do
  sleep 10
  kill -0 "$pid" 2>/dev/null || { echo "soak.sh: the saver ended by itself after $t s" >&2; break; }
  kb=$(private_kb "$pid")
  samples+=("$t:$kb")
  echo "  ${t}s private ${kb} kB"
done

ended=no
if kill -0 "$pid" 2>/dev/null; then
  # A key press as from a user coming back; the saver's full-screen window has the focus.
  xdotool key space
  for i in $(seq 1 300); do
    kill -0 "$launcher" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
fi
if [ "$ended" != yes ]; then
  echo "soak.sh: the key press did not end the saver; stopping its Wine server" >&2
  wineserver -k >/dev/null 2>&1
fi
wait "$launcher" 2>/dev/null
status=$?
log=("$WINEPREFIX"/drive_c/users/*/AppData/Roaming/HALVARD\ Studio/VornLog.txt)
last=$(iconv -f CP1251 -t UTF-8 < "${log[0]}" 2>/dev/null | tr -d '\r' | grep -av '^$' | tail -n 1)
orderly=no
[ "$ended" = yes ] && [ "$status" -eq 0 ] && [ "$last" = "INFO. Конец лога." ] && orderly=yes
echo "ended on the key press: $ended, exit status $status, last log line: $last"
echo "orderly end: $orderly"

# Flat: the samples after the first minute, split into two halves; the later half's lowest
# and highest are at most 2 MB or 2 % above the earlier half's. A block the process takes
# and gives back again (the drivers' buffers) shows in both halves and is not growth.
verdict=$(printf '%s\n' "${samples[@]}" | awk -F: '
  $1 > 60 { t[n] = $1; kb[n] = $2; n++ }
  END {
    if (n < 4) { print "too short to tell"; exit }
    h = int(n / 2)
    for (i = 0; i < n; i++) {
      half = i < h ? 1 : 2
      if (lo[half] == "" || kb[i] < lo[half]) lo[half] = kb[i]
      if (kb[i] > hi[half]) hi[half] = kb[i]
    }
    allow = lo[1] * 0.02; if (allow < 2048) allow = 2048
    flat = lo[2] - lo[1] <= allow && hi[2] - hi[1] <= allow
    printf "after the first minute: %d to %d kB up to %d s, %d to %d kB after: %s\n", lo[1], hi[1], t[h - 1], lo[2],
      hi[2], flat ? "flat" : "growing"
  }')
echo "memory $verdict"
[ "$orderly" = yes ]
