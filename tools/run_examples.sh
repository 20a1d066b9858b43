#!/usr/bin/env bash
# Fresh machine to first report: installs, builds, and analyses the bundled
# sample files at verbosity 4.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup_debian.sh
bash tools/build.sh
./build/console/quelbix -v4 examples/*.hot examples/*.gp3 examples/*.gp4
