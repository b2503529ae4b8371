#!/usr/bin/env bash
# Configures and builds the installer and its tests in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Ninja when it is there (the install script puts it there), CMake's default otherwise.
if [ ! -f build/CMakeCache.txt ] && [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null; then
  export CMAKE_GENERATOR=Ninja
fi
cmake --preset default
cmake --build --preset default -j"$(nproc)"
