#!/usr/bin/env bash
# Builds the fuzz targets (clang, core only, in build-fuzz/) and runs each for a bounded time
# over its seed corpus, tests/fixtures/<format>/{good,broken} (<format> is the target's name
# without "fuzz_"). Fails on any crash, leak, sanitizer report, input slower than the timeout
# or run above 1 GB. What a failing target found is kept in build-fuzz/artifacts/<format>/.
#
#   fuzz/run.sh [TARGET...]        every target (or the ones named) for FUZZ_SECONDS (30) each
#   FUZZ_SECONDS=0 fuzz/run.sh     only replays the seeds (the regression fixtures among them)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
timeout=${FUZZ_TIMEOUT:-5}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_project fuzz_settings fuzz_cuts fuzz_date fuzz_hardware fuzz_csv)
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTUMBRAL_FUZZ=ON \
      -DTUMBRAL_BUILD_UI=OFF -DTUMBRAL_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  format=${target#fuzz_}
  seeds=()
  for kind in good broken; do
    if [ -d "tests/fixtures/$format/$kind" ]; then
      seeds+=("tests/fixtures/$format/$kind")
    fi
  done
  corpus=build-fuzz/corpus/$format
  artifacts=build-fuzz/artifacts/$format
  log=build-fuzz/$target.log
  mkdir -p "$corpus" "$artifacts"
  options=(-timeout="$timeout" -rss_limit_mb=1024 -malloc_limit_mb=1024 -detect_leaks=1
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
  dirs=("$corpus" "${seeds[@]}")
  echo "== $target: ${seconds}s over ${seeds[*]:-no seeds}"
  if build-fuzz/bin/"$target" "${options[@]}" "${dirs[@]}" >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$log" || true
  else
    echo "!! $target failed; the end of $log:"
    tail -n 60 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]} (inputs in build-fuzz/artifacts/)"
  exit 1
fi
echo "Fuzzing passed: ${targets[*]}"
