#!/usr/bin/env bash
# cmake --install into a folder of its own: the three programs, the shipped
# drive C as the installed data folder (used by the installed programs with
# no TALIRA_DRIVE_C), the desktop entry and a manual page per program.
#   run_install_test.sh BUILD_FOLDER WORK_FOLDER
set -u
build=$1
work=$2
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work/run"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"

for program in tembrika tembrika-sim talira-say; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  [ -s "$prefix/share/man/man1/$program.1" ] || fail "no manual page for $program"
  if command -v man >/dev/null 2>&1; then
    out=$(MANWIDTH=80 man -l "$prefix/share/man/man1/$program.1" 2>&1 >/dev/null) || fail "man cannot read $program.1"
    [ -z "$out" ] || fail "man complains about $program.1: $out"
  fi
done
data="$prefix/share/tembrika/drive_c"
[ -f "$data/windows/TALIRA.INI" ] || fail "the settings file is not in the installed data folder"
[ -f "$data/quiral/som/tembrika/tbtembri.wav" ] || fail "the prompts are not in the installed data folder"
entry="$prefix/share/applications/tembrika.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Type=Application' "$entry" && grep -qx 'Exec=tembrika --menu' "$entry" && grep -qx 'Terminal=false' "$entry" ||
  fail "the desktop entry does not start tembrika: $(cat "$entry")"

"$prefix/bin/tembrika" --version | grep -q '^tembrika ' || fail "the installed tembrika has no --version"

# The built-in engine's synthesizer library is installed and found by the
# installed programs, not the one of the build folder.
[ -f "$prefix/lib/tembrika/libmbrola.so" ] || fail "the synthesizer library is not installed"
(cd "$work/run" && env -u TALIRA_DRIVE_C -u LD_LIBRARY_PATH -u TALIRA_MBROLA \
   "$prefix/bin/talira-say" --engine builtin --wav engine.wav "bom dia" 2>engine.err) ||
  fail "the installed talira-say cannot speak with the built-in engine: $(cat "$work/run/engine.err")"
[ "$(stat -c %s "$work/run/engine.wav")" -gt 1000 ] || fail "the built-in engine's file is empty"

# The installed programs use the installed data: without the greeting there,
# the greeting is missing (the source tree still has it).
rm "$data/quiral/som/tembrika/tbtembri.wav"
(cd "$work/run" && env -u TALIRA_DRIVE_C "$prefix/bin/tembrika-sim" --keys 'F2' --log log.txt) ||
  fail "the installed tembrika-sim ended with $?"
grep -q $'^missing\tquiral/som/tembrika/tbtembri.wav' "$work/run/log.txt" ||
  fail "the installed tembrika-sim did not use the installed data: $(head -n 20 "$work/run/log.txt")"
grep -q $'^play\tquiral/som/tembrika/tbfim.wav' "$work/run/log.txt" || fail "the installed data was not played"
echo "installed: programs, data, desktop entry, manual pages; the data is found beside the programs"
