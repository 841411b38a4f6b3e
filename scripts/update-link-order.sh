#!/usr/bin/env bash
# Refreshes the link order of the libraries the app loads at start
# (app/link-order.txt for bin/libApp.so, kestrin_shared/link-order.txt for
# bin/libkestrin_shared.so): which functions the linker puts side by side,
# so that what runs from the start to the idle dashboard fills a few
# neighbouring pages instead of touching pages all over each library.
#
# It runs bench_dashboard_memory with the app under callgrind (every function
# run is counted, once or often) and names the input sections of the
# functions seen run in each library (scripts/link_order.py). Under callgrind
# the OpenGL rasteriser is too slow for the app to reach the dashboard in the
# benchmark's time, so the app draws with Qt Quick's software renderer there:
# nothing of ours depends on the scene graph's backend, and the functions of
# our libraries that run are the same.
#
# Run it after changes that alter what start-up runs (a new screen on the
# dashboard, a new service at start); a stale file costs memory, never
# correctness. Commit the two files, then rebuild (they relink the libraries).
# Usage: scripts/update-link-order.sh [build dir]
# Needs valgrind (apt-get install valgrind), python3 and Xvfb; builds the
# benchmark's programs first (env: JOBS=2 to limit the build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "needs python3" >&2; exit 2; }

cmake --build "$BUILD_DIR" ${JOBS:+-j "$JOBS"} --target bench_dashboard_memory Kestrin_Staff \
    kestrin_static_dashboard kestrin_bare_window kestrin_frame_probe

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cat > "$WORK/under-callgrind.sh" <<WRAPPER
#!/bin/sh
# Only the app runs under callgrind; the benchmark's other programs run as they are.
case "\$(basename "\$1")" in
Kestrin_Staff)
    export QT_QUICK_BACKEND=software
    exec valgrind --quiet --tool=callgrind --demangle=no --dump-instr=no \\
        --compress-strings=no --compress-pos=no \\
        --callgrind-out-file="$WORK/profile.%p.out" "\$@" ;;
*)
    exec "\$@" ;;
esac
WRAPPER
chmod +x "$WORK/under-callgrind.sh"

echo "running the app to the dashboard under callgrind (about two minutes)"
KESTRIN_BENCH_WRAPPER="$WORK/under-callgrind.sh" KESTRIN_BENCH_SAMPLES=3 \
    "$BUILD_DIR/bin/bench_dashboard_memory" >/dev/null
python3 scripts/link_order.py "$BUILD_DIR" "$WORK"/profile.*.out
