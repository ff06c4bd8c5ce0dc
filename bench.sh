#!/usr/bin/env bash
# Builds the benchmarks in Release mode (build-bench/) and runs them: ./bench.sh [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTUMBRAL_BUILD_BENCH=ON \
    -DTUMBRAL_BUILD_UI=ON -DTUMBRAL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target bench_project bench_engine bench_composite bench_ic bench_makes bench_reports bench_jobs bench_ui bench_pages bench_releases bench_jobwindow bench_print bench_csv
./build-bench/bin/bench_project "$@"
./build-bench/bin/bench_engine "$@"
./build-bench/bin/bench_composite "$@"
./build-bench/bin/bench_ic "$@"
./build-bench/bin/bench_makes "$@"
./build-bench/bin/bench_reports "$@"
./build-bench/bin/bench_jobs "$@"
./build-bench/bin/bench_csv "$@"
QT_QPA_PLATFORM=offscreen ./build-bench/bin/bench_ui "$@"
QT_QPA_PLATFORM=offscreen ./build-bench/bin/bench_pages "$@"
QT_QPA_PLATFORM=offscreen ./build-bench/bin/bench_releases "$@"
QT_QPA_PLATFORM=offscreen ./build-bench/bin/bench_jobwindow "$@"
QT_QPA_PLATFORM=offscreen ./build-bench/bin/bench_print "$@"
