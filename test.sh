#!/usr/bin/env bash
# Builds Tumbral and runs every test (installing what is missing): ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
extra=()
if [ "${CI:-}" = "true" ]; then
  extra+=(-DTUMBRAL_WERROR=ON)
fi
# The benchmarks are built too (not run: ./bench.sh runs them), so they keep compiling.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBRAL_BUILD_BENCH=ON "${extra[@]}" \
  >/dev/null
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
