#!/usr/bin/env bash
# Sourced first, with the script's own path and arguments, by the scripts
# that start wine. Wine maps a page it shares with every process at one fixed
# address as the process starts; with the address space laid out at random,
# another mapping now and then lies there first and the start fails ("failed
# to map the shared user data", exit code 1 before the program runs: about 1
# start in 5000 on a busy machine). The script then runs again with the
# layout fixed, which every process it starts inherits. Where the layout
# cannot be fixed, the run says so and goes on as it is.
#   source tests/windows/fixed_layout.sh "$0" "$@"
if (((0x$(cat /proc/$$/personality) & 0x40000) == 0)); then
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    exec setarch "$(uname -m)" -R bash "$@"
  fi
  echo "$(basename "$1"): the address space cannot be laid out fixed here; a wine start may fail now and then" >&2
fi
