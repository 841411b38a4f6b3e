#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
# Two tests a core: most of a test's time is spent waiting (for the stand-in,
# timers, animations), and every wait in the suite allows for a loaded machine.
ctest --test-dir "$BUILD_DIR" --output-on-failure -LE bench -j"$(( $(nproc) * 2 ))"
