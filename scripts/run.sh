#!/usr/bin/env bash
# Sets up, builds and starts Dustvale.scr "/s" under Wine. On a display it runs until
# input ends it. Without one it starts Xvfb, lets the saver run about 20 seconds, saves
# screenshots, ends the saver with a real mouse click if it still runs, then shows the
# preview ("/p" without a parent: a small pop-up) for a screenshot too, and prints where
# the screenshots and the saver's log are.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/xvfb.sh"

bash "$VORN_ROOT/scripts/setup.sh"
bash "$VORN_ROOT/scripts/build.sh" windows Dustvale
scr="$VORN_BUILD/windows/host/Dustvale.scr"

if [ -n "${DISPLAY:-}" ]; then
  wine "$scr" /s
  exit 0
fi

trap 'wineserver -k >/dev/null 2>&1; [ -n "${VORN_XVFB_PID:-}" ] && kill "$VORN_XVFB_PID" 2>/dev/null' EXIT
vorn_start_xvfb
shots="$VORN_BUILD/screenshots"
mkdir -p "$shots"
rm -f "$shots"/*.png
wine "$scr" /s &
saver=$!
for i in 1 2 3 4; do
  sleep 5
  kill -0 "$saver" 2>/dev/null || break
  import -display "$DISPLAY" -window root "$shots/saver-$i.png" 2>/dev/null || true
done
if kill -0 "$saver" 2>/dev/null; then
  # The log is buffered until the saver ends, so it is ended through its input.
  xdotool mousemove 640 512 click 1
  for i in $(seq 1 100); do
    kill -0 "$saver" 2>/dev/null || break
    sleep 0.1
  done
fi
wait "$saver" || echo "the saver exited with status $?"
cp "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/HALVARD\ Studio/VornLog.txt "$shots/saver-log.txt" 2>/dev/null || true

wine "$scr" /p &
preview=$!
sleep 4
import -display "$DISPLAY" -window root -crop 160x160+50+50 "$shots/preview.png" 2>/dev/null || true
# The preview runs until its parent closes; having none, it goes with the Wine server.
wineserver -k >/dev/null 2>&1 || true
wait "$preview" 2>/dev/null || true

echo "screenshots:"
ls -1 "$shots"/*.png 2>/dev/null || echo "  (none: the saver ended before the first one)"
echo "log of the full-screen run (Windows-1251):"
ls -1 "$shots/saver-log.txt"
