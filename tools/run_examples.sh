#!/usr/bin/env bash
# Fresh machine to first report: installs only what the console program
# needs, builds only quelbix, and analyses the bundled sample files at
# verbosity 4. The program is then build/console/quelbix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup_debian.sh --console
cmake --preset default -DQUELBIX_BUILD_TESTS=OFF -DQUELBIX_BUILD_BENCHMARKS=OFF \
  -DQUELBIX_BUILD_GUI=OFF -DQUELBIX_BUILD_SERVER=OFF -DQUELBIX_BUILD_WEB=OFF >/dev/null
cmake --build build -j2 --target quelbix
shopt -s nullglob
./build/console/quelbix -v4 examples/*.hl? examples/*.up? examples/*.ra? examples/*.qr? examples/*.ch?
echo
echo "quelbix is built: ./build/console/quelbix --help tells what it does."
