#!/usr/bin/env bash
# Fresh machine to test results: installs, builds and runs the whole suite
# (the league's PostgreSQL tests against a throw-away cluster; the page's
# WebAssembly module, built with emscripten, against the console over every
# sample and built file, and the page in headless Chromium), then the same
# suite built optimised (as distributions and users build it) with
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded tests, the
# console on four threads over the samples in every form and the league's
# concurrent writers built with ThreadSanitizer, the Debian package with its
# checks, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup_debian.sh
export QT_QPA_PLATFORM=offscreen

echo "=== test suite"
bash tools/build.sh
ctest --test-dir build --output-on-failure -j2

echo "=== test suite, optimised, under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "=== threaded tests, the console on four threads and the league's concurrent writers under ThreadSanitizer"
cmake --preset tsan
cmake --build build-tsan -j2 --target quelbix_tests quelbix quelbix_storage_tests
# The storage tests bring CTest's PostgreSQL fixture with them.
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -R 'ParallelReports|Threads|ConsoleSamples|ConcurrentWriters|AConnectionThatBroke' \
  --output-on-failure

echo "=== Debian package: built and checked"
bash tools/test_package.sh

echo "=== fuzz smoke runs"
cmake --preset fuzz
cmake --build build-fuzz -j2
ctest --test-dir build-fuzz -L fuzz-smoke --output-on-failure
