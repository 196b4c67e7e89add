# Cross-builds the Windows program with Debian's MinGW-w64 (64-bit):
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# ctest in that build runs the test programs under wine64 (scripts/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRIXEL_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model: the "win32" one has no std::thread, std::mutex or
# std::condition_variable, which the worker and its hand-over are made of.
set(CMAKE_C_COMPILER ${BRIXEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIXEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIXEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRIXEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file for the player: the C++ runtime, winpthreads and libgcc linked in,
# so the program imports nothing but the system's own DLLs. What makes the
# exe the same bytes in every build is in the project's CMakeLists.txt.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Without symbols in a release: the exe is what a player downloads.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
# This build is checked by CI only, where a warning is a fault to mend.
set(CMAKE_CXX_FLAGS_INIT "-Werror")

# Test programs run under Wine, each in a Wine prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
