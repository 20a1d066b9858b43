#!/usr/bin/env bash
# Fresh machine to test results.
#
#   bash tools/run_tests.sh         installs what is needed, builds everything
#                                   and runs the whole test suite once: the
#                                   league's PostgreSQL tests against a
#                                   throw-away cluster, the page's WebAssembly
#                                   module (built with emscripten) against the
#                                   console over every sample and built file,
#                                   and the page in headless Chromium; what
#                                   tells a user that a build works
#   bash tools/run_tests.sh --all   the same, then the suite built optimised
#                                   with AddressSanitizer and
#                                   UndefinedBehaviorSanitizer, the threaded
#                                   tests under ThreadSanitizer, the Debian
#                                   package with its checks, and a short run of
#                                   every fuzz target: what CI runs
set -euo pipefail
cd "$(dirname "$0")/.."
all=false
case "${1:-}" in
  "") ;;
  --all) all=true ;;
  *) echo "usage: bash tools/run_tests.sh [--all]" >&2; exit 2 ;;
esac
bash tools/setup_debian.sh
export QT_QPA_PLATFORM=offscreen

echo "=== test suite"
bash tools/build.sh
ctest --test-dir build --output-on-failure -j2
$all || exit 0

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
