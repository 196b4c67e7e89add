# What every target takes when Emscripten builds it, for a web page or for
# node, which runs the core's tests (scripts/test-web.sh):
#
#   emcmake cmake -S . -B build-web-tests -G Ninja -DBRIXEL_QT=OFF
#
# Included from the top-level CMakeLists.txt when EMSCRIPTEN is set, before
# any target is made.

# Single-threaded, as the clock driver lets the game be: a page whose
# program is built with -pthread starts only when its server sends the
# cross-origin isolation headers, which a plain static host does not. So no
# -pthread here, and nothing that starts a thread is built (desktop/,
# platform_thread).

# Emscripten's default turns every throw into an abort and leaves catch
# out; our platform layer and the engine report errors by exception, the
# control catches them to show them, and the tests check them. The compile
# and the link must agree.
add_compile_options(-fexceptions)
# The heap starts at 16 MiB; the settings file alone may be that large.
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# At link time em++ runs its JavaScript optimizer under node, which needs
# acorn from Debian's node-acorn in /usr/share/nodejs. Debian's own node
# looks there by itself, another (nodesource's, on these machines) does not
# and fails with "Cannot find module 'acorn'".
find_path(BRIXEL_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(BRIXEL_NODE_MODULES)
  set(node_path ${BRIXEL_NODE_MODULES})
  if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
    string(APPEND node_path ":$ENV{NODE_PATH}")
  endif()
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${node_path}")
endif()

# ctest runs each test program under node. emcmake's own choice adds
# --experimental-wasm-threads, which node 20 refuses. And node 18 and later
# have a global fetch, which the loader of Emscripten 3.1.6 then takes for
# a browser's and reads the .wasm file with, failing on a file name; without
# it the loader reads the file from disk.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR OR
   "--experimental-wasm-threads" IN_LIST CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BRIXEL_NODE NAMES node nodejs REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${BRIXEL_NODE};--no-experimental-fetch"
      CACHE STRING "Runs a test program: node" FORCE)
endif()
