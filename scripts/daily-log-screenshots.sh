#!/usr/bin/env bash
# Takes the pictures of the daily log into docs/screenshots/ (needs a build;
# runs under Xvfb with GLX so that Material's shadows are drawn): the
# Butterflies' register of today and the view-only summary of yesterday, in
# both looks and both languages. A stand-in backend with the demo school runs
# on a free port for the duration; the app signs in as the Butterflies'
# teacher by typing, as a user would.
#
#   scripts/daily-log-screenshots.sh          every picture
#   scripts/daily-log-screenshots.sh sheet    only those whose name has "sheet"
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BIN="$BUILD_DIR/bin"
OUT=${OUT:-docs/screenshots}
FILTER=${1:-}
mkdir -p "$OUT"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

PORT=$(free_port)
PASSWORD=kestrin-demo-2024
BUTTERFLIES=5c4f2a10-0000-4000-8000-0000000000c1
AMAHLE=5c4f2a10-0000-4000-8000-0000000000d1
"$BIN/kestrin_standin_server" --port "$PORT" --demo --demo-password "$PASSWORD" >/dev/null &
STANDIN_PID=$!
trap 'kill "$STANDIN_PID" 2>/dev/null || true' EXIT
sleep 1

sign_in() { # email
  echo "until:loginScreen;wait:600;type:emailField=$1;type:passwordField=$PASSWORD;click:signInButton;until:mainShell;wait:800"
}

# shot <name> <theme> <lang> <width> <height> <steps>
shot() {
  local name=$1 theme=$2 lang=$3 width=$4 height=$5 steps=$6
  [[ -n "$FILTER" && "$name" != *"$FILTER"* ]] && return 0
  local data
  data=$(mktemp -d)
  printf '{"kestrin_theme_mode":"%s","kestrin_locale":"%s"}\n' "$theme" "$lang" > "$data/preferences.json"
  KESTRIN_DATA_DIR="$data" KESTRIN_BACKEND_URL="http://127.0.0.1:$PORT" KESTRIN_SCREENSHOT_STEPS="$steps" \
    xvfb-run -a -s "-screen 0 1920x1080x24" ${WRAP:-} "$BIN/kestrin_screenshot" "$OUT/$name.png" 1500 "$width" "$height" \
    >/dev/null 2>"$data/err" || { echo "could not take $name: $(tail -n 3 "$data/err")"; }
  rm -rf "$data"
}

# The register held for earlier days is the school day before today.
case $(date +%u) in 1) BACK="click:previousDay;wait:300;click:previousDay;wait:300;click:previousDay" ;;
                    7) BACK="click:previousDay;wait:300;click:previousDay" ;;
                    *) BACK="click:previousDay" ;; esac
OPEN="$(sign_in teacher@demo.kestrin.test);push:/daily-log/$BUTTERFLIES;until:logList;wait:1200"
for theme in light dark; do
  for lang in en af; do
    s="${theme}_${lang}"
    shot "daily_log_$s" "$theme" "$lang" 1280 820 "$OPEN"
    shot "daily_log_sheet_$s" "$theme" "$lang" 1280 820 \
      "$OPEN;$BACK;wait:1500;click:tile_$AMAHLE;until:viewOnlySheet;wait:800"
  done
done
shot "daily_log_narrow_light_en" light en 420 820 "$OPEN"
