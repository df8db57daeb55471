#!/usr/bin/env bash
# Runs a command (a test executable, ctest, ...) on two cores that a busy
# machine keeps taking away, to show whether test verdicts depend on the
# load:
#   - two busy loops share the two cores with the command;
#   - on each core a real-time busy loop takes the core for STALL_MIN..MAX
#     ms after FREE_MIN..MAX ms, as a container's CPU quota does when it
#     runs out. Threads kept off a core meanwhile wait on its run queue.
# Needs root (or CAP_SYS_NICE) for the real-time loops, and python3.
#
#   STALL_CORES="6 7" STALLS="30 100 20 80" scripts/test-under-stalls.sh \
#     ctest --test-dir build -j 6 -L unit --output-on-failure
#
# STALLS is "free-min free-max stall-min stall-max" in ms (default
# "30 100 20 80"); STALL_CORES the two cores (default the last two).
# The emulated devices stand for hardware of their own: their serving
# threads run at a real-time priority above the stalls
# (DEVSIM_REALTIME_PRIORITY), so only the program is kept waiting.
set -uo pipefail
[ $# -gt 0 ] || { sed -n '2,16p' "$0"; exit 2; }
cores="${STALL_CORES:-$(( $(nproc) - 2 )) $(( $(nproc) - 1 ))}"
read -r c1 c2 <<< "$cores"
read -r free_min free_max stall_min stall_max <<< "${STALLS:-30 100 20 80}"
hog='
import os, random, sys, time
core, fmin, fmax, smin, smax = map(int, sys.argv[1:6])
os.sched_setaffinity(0, {core})
os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(10))
while True:
    time.sleep(random.uniform(fmin, fmax) / 1000)
    end = time.monotonic() + random.uniform(smin, smax) / 1000
    while time.monotonic() < end:
        pass
'
pids=()
for c in "$c1" "$c2"; do
  python3 -c "$hog" "$c" "$free_min" "$free_max" "$stall_min" "$stall_max" & pids+=($!)
done
taskset -c "$c1,$c2" yes >/dev/null & pids+=($!)
taskset -c "$c1,$c2" yes >/dev/null & pids+=($!)
trap 'kill "${pids[@]}" 2>/dev/null' EXIT
start=$(date +%s)
DEVSIM_REALTIME_PRIORITY="${DEVSIM_REALTIME_PRIORITY:-20}" \
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" taskset -c "$c1,$c2" "$@"
rc=$?
echo "== $(( $(date +%s) - start )) s on cores $c1,$c2 under stalls of ${stall_min}-${stall_max} ms, exit $rc"
exit $rc
