#!/usr/bin/env bash
# Builds Tumbral (installing what is missing) and starts it: ./run.sh [project.tmb]
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tumbral tumbral-cli
exec ./build/bin/tumbral "$@"
