#!/usr/bin/env bash
# Sets up, builds and starts Dustvale.scr "/s" under Wine. On a display it runs until
# input ends it. Without one it starts Xvfb, lets the saver run about 30 seconds and saves
# a screenshot every 5 seconds while it runs, ends it with a real mouse click, then shows
# the preview ("/p" without a parent: a small pop-up) for a screenshot too. It prints what
# the pictures show, where they and the saver's log are, and exits 0 when the saver ran
# to an orderly end and its pictures were saved; otherwise non-zero with a one-line reason.
set -uo pipefail
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/xvfb.sh"

fail() {
  echo "run.sh: $*" >&2
  exit 1
}

bash "$VORN_ROOT/scripts/setup.sh" || fail "the set-up failed (see above)"
bash "$VORN_ROOT/scripts/build.sh" windows Dustvale || fail "the build failed (see above)"
scr="$VORN_BUILD/windows/host/Dustvale.scr"

if [ -n "${DISPLAY:-}" ]; then
  wine "$scr" /s
  status=$?
  [ "$status" -eq 0 ] || fail "the saver exited with status $status"
  exit 0
fi

trap 'wineserver -k >/dev/null 2>&1; [ -n "${VORN_XVFB_PID:-}" ] && kill "$VORN_XVFB_PID" 2>/dev/null' EXIT
vorn_start_xvfb || fail "Xvfb did not start"
shots="$VORN_BUILD/screenshots"
mkdir -p "$shots"
rm -f "$shots"/saver-*.png "$shots/preview.png" "$shots/saver-log.txt" "$shots/saver-sound.wav"
logs=("$WINEPREFIX"/drive_c/users/*/AppData/Roaming/HALVARD\ Studio/VornLog.txt)
rm -f "${logs[@]}"

# What the saver plays goes to a WAV file instead of a sound card (there is none here).
VORN_AUDIO_CAPTURE="Z:${shots//\//\\}\\saver-sound.wav" wine "$scr" /s &
saver=$!
started=$(date +%s)
running_shots=0
for i in 1 2 3 4 5 6; do
  sleep 5
  kill -0 "$saver" 2>/dev/null || break
  import -display "$DISPLAY" -window root "$shots/saver-$i.png" 2>/dev/null && running_shots=$((running_shots + 1))
done
ran_for=$(($(date +%s) - started))
if kill -0 "$saver" 2>/dev/null; then
  # The log is buffered until the saver ends, so it is ended through its input.
  xdotool mousemove 640 512 click 1
  for i in $(seq 1 100); do
    kill -0 "$saver" 2>/dev/null || break
    sleep 0.1
  done
fi
wait "$saver"
saver_status=$?
cp "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/HALVARD\ Studio/VornLog.txt "$shots/saver-log.txt" 2>/dev/null

wine "$scr" /p &
preview=$!
sleep 4
import -display "$DISPLAY" -window root -crop 160x160+50+50 "$shots/preview.png" 2>/dev/null
# The preview runs until its parent closes; having none, it goes with the Wine server.
wineserver -k >/dev/null 2>&1
wait "$preview" 2>/dev/null

[ -f "$shots/saver-log.txt" ] || fail "the saver wrote no log (exit status $saver_status)"
log_text=$(iconv -f CP1251 -t UTF-8 "$shots/saver-log.txt" 2>/dev/null || cat "$shots/saver-log.txt")
last_line=$(printf '%s\n' "$log_text" | tr -d '\r' | grep -v '^$' | tail -n 1)
case "$last_line" in
  *"Конец лога."*) ;;
  *) fail "the saver did not end in order (exit status $saver_status); its last log line: $last_line" ;;
esac
[ -f "$shots/preview.png" ] || [ "$running_shots" -gt 0 ] || fail "no picture could be saved"

echo "pictures in $shots:"
if [ "$running_shots" -gt 0 ]; then
  echo "  $running_shots of the running full-screen saver, 5 seconds apart (saver-1.png ...)"
else
  reason=$(printf '%s\n' "$log_text" | tr -d '\r' | grep -E '^(ERROR|CRITICAL)' | head -n 1)
  echo "  none of the full-screen saver: it ended after ${ran_for} s, before the first picture"
  [ -n "$reason" ] && echo "    (the first error in its log: $reason)"
fi
[ -f "$shots/preview.png" ] && echo "  preview.png: the preview pop-up"
echo "log of the full-screen run (Windows-1251): $shots/saver-log.txt"
# Every camera shot at its start, middle and end is made by a Windows test, not by this run.
sheet="$shots/town/contact-sheet.png"
if [ -f "$sheet" ]; then
  echo "contact sheet of every camera shot (start, middle, end): $sheet, made $(date -r "$sheet" '+%Y-%m-%d %H:%M')"
  echo "  one picture per shot beside it (shot-01.png ...), their camera names in contact-sheet.txt"
else
  echo "no contact sheet of the camera shots yet ($sheet)"
fi
echo "  to make it: scripts/build.sh windows TownContactSheetTest, then with a display (or scripts/xvfb.sh's"
echo "  vorn_start_xvfb): ctest --test-dir build/windows -R TownContactSheet"
if [ -s "$shots/saver-sound.wav" ]; then
  # Loudness of each channel of the capture, in dB of full scale.
  python3 - "$shots/saver-sound.wav" <<'PY'
import math, struct, sys, wave
def db(total, n):
    r = math.sqrt(total / max(1, n)) / 32768
    return 20 * math.log10(r) if r > 0 else -120.0
with wave.open(sys.argv[1]) as w:
    rate = w.getframerate()
    frames = w.readframes(w.getnframes())
count = len(frames) // 4
samples = struct.unpack("<%dh" % (2 * count), frames[:4 * count])
left, right = samples[0::2], samples[1::2]
whole = [db(sum(x * x for x in c[::7]), len(c[::7])) for c in (left, right)]
print("sound of the full-screen run: %s, %.1f s, left %.1f dB, right %.1f dB" % (sys.argv[1], count / rate, whole[0], whole[1]))
# Every 3 s: the level of each channel and how far the sound leans right (+) or left (-);
# the music plays in the middle, so a lean that changes is a placed sound moving as the
# camera moves.
print("  seconds    left dB  right dB  lean dB")
step = 3 * rate
for start in range(0, count - rate, step):
    l, r = left[start:start + step:5], right[start:start + step:5]
    ld, rd = db(sum(x * x for x in l), len(l)), db(sum(x * x for x in r), len(r))
    print("  %4.0f-%-4.0f  %7.1f  %8.1f  %+7.1f" % (start / rate, min(count, start + step) / rate, ld, rd, rd - ld))
PY
fi
exit 0
