#!/usr/bin/env bash
# Fresh machine to test results: installs, builds and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup_debian.sh
bash tools/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2
