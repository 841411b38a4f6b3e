#!/usr/bin/env bash
# Screens opened in the real app window, signed in as the headmaster, under
# Xvfb (software OpenGL): the app is started with the screen probe preloaded
# (bench/startup/screen_probe.cpp), which, once the dashboard shows, opens
# each location of the steps through the app's router and records the frames
# that follow. Prints a line a step: the location, the router call's time on
# the GUI thread (ms), then the times of the frames after it (ms). Frames
# that go on long after a screen has settled are frames drawn while nothing
# changes. The graphics driver's and Qt's compiled shaders are kept between
# runs in the build folder (bench-shader-cache), as a user's machine keeps
# them between starts; when there are none yet, one run through the same
# steps makes them first, unmeasured, as a machine's first start does. Not
# part of the test run. Usage:
#   bench/screen_frames.sh [build dir] [steps]
# steps: "<location>|<ms>;..." (a location starting with '+' is pushed; a
# step "~<item name>|<ms>" rests the pointer on that item, as a hand on its
# way to it: "~railDestination2|400;/calendar|2000" is the calendar opened from
# the rail by a pointer that rested on it first); by default the calendar
# twice and a conversation twice. Needs Xvfb, curl and
# python3; the build must hold Kestrin_Staff, the stand-in server and the
# screen probe.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
BIN="$BUILD_DIR/bin"
THREAD=+/messages/thread/5c4f2a10-0000-4000-8000-000000004201
STEPS=${2:-"/calendar|2000;/home|1000;/calendar|2000;/messages|2000;$THREAD|3000;/messages|2000;$THREAD|3000"}
for f in Kestrin_Staff kestrin_standin_server libkestrin_screen_probe.so; do
    [ -e "$BIN/$f" ] || { echo "missing $BIN/$f (build the project first)" >&2; exit 2; }
done

# A display and the stand-in of our own, gone when the script ends.
source bench/window_bench_setup.sh

# Signed in: the session kept in the app's data folder, as without a secret service.
KEY=sb_publishable_kestrin_local_standin_demo_key0
mkdir -p "$WORK/data" "$WORK/xdg"
curl -sf -X POST "http://127.0.0.1:$PORT/auth/v1/token?grant_type=password" \
    -H "apikey: $KEY" -H "Content-Type: application/json" \
    -d '{"email":"headmaster@demo.kestrin.test","password":"kestrin-demo-2024"}' >"$WORK/session.json"
python3 -c 'import json, sys; json.dump({"sb-127-auth-token": open(sys.argv[1]).read()}, open(sys.argv[2], "w"))' \
    "$WORK/session.json" "$WORK/data/secrets.json"
chmod 600 "$WORK/data/secrets.json"

# The driver's and Qt's shader caches live in XDG_CACHE_HOME itself; the
# app's own cache (its folder there) starts empty in every run.
SHADERS="$BUILD_DIR/bench-shader-cache"
mkdir -p "$SHADERS"
run_app() {
    rm -rf "$SHADERS/Kestrin"
    DISPLAY=":$DISPLAY_NUM" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
        KESTRIN_BACKEND_URL="http://127.0.0.1:$PORT" KESTRIN_PUBLISHABLE_KEY=$KEY \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus KESTRIN_DATA_DIR="$WORK/data" \
        XDG_CONFIG_HOME="$WORK/xdg" XDG_DATA_HOME="$WORK/xdg" XDG_CACHE_HOME="$SHADERS" \
        LD_PRELOAD="$BIN/libkestrin_screen_probe.so" KESTRIN_PROBE_STEPS="$STEPS" \
        timeout 180 "$BIN/Kestrin_Staff" 2>"$WORK/app.log" | grep '^STEP'
}
unset QT_QUICK_BACKEND
if [ ! -d "$SHADERS/mesa_shader_cache" ]; then
    echo "first run on this machine: the shaders are compiled once, unmeasured" >&2
    cp -a "$WORK/data" "$WORK/data.first"
    run_app >/dev/null || true
    rm -rf "$WORK/data"
    mv "$WORK/data.first" "$WORK/data"
fi
run_app || {
    echo "the app did not go through the steps:" >&2
    tail -20 "$WORK/app.log" >&2
    exit 1
}
