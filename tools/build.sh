#!/usr/bin/env bash
# Configures and builds the project into build/ (two parallel jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default "$@"
cmake --build build -j2
