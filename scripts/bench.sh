#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (all, or those named).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
for b in build/release/bench/*_bench; do
  name=$(basename "$b")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  echo "== $name"
  if [ -x "bench/$name.sh" ]; then BIN="$b" "bench/$name.sh"; else "$b"; fi
done
