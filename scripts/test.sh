#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# With CI=true it also runs the unit and device tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every fuzz target briefly and runs
# every benchmark once, so none of them rots.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TS_JOBS:-$(nproc)}"
# Most unit tests wait on timers and emulated devices far more than they
# compute (all of them together about 210 CPU-seconds against some 1250
# seconds of test time), so even a small machine runs six of them at once.
unit_jobs="${TS_UNIT_JOBS:-$(( jobs < 6 ? 6 : jobs ))}"
# Each fuzz target runs for the same short time; on fewer cores the targets
# queue up, so the time shrinks with the cores (20 s from 4 cores up, 10 s
# on 2) and every target still runs.
fuzz_seconds="${TS_FUZZ_SECONDS:-$(( jobs >= 4 ? 20 : (jobs >= 2 ? 10 : 5) ))}"

# Wall time and CPU time (of the finished child processes) of each stage,
# printed as a table at the end.
stage_report=()
times_file="$(mktemp)"
# CPU seconds of this shell's finished children so far; `times` runs in this
# shell (a subshell would report its own, empty, account).
cpu_seconds() {
  times >"$times_file"
  cpu_now=$(tail -1 "$times_file" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } printf "%.1f", t }')
}
stage_begin() {
  stage_name="$1"
  stage_wall0=$(date +%s.%N)
  cpu_seconds
  stage_cpu0=$cpu_now
  echo "== $stage_name"
}
stage_end() {
  local wall cpu
  cpu_seconds
  wall=$(awk -v a="$stage_wall0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  cpu=$(awk -v a="$stage_cpu0" -v b="$cpu_now" 'BEGIN { printf "%.1f", (b - a) / 60 }')
  stage_report+=("$(printf '%-34s %6s s wall %7s CPU-min' "$stage_name" "$wall" "$cpu")")
}
print_stages() {
  [ ${#stage_report[@]} -gt 0 ] || return 0
  echo "== Stages (${jobs} jobs):"
  printf '   %s\n' "${stage_report[@]}"
}

# CTest counts a test that did not run (skipped: a program, a package or a
# mount it needs is missing) as passed. Each ctest run writes a JUnit report,
# and the tests that did not run are listed at the end with their reasons;
# with CI=true they fail the run: CI installs everything every test needs,
# so there a test that did not run means something is missing.
junit_dir="$(mktemp -d)"
junit_runs=0
run_ctest() {
  junit_runs=$((junit_runs + 1))
  ctest --output-junit "$junit_dir/run-$junit_runs.xml" "$@"
}
skipped=""
skips_listed=0
list_skipped() {
  [ "$skips_listed" = 0 ] || return 0
  skips_listed=1
  skipped="$(python3 "$here/scripts/skipped-tests.py" "$junit_dir"/*.xml)"
  [ -n "$skipped" ] || return 0
  echo "== Tests that did not run ($(wc -l <<<"$skipped")):"
  sed 's/^/   /' <<<"$skipped"
}
trap 'list_skipped || true; print_stages; rm -rf "$times_file" "$junit_dir"' EXIT

stage_begin "install what is missing"
bash "$here/scripts/install-deps.sh"
stage_end

export QT_QPA_PLATFORM=offscreen
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The sanitizer build precompiles its common headers (TS_PCH); ccache takes
# such a build only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

full=0
if [ "${CI:-}" = "true" ] || [ "${TS_FULL:-}" = "1" ]; then full=1; fi

# 1. Sanitizers and fuzzing (full runs only): clang, ASan + UBSan, libFuzzer
# targets. They take what the other steps leave idle: they run beside them at
# idle priority (SCHED_IDLE, else nice 19), and neither the gcc build nor a
# test is ever kept waiting for a core by them. The sanitizer build starts
# at once and fills the gcc build's idle moments (a link or a tail of one
# job), then the cores the gcc tests leave idle (they mostly wait on timers
# and emulated devices); the fuzz targets are built and run beside the
# sanitizer tests, which mostly wait as well.
sbuild="${TS_SAN_BUILD_DIR:-$here/build-san}"
background_pid=""
background_log="$(mktemp)"
background_stages="$(mktemp)"
end_background() {
  if [ -n "$background_pid" ] && kill -0 "$background_pid" 2>/dev/null; then
    kill -- "-$background_pid" 2>/dev/null || true
  fi
}
trap 'end_background; list_skipped || true; print_stages; rm -rf "$times_file" "$background_log" "$background_stages" "$junit_dir"' EXIT
# Each target runs with a temp folder of its own (TMPDIR) and must leave
# nothing behind outside its working folder: nothing in that temp folder and
# nothing new in /dev/shm named after its process id (the harnesses keep
# their files in a scratch folder that goes when they end).
# A target that failed may leave its scratch files; they are removed with
# the rest, and only its failure is reported.
run_fuzz() {
  local f="$1" name corpus work pid shm_before left status=0
  name="$(basename "$f")"
  corpus="$here/fuzz/corpus/${name#fuzz_}"
  work="$(mktemp -d)"
  mkdir "$work.tmp"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  shm_before="$(ls -A /dev/shm 2>/dev/null | sort || true)"
  TMPDIR="$work.tmp" ASAN_OPTIONS=detect_leaks=0 "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
    "$work" > "$work.log" 2>&1 &
  pid=$!
  wait "$pid" || status=$?
  left="$({
    find "$work.tmp" -mindepth 1 -maxdepth 1
    comm -13 <(printf '%s\n' "$shm_before") <(ls -A /dev/shm | sort) |
      grep -E "[_.-]${pid}([_.-]|\$)" | sed 's|^|/dev/shm/|'
  } 2>/dev/null || true)"
  if [ "$status" -ne 0 ]; then
    echo "== $name FAILED"; tail -50 "$work.log"
  elif [ -n "$left" ]; then
    echo "== $name FAILED: it left these behind when it ended"; sed 's/^/   /' <<<"$left"
    status=1
  else
    echo "== $name (${fuzz_seconds}s): $(grep -o 'Done [0-9]* runs' "$work.log" | tail -1)"
  fi
  printf '%s\n' "$left" | grep '^/dev/shm/' | xargs -r -d '\n' rm -rf -- || true
  rm -rf "$work" "$work.log" "$work.tmp"
  return "$status"
}
sanitizer_build() {
  stage_report=()
  trap 'printf "%s\n" "${stage_report[@]}" > "$background_stages"; rm -f "$times_file"' EXIT
  stage_begin "sanitizer build (beside the gcc build and tests)"
  # Line tables are all a sanitizer's report needs of the debug information.
  CC=clang CXX=clang++ cmake -S "$here" -B "$sbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only" -DTS_BUILD_FUZZ=ON -DTS_BUILD_BENCH=OFF >/dev/null
  # Only the unit and device tests (the programs and the end-to-end tests
  # run in the gcc build only); the fuzz targets follow in fuzz_all.
  cmake --build "$sbuild" -j "$jobs" --target ts_unit_and_device_tests
  stage_end
}
fuzz_all() {
  stage_report=()
  trap 'printf "%s\n" "${stage_report[@]}" > "$background_stages"; rm -f "$times_file"' EXIT
  # Fuzz targets run side by side, each for the same short time, each on a
  # copy of its seed corpus; the first failure prints its log and fails CI.
  local fuzz_jobs="${TS_FUZZ_JOBS:-$(( jobs > 1 ? jobs : 1 ))}"
  stage_begin "fuzz targets' build (beside the tests)"
  cmake --build "$sbuild" -j "$jobs" --target ts_fuzz_targets
  stage_end
  stage_begin "fuzzing (${fuzz_seconds} s a target, beside the tests)"
  find "$sbuild/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -print0 | sort -z |
    xargs -0 -n 1 -P "$fuzz_jobs" bash -c 'run_fuzz "$1"' _
  stage_end
}
# Runs one of the two functions above in the background at idle priority, in
# a session of its own (so that an early end of this script ends it too),
# its output kept for later. Where the kernel groups each session's tasks
# for scheduling (autogroup), a new session's group gets as much of the
# cores as this one's whatever its tasks' policy: the group itself is put at
# the lowest weight (nice 19), so the idle policy holds.
start_background() {
  : >"$background_log"
  : >"$background_stages"
  setsid "${idle[@]}" bash -c "{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true
    set -euo pipefail; times_file=\"\$(mktemp)\"; $1" \
    >"$background_log" 2>&1 &
  background_pid=$!
}
# Waits for the background job; prints its output and adds its stages.
end_background_wait() {
  local what="$1"
  stage_begin "waiting for $what"
  background_status=0
  wait "$background_pid" || background_status=$?
  background_pid=""
  stage_end
  cat "$background_log"
  while IFS= read -r line; do [ -n "$line" ] && stage_report+=("$line"); done < "$background_stages"
  if [ "$background_status" -ne 0 ]; then
    echo "The $what failed (status $background_status)."
    exit "$background_status"
  fi
}
if [ "$full" = 1 ]; then
  idle=(chrt --idle 0)
  "${idle[@]}" true 2>/dev/null || idle=(nice -n 19)
  echo "== the sanitizer build starts beside the gcc build and tests (${idle[*]}); its output follows the tests"
  export here sbuild jobs fuzz_seconds background_stages
  export -f stage_begin stage_end cpu_seconds sanitizer_build fuzz_all run_fuzz
  start_background sanitizer_build
fi

# 2. The regular build: every test, the benchmarks built. A CI run makes a
# warning in the project's own code an error, and keeps only the debug
# information a backtrace needs (-g1: functions and lines, not variables and
# types), which saves a good part of the compile; a user's build keeps the
# full -g (both are set every time, the build folder may be shared).
build="${TS_BUILD_DIR:-$here/build}"
if [ "${CI:-}" = "true" ]; then
  gcc_flags=(-DTS_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
else
  gcc_flags=(-DTS_WERROR=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG")
fi
stage_begin "gcc build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${gcc_flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
stage_end

# 3. The tests. Tests that talk to emulated devices in real time run two at
# a time, the rest as wide as the machine allows.
stage_begin "gcc tests"
run_ctest --test-dir "$build" --output-on-failure -j "$unit_jobs" --timeout 300 -LE "device|e2e"
run_ctest --test-dir "$build" --output-on-failure -j 2 --timeout 300 -L "device|e2e"
stage_end

if [ "$full" = 1 ]; then
  # 4. Benchmarks: each runs once, briefly.
  # They mostly wait on emulated devices at line rate (about a tenth of a
  # core together), so three run at once; a failing one prints its output.
  run_bench() {
    local b="$1" log status=0
    log="$(mktemp)"
    TS_BENCH_SMOKE=1 "$b" --benchmark_min_time=0.01 >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "== $(basename "$b") (smoke run) FAILED"; tail -50 "$log"
    else
      echo "== $(basename "$b") (smoke run)"
    fi
    rm -f "$log"
    return "$status"
  }
  export -f run_bench
  stage_begin "benchmark smoke runs"
  find "$build/bench" -maxdepth 1 -type f -name 'bench_*' -perm -u+x -print0 | sort -z |
    xargs -0 -n 1 -P "${TS_BENCH_JOBS:-3}" bash -c 'run_bench "$1"' _
  stage_end

  # The sanitizer build of step 1 ends here. The fuzz targets are built and
  # run beside the sanitizer tests, again at idle priority.
  end_background_wait "sanitizer build"
  start_background fuzz_all

  # 5. The unit and device tests under the sanitizers.
  stage_begin "sanitizer tests"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_ctest --test-dir "$sbuild" --output-on-failure -j "$unit_jobs" --timeout 900 -L unit
  run_ctest --test-dir "$sbuild" --output-on-failure -j 2 --timeout 900 -L device
  unset ASAN_OPTIONS UBSAN_OPTIONS
  stage_end
  end_background_wait "fuzz targets"
fi
list_skipped
if [ -z "$skipped" ]; then
  echo "All tests passed."
elif [ "${CI:-}" = "true" ]; then
  echo "FAILED: $(wc -l <<<"$skipped") tests did not run (listed above); CI installs everything they need."
  exit 1
else
  echo "All tests that ran passed; $(wc -l <<<"$skipped") did not run (listed above)."
fi
