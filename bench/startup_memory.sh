#!/usr/bin/env bash
# Start and memory of the app against a bare Qt Quick Controls window, under
# Xvfb (software OpenGL), in one run:
#   - start: from exec to the first frame that shows the login screen (app,
#     signed out) or the window (bare), several samples, app and bare
#     interleaved; prints min and median of the pair ratios;
#   - memory: the resident set of the signed-in app settled on the dashboard
#     against the bare window settled on its first frame.
# Not part of the test run. Usage:
#   bench/startup_memory.sh [build dir] (env: SAMPLES=9 SETTLE_MS=5000)
# Needs Xvfb, curl and python3; the build must hold Kestrin_Staff, the
# stand-in server and the benchmark's programs (kestrin_bare_window and the
# frame probe).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
BIN="$BUILD_DIR/bin"
for f in Kestrin_Staff kestrin_standin_server kestrin_bare_window libkestrin_frame_probe.so; do
    [ -e "$BIN/$f" ] || { echo "missing $BIN/$f (build the project first)" >&2; exit 2; }
done

# A display and the stand-in of our own, gone when the script ends.
source bench/window_bench_setup.sh

export BIN WORK PORT DISPLAY=":$DISPLAY_NUM"
# Not exec'd: the clean-up above stops the stand-in and Xvfb when it ends,
# and the script exits with the benchmark's own status.
python3 - <<'PY'
import json, os, shutil, statistics, subprocess, sys, time, urllib.request

BIN, WORK, PORT = os.environ["BIN"], os.environ["WORK"], os.environ["PORT"]
SAMPLES = int(os.environ.get("SAMPLES", "9"))
SETTLE_MS = int(os.environ.get("SETTLE_MS", "5000"))
BACKEND = f"http://127.0.0.1:{PORT}"
KEY = "sb_publishable_kestrin_local_standin_demo_key0"

base_env = dict(os.environ)
base_env.update({
    "QT_QPA_PLATFORM": "xcb",
    "LIBGL_ALWAYS_SOFTWARE": "1",
    "LD_PRELOAD": os.path.join(BIN, "libkestrin_frame_probe.so"),
    "KESTRIN_BACKEND_URL": BACKEND,
    "KESTRIN_PUBLISHABLE_KEY": KEY,
    # No secret service: both programs find the same (none), and the app
    # keeps its session in its data folder.
    "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus",
    "QML_DISABLE_DISK_CACHE": "0",
})
for k in ("QT_QUICK_BACKEND", "KESTRIN_DATA_DIR"):
    base_env.pop(k, None)

def run(cmd, until, data_dir=None, settle_ms=None):
    env = dict(base_env)
    env["KESTRIN_PROBE_UNTIL"] = until
    if settle_ms is not None:
        env["KESTRIN_PROBE_SETTLE_MS"] = str(settle_ms)
    if data_dir:
        env["KESTRIN_DATA_DIR"] = data_dir
    env["XDG_CONFIG_HOME"] = env["XDG_DATA_HOME"] = env["XDG_CACHE_HOME"] = os.path.join(WORK, "xdg")
    t0 = time.monotonic_ns()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    frame = rss = None
    deadline = time.monotonic() + 60
    try:
        for line in p.stdout:
            if line.startswith("FRAME "):
                frame = (int(line.split()[1]) - t0) / 1e6
                if settle_ms is None:
                    break
            elif line.startswith("RSS "):
                rss = int(line.split()[1])
                break
            if time.monotonic() > deadline:
                break
    finally:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    if frame is None or (settle_ms is not None and rss is None):
        raise SystemExit(f"{cmd[0]} did not reach {until}")
    return frame, rss

app = [os.path.join(BIN, "Kestrin_Staff")]
bare = [os.path.join(BIN, "kestrin_bare_window")]

def fresh_dir(name):
    d = os.path.join(WORK, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d

def summary(label, app_values, bare_values, unit):
    ratios = [a / b for a, b in zip(app_values, bare_values)]
    print(f"{label}: app median {statistics.median(app_values):.1f} {unit} (min {min(app_values):.1f}), "
          f"bare median {statistics.median(bare_values):.1f} {unit} (min {min(bare_values):.1f})")
    print(f"{label}: ratio app/bare min {min(ratios):.3f}  median {statistics.median(ratios):.3f}")

# Warm the file cache and the QML caches once; not counted.
run(app, "loginScreen", fresh_dir("warm"))
run(bare, "first")

# 1. Start to the first login frame (signed out), interleaved.
app_ms, bare_ms = [], []
for i in range(SAMPLES):
    order = [("app", app), ("bare", bare)] if i % 2 == 0 else [("bare", bare), ("app", app)]
    for name, cmd in order:
        if name == "app":
            app_ms.append(run(cmd, "loginScreen", fresh_dir(f"start{i}"))[0])
        else:
            bare_ms.append(run(cmd, "first")[0])
summary("start to first frame", app_ms, bare_ms, "ms")

# 2. Idle memory of the signed-in app on the dashboard.
req = urllib.request.Request(f"{BACKEND}/auth/v1/token?grant_type=password",
                             data=json.dumps({"email": "headmaster@demo.kestrin.test",
                                              "password": "kestrin-demo-2024"}).encode(),
                             headers={"apikey": KEY, "Content-Type": "application/json"}, method="POST")
session = urllib.request.urlopen(req, timeout=10).read().decode()
signed_in = fresh_dir("signed-in")
with open(os.path.join(signed_in, "secrets.json"), "w") as f:
    json.dump({"sb-127-auth-token": session}, f)
os.chmod(os.path.join(signed_in, "secrets.json"), 0o600)
run(app, "dashboardScreen", signed_in, 500)  # warm the dashboard's caches

app_kb, bare_kb = [], []
memory_samples = max(3, SAMPLES // 3)
for i in range(memory_samples):
    order = ["app", "bare"] if i % 2 == 0 else ["bare", "app"]
    for name in order:
        if name == "app":
            app_kb.append(run(app, "dashboardScreen", signed_in, SETTLE_MS)[1] / 1024)
        else:
            bare_kb.append(run(bare, "first", None, SETTLE_MS)[1] / 1024)
summary("idle resident set", app_kb, bare_kb, "MB")
PY
