#!/usr/bin/env bash
# Pictures of the settings and About dialogs in one language, taken by SettingsDialogTest
# under a Wine virtual desktop, which draws window frames and captions as Windows does.
# Wine's explorer does not pass the program's exit status on, so the test's own report
# decides the outcome.
# Usage: DialogPictures.sh <SettingsDialogTest.exe> <language word for the file names> <locale>
set -uo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
output=$(LC_ALL="$3" VORN_DIALOG_PICTURES="$2" wine explorer "/desktop=Dustvale-$2,800x600" "$1" \
  --gtest_filter='SettingsDialogPictures.*' 2>&1)
printf '%s\n' "$output" | grep -v '^ALSA lib'
grep -q '^\[  PASSED  \] 1 test' <<<"$output" && ! grep -q '^\[  \(SKIPPED\|FAILED\) ' <<<"$output"
