# Chooses what Wine's audio sees (sourced by the scripts and by hand). Wine's ALSA driver reads
# ~/.asoundrc when a program first opens audio, so each choice points HOME at a folder of its
# own under build/ (WINEPREFIX is set explicitly, so Wine itself does not care):
#   vorn_audio_null_device   ALSA's null PCM is the default output: one device, all sound dropped
#   vorn_audio_no_device     no .asoundrc and, on a machine without a sound card, no device:
#                            opening the output fails
# Without either, Wine sees whatever the real HOME's ALSA setup and sound cards give.
vorn_audio_null_device() {
  local home="$VORN_BUILD/audio-homes/null-device"
  mkdir -p "$home"
  cp "$VORN_ROOT/scripts/alsa-null-device.conf" "$home/.asoundrc"
  export HOME="$home"
}
vorn_audio_no_device() {
  local home="$VORN_BUILD/audio-homes/no-device"
  mkdir -p "$home"
  rm -f "$home/.asoundrc"
  export HOME="$home"
}
