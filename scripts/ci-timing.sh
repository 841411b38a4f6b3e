#!/usr/bin/env bash
# Times the test command as CI runs it, on as few cores as the smallest CI
# machine has: a fresh clone of the committed HEAD, `.ci/run` pinned with
# taskset to two CPUs (so nproc, and with it the build's and the tests'
# parallelism, says 2). Prints the wall time and the CPU time.
#   CORES=0,1 (the CPUs to pin to)   KEEP=1 (keep the clone and its build)
set -euo pipefail
cd "$(dirname "$0")/.."
CORES=${CORES:-0,1}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestrin-ci-timing.XXXXXX")
git clone -q . "$WORK/clone"
echo "Fresh clone of $(git rev-parse --short HEAD) in $WORK/clone, pinned to CPUs $CORES"
start=$(date +%s)
set +e
( cd "$WORK/clone" && CI=true taskset -c "$CORES" /usr/bin/time -f '%U %S' -o "$WORK/cpu" bash .ci/run ) \
    > "$WORK/ci.log" 2>&1 < /dev/null
rc=$?
set -e
end=$(date +%s)
tail -n 5 "$WORK/ci.log"
read -r user sys < "$WORK/cpu" || { user=0; sys=0; }
awk -v rc="$rc" -v wall=$((end - start)) -v user="$user" -v sys="$sys" -v cores="$(taskset -c "$CORES" nproc)" \
    'BEGIN { printf "exit %d, wall %dm%02ds, CPU %.1f min (user %.0f s + sys %.0f s) on %d cores\n",
             rc, wall / 60, wall % 60, (user + sys) / 60, user, sys, cores }'
echo "log: $WORK/ci.log"
if [ "${KEEP:-0}" != 1 ]; then
    rm -rf "$WORK/clone"
fi
exit "$rc"
