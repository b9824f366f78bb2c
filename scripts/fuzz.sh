#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds
# (default 60) over its corpus in fuzz/corpus/<name>/. New inputs go to a
# scratch folder, so the committed corpus only changes by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_SANITIZE=address,undefined -DQX_BUILD_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF -DQX_BUILD_GUI=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  scratch=build/fuzz/corpus-$name
  mkdir -p "fuzz/corpus/$name" "$scratch"
  echo "== fuzz: $name for ${SECONDS_EACH}s"
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  build/fuzz/fuzz/$name -artifact_prefix=build/fuzz/ -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=0 "$scratch" "fuzz/corpus/$name" 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done
