#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in backend with its
# demo school (unless KESTRIN_BACKEND_URL names another server) and opens the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
# Only the program, the App it loads and the stand-in: the tests are built by test.sh.
cmake --build "$BUILD_DIR" --target Kestrin_Staff kestrin_standin_server
BIN="$BUILD_DIR/bin"
STANDIN_PID=""
if [ -z "${KESTRIN_BACKEND_URL:-}" ] && [ -x "$BIN/kestrin_standin_server" ]; then
  "$BIN/kestrin_standin_server" --port 54321 --demo &
  STANDIN_PID=$!
  trap '[ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true' EXIT
  sleep 1
fi
"$BIN/Kestrin_Staff" "$@"
