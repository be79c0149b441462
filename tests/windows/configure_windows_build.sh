#!/usr/bin/env bash
# Configures the Windows build (mingw-w64, 64-bit) in BUILD_DIR, with ccache
# when it is installed, and the given CMake options. Exits 77 when the cross
# compiler or wine is missing (tools/install-deps.sh test installs them).
#   tests/windows/configure_windows_build.sh [BUILD_DIR [CMAKE_OPTION...]]   (default: build-win)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win}
shift || true
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
   ! command -v wineserver >/dev/null; then
  echo "mingw-w64 (posix threads) or wine is not installed: the Windows build and its tests are skipped"
  exit 77
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The tool chain is chosen once, when the build folder is made.
toolchain=()
[[ -f "$build/CMakeCache.txt" ]] || toolchain=(--toolchain tools/cmake/mingw-w64-x86_64.cmake)
cmake -S . -B "$build" -G Ninja "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIKA_BENCH=OFF -DTEMBRIKA_DEV_TOOLS=OFF "${launcher[@]}" "$@" >/dev/null
