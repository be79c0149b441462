#!/usr/bin/env bash
# The zip a Windows user unpacks, in a fresh wine prefix: unpacked and its
# data installed as its LEIAME.txt says (drive_c\quiral to C:\, TALIRA.INI to
# the Windows folder), tembrika-sim.exe from it runs a whole session on the
# machine's own drive C and writes the same log as the Linux simulator for the
# same key script, and keeps its events file. With an X display (DISPLAY)
# and PulseAudio, the real tembrika.exe from the zip then starts with its sound
# on wine's PulseAudio driver: its greeting is heard whole, and F7 F7 F2 end it
# with its events file kept (wine_sound.sh; the caller's PulseAudio server when
# PULSE_MONITOR names its monitor, else one of its own).
#   run_wine_zip_test.sh ZIP LINUX_TEMBRIKA_SIM WORK_FOLDER
# Needs wine (run_wine_tests.sh checks for it); ends its own wineserver.
set -euo pipefail
# shellcheck source=fixed_layout.sh
source "$(dirname "$0")/fixed_layout.sh" "$0" "$@"
zip=$(readlink -f "$1")
linux_sim=$(readlink -f "$2")
work=$3
rm -rf "$work"
mkdir -p "$work/linux" "$work/prefix"
work=$(cd "$work" && pwd)
export WINEPREFIX="$work/prefix"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY TALIRA_DRIVE_C
trap 'stop_pulse 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
timeout 600 wineboot -i >/dev/null 2>&1
# The boot's processes end before the programs start, and a persistent
# wineserver serves the rest.
timeout 120 wineserver -w
wineserver -p
c="$WINEPREFIX/drive_c"

(cd "$c" && unzip -q "$zip")
cp -r "$c/Tembrika/drive_c/quiral" "$c/"
windows_folder=$(find "$c" -maxdepth 1 -iname windows -type d | head -n 1)
cp "$c/Tembrika/drive_c/windows/TALIRA.INI" "$windows_folder/"

keys='@2024-05-20T14:03:09.57 F7 @2024-05-20T14:04:21.97 F7 B "volta um" Enter B F4 F1 F7 +30s F7 C Enter F2'
clock=2024-05-20T14:03:00.00
(cd "$work/linux" && TALIRA_DRIVE_C="$c/Tembrika/drive_c" \
  "$linux_sim" --keys "$keys" --clock "$clock" --log log.txt --screen screen.txt -- sessao.tpo)
mkdir -p "$c/users/Public/sessao"
(cd "$c/users/Public/sessao" && timeout 300 wine 'C:\Tembrika\tembrika-sim.exe' --keys "$keys" --clock "$clock" \
  --log log.txt --screen screen.txt -- sessao.tpo)

failed=0
for file in log.txt screen.txt sessao.tpo; do
  if ! cmp -s "$work/linux/$file" "$c/users/Public/sessao/$file"; then
    echo "FAIL: $file differs between Linux and Windows:"
    diff "$work/linux/$file" "$c/users/Public/sessao/$file" | head -n 40
    failed=1
  fi
done
# Its LEIAME.txt has Windows' line ends, and its programs no debug information.
leiame="$c/Tembrika/LEIAME.txt"
if [ "$(grep -c $'\r$' "$leiame")" -ne "$(wc -l < "$leiame")" ]; then
  echo "FAIL: the zip's LEIAME.txt has lines without CR LF"; failed=1
fi
for program in tembrika.exe tembrika-sim.exe talira-say.exe mbrola.dll; do
  if x86_64-w64-mingw32-objdump -h "$c/Tembrika/$program" | grep -q '\.debug_'; then
    echo "FAIL: the zip's $program carries debug information"; failed=1
  fi
done
grep -q '^play	quiral/som/tembrika/tbtembri.wav' "$c/users/Public/sessao/log.txt" ||
  { echo "FAIL: the greeting was not played from drive C"; failed=1; }
[ "$failed" -eq 0 ] && echo "the unpacked zip ran the session with the Linux simulator's log, screen and events file"

# The real stopwatch from the zip, heard: once the file TEMBRIKA_WINE_SOUND_GATE
# names, when set, is there (the caller's tests that load the processors done).
if [ -n "${TEMBRIKA_WINE_SOUND_GATE:-}" ]; then
  waited=$SECONDS
  while [ ! -e "$TEMBRIKA_WINE_SOUND_GATE" ]; do
    sleep 0.2
  done
  echo "the recording waited $((SECONDS - waited)) s for the other tests to end"
fi
# shellcheck source=wine_sound.sh
source "$(dirname "$0")/wine_sound.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: the zip's tembrika.exe is not heard"
elif ! start_wine_sound; then
  echo "the zip's tembrika.exe is not heard"
else
  wine_audio_to_pulse
  wine_wrapper "$work/tembrika-wine" 'C:\Tembrika\tembrika.exe'
  if "${heard_under_wine[@]}" --greeting "$work/tembrika-wine" "$c" "$work/heard"; then
    echo "the zip's tembrika.exe greeted the user on the machine's drive C, heard whole, and kept its events file"
  else
    failed=1
  fi
fi
exit "$failed"
