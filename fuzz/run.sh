#!/usr/bin/env bash
# Builds the fuzz targets (clang, core only, in build-fuzz/) and runs each for a bounded time
# over its seed corpus, tests/fixtures/<format>/{good,broken} (<format> is the target's name
# without "fuzz_"), as many at once as there are processors. Fails on any crash, leak,
# sanitizer report, input slower than the timeout or run above 1 GB. What a failing target
# found is kept in build-fuzz/artifacts/<format>/, its log in build-fuzz/<target>.log.
#
#   fuzz/run.sh [TARGET...]        every target (or the ones named) for FUZZ_SECONDS (30) each
#   FUZZ_SECONDS=0 fuzz/run.sh     only replays the seeds (the regression fixtures among them)
#   FUZZ_JOBS=1 fuzz/run.sh        one target at a time (default: one per processor)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
timeout=${FUZZ_TIMEOUT:-5}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_project fuzz_settings fuzz_cuts fuzz_date fuzz_hardware fuzz_csv fuzz_axes fuzz_cutwise
           fuzz_workbook fuzz_weborder)
fi

# Line tables are enough for the reports' stack traces and build much faster than full debug
# information; NDEBUG stays off so that every check in the code runs.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Fuzz \
      -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTUMBRAL_FUZZ=ON \
      -DTUMBRAL_BUILD_UI=OFF -DTUMBRAL_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target over its seeds; its exit status is written to build-fuzz/<target>.status.
fuzz() {
  local target=$1 format=${1#fuzz_} kind
  local seeds=()
  for kind in good broken; do
    if [ -d "tests/fixtures/$format/$kind" ]; then
      seeds+=("tests/fixtures/$format/$kind")
    fi
  done
  local corpus=build-fuzz/corpus/$format artifacts=build-fuzz/artifacts/$format
  mkdir -p "$corpus" "$artifacts"
  local options=(-timeout="$timeout" -rss_limit_mb=1024 -malloc_limit_mb=1024 -detect_leaks=1
                 -artifact_prefix="$artifacts/" -print_final_stats=1)
  if [ -f "fuzz/$format.dict" ]; then
    options+=(-dict="fuzz/$format.dict")
  fi
  if [ "$seconds" -gt 0 ]; then
    options+=(-max_total_time="$seconds")
  else
    options+=(-runs=0)
  fi
  # New inputs go to the first folder only: the seeds in tests/ stay as they are.
  local status=0
  build-fuzz/bin/"$target" "${options[@]}" "$corpus" "${seeds[@]}" >"build-fuzz/$target.log" 2>&1 \
    || status=$?
  echo "$status" >"build-fuzz/$target.status"
}

echo "== ${targets[*]}: ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  rm -f "build-fuzz/$target.status"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  log=build-fuzz/$target.log
  status=$(cat "build-fuzz/$target.status" 2>/dev/null || echo "no status")
  if [ "$status" = 0 ]; then
    echo "-- $target: $(grep -E '^Done ' "$log" || echo done)," \
         "$(grep -oE 'new_units_added: *[0-9]+' "$log" | tr -s ' ')"
  else
    echo "!! $target failed ($status); the end of $log:"
    tail -n 60 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]} (inputs in build-fuzz/artifacts/)"
  exit 1
fi
echo "Fuzzing passed: ${targets[*]}"
