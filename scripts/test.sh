#!/usr/bin/env bash
# Installs what is needed; runs the thread tests and the end-to-end runs under
# ThreadSanitizer and each fuzz target for a bounded time; then builds with
# AddressSanitizer and UBSan and runs every test.
# QX_SKIP_INSTALL=1 skips the package install; QX_FUZZ_SECONDS sets the
# time per fuzz target (0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)

if [ "${QX_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi

echo "== build: thread"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=thread -DQX_BUILD_BENCH=OFF >/dev/null
# Only the test programs that hold thread suites and end-to-end runs.
TSAN_TARGETS="qx_platform_tests qx_model_tests qx_offline_tests qx_engine_tests qx_extract_tests qx_panels_tests"
cmake --build build/tsan -j "$JOBS" --target $TSAN_TARGETS
echo "== tests: thread (concurrency suites and the end-to-end runs)"
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$JOBS" --timeout 300 -R 'Concurrency|RunFixture|RunEnd|OfflineCopy' --no-tests=ignore

FUZZ_SECONDS=${QX_FUZZ_SECONDS:-20}
if [ "$FUZZ_SECONDS" != 0 ] && ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  bash scripts/fuzz.sh "$FUZZ_SECONDS"
fi

echo "== build: address,undefined"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=address,undefined -DQX_BUILD_BENCH=ON >/dev/null
cmake --build build/asan -j "$JOBS"
echo "== tests: address,undefined"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 300
