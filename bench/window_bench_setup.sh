# Sourced by the benchmarks that run the real app window (needs BIN, the
# build's bin folder): a work folder, a display of our own (Xvfb) and the
# stand-in with the demo school on a free port, all stopped and removed when
# the script ends. Sets WORK, PIDS, DISPLAY_NUM, PORT and STANDIN.

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

# A display of our own.
DISPLAY_NUM=$((90 + RANDOM % 100))
while [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] || [ -e "/tmp/.X$DISPLAY_NUM-lock" ]; do
    DISPLAY_NUM=$((DISPLAY_NUM + 1))
done
Xvfb ":$DISPLAY_NUM" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)

# The stand-in with the demo school.
PORT=$((20000 + RANDOM % 20000))
"$BIN/kestrin_standin_server" --port "$PORT" --demo --db "$WORK/standin.sqlite" >"$WORK/standin.log" 2>&1 &
STANDIN=$!
PIDS+=($STANDIN)
# Up once it says where it listens; a server that could not listen (the port
# taken, by a left-over run's server among others) ends the benchmark.
up=
for _ in $(seq 300); do
    if grep -q "^Kestrin stand-in backend on http://127.0.0.1:$PORT" "$WORK/standin.log" 2>/dev/null; then
        up=1
        break
    fi
    kill -0 "$STANDIN" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$up" ]; then
    echo "the stand-in did not start:" >&2
    cat "$WORK/standin.log" >&2
    exit 1
fi
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] && break; sleep 0.1; done
