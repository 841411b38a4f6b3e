#!/usr/bin/env bash
# Takes the weekly planner's pictures (this week's demo plan in light and
# dark, English and Afrikaans, one narrow, and next week being planned with
# its child of the week) into docs/screenshots/ (needs a build; runs the
# screen's test under Xvfb with GLX so that Material's shadows are drawn).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=$(pwd)/docs/screenshots
mkdir -p "$OUT"
KESTRIN_SCREENSHOT_DIR="$OUT" TZ=Africa/Johannesburg \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/bin/tst_weekly_content_screen" >/dev/null 2>&1 \
  || echo "the weekly planner's test failed; pictures may be missing"
ls "$OUT" | grep '^weekly_planner_'
