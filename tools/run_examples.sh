#!/usr/bin/env bash
# Fresh machine to first report: installs, builds, and analyses the bundled
# sample files at verbosity 4.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup_debian.sh
bash tools/build.sh
shopt -s nullglob
./build/console/quelbix -v4 examples/*.hl? examples/*.up? examples/*.ra? examples/*.qr? examples/*.ch?
