# Cross-compiles the programs and tests for 64-bit Windows with mingw-w64.
# The posix-threads compilers give std::thread and std::mutex; the C and C++
# run-time libraries are linked in, so the programs need no DLL of ours.
#   cmake -S . -B build-win -G Ninja --toolchain tools/cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TEMBRIKA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TEMBRIKA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEMBRIKA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TEMBRIKA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TEMBRIKA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run the cross-built programs under wine (tests/windows/run_wine_tests.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
