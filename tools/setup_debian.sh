#!/usr/bin/env bash
# Installs what the project builds and tests with, on Debian 12: as root, or
# as a user who may use sudo.
#
#   bash tools/setup_debian.sh            everything: the three programs, the
#                                         tests, benchmarks, sanitizers, fuzzing,
#                                         the package checks and PostgreSQL
#   bash tools/setup_debian.sh --console  only what building quelbix needs
set -euo pipefail
cd "$(dirname "$0")/.."
console=(build-essential cmake ninja-build pkg-config nlohmann-json3-dev libtomlplusplus-dev)
if [ "${1:-}" = --console ]; then
  bash tools/install_packages.sh "${console[@]}"
  exit 0
fi
packages=(
  "${console[@]}"
  ccache
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev fonts-dejavu-core
  # The league server (Boost.Beast 1.81: Debian 12's libboost-dev is 1.74), and the HTTP client of
  # its tests and benchmark (cpp-httplib) with wrk, the benchmark's load.
  libboost1.81-dev libcpp-httplib-dev wrk libsqlitecpp-dev libsqlite3-dev libsodium-dev libkainjow-mustache-dev
  # The league in PostgreSQL: the client library, and the server its tests run.
  libpq-dev postgresql
  clang libclang-rt-14-dev clang-format
  xvfb xauth imagemagick time locales libxml2-utils
  # The Debian packages and their checks (tools/test_package.sh; systemd for
  # systemd-analyze, which reads the server's units).
  dpkg-dev file lintian desktop-file-utils shared-mime-info xdg-utils
  libfile-mimeinfo-perl man-db groff-base bash-completion systemd
  # The page in the browser (web/): the WebAssembly build, the chart library
  # the page ships, the browser its tests drive.
  emscripten libjs-chart.js chromium
)
bash tools/install_packages.sh "${packages[@]}"
# Node.js and npm run the page's tests and benchmarks (the machine's own
# when it has them), and playwright-core drives Debian's Chromium: no
# browser is downloaded.
command -v node >/dev/null && command -v npm >/dev/null || bash tools/install_packages.sh nodejs npm
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# A comma-decimal locale, so the windowed program's number-format test runs.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not generate de_DE.UTF-8; that test will be skipped"
fi
