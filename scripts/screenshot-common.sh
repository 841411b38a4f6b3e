# Shared by the scripts that take pictures of signed-in screens (sourced, not
# run): the build's programs, the output folder, a stand-in backend with the
# demo school on a free port for the duration, and `take_picture`.
#
# After sourcing: BIN, OUT, FILTER (first argument: only pictures whose name
# holds it), PORT, PASSWORD, free_port, sign_in_steps <email>, take_picture.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD_DIR=${BUILD_DIR:-build}
BIN="$BUILD_DIR/bin"
OUT=${OUT:-docs/screenshots}
FILTER=${1:-}
mkdir -p "$OUT"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

PORT=$(free_port)
PASSWORD=kestrin-demo-2024
# STANDIN_DB (optional): keep the stand-in's data in that file, so that a
# script can change the demo school before its pictures.
# Every picture signs in afresh: the sign-in rate limit stays off here.
"$BIN/kestrin_standin_server" --port "$PORT" --demo --no-rate-limit --demo-password "$PASSWORD" ${STANDIN_DB:+--db "$STANDIN_DB"} >/dev/null &
STANDIN_PID=$!
CLEANUP_PIDS="$STANDIN_PID"
trap 'kill $CLEANUP_PIDS 2>/dev/null || true' EXIT
sleep 1

# The steps of typing a demo account into the login screen.
sign_in_steps() { # email
  echo "type:emailField=$1;type:passwordField=$PASSWORD;click:signInButton"
}

# take_picture <name> <theme> <lang> <width> <height> <backend port> <steps> [flickable]
# Runs the app under Xvfb with GLX (Material's shadows need it) in a fresh
# data folder holding the theme and language, drives it through the steps
# and saves $OUT/<name>.png (or one picture per window-full of the flickable).
take_picture() {
  local name=$1 theme=$2 lang=$3 width=$4 height=$5 port=$6 steps=$7 flick=${8:-}
  [[ -n "$FILTER" && "$name" != *"$FILTER"* ]] && return 0
  local data
  data=$(mktemp -d)
  printf '{"kestrin_theme_mode":"%s","kestrin_locale":"%s"}\n' "$theme" "$lang" > "$data/preferences.json"
  KESTRIN_DATA_DIR="$data" KESTRIN_BACKEND_URL="http://127.0.0.1:$port" KESTRIN_SCREENSHOT_STEPS="$steps" \
    xvfb-run -a -s "-screen 0 1920x1080x24" ${WRAP:-} "$BIN/kestrin_screenshot" "$OUT/$name.png" 1500 "$width" "$height" $flick \
    >/dev/null 2>"$data/err" || { echo "could not take $name: $(tail -n 3 "$data/err")"; }
  rm -rf "$data"
}
