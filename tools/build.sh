#!/usr/bin/env bash
# Configures and builds everything into build/ (two parallel jobs): the
# three programs, the page in the browser, the tests and the benchmarks.
# Options given are passed to cmake after these and win
# (-DQUELBIX_BUILD_GUI=OFF, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -DQUELBIX_BUILD_TESTS=ON -DQUELBIX_BUILD_BENCHMARKS=ON \
  -DQUELBIX_BUILD_GUI=ON -DQUELBIX_BUILD_SERVER=ON -DQUELBIX_BUILD_WEB=ON "$@"
cmake --build build -j2
