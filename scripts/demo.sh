#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host (all parts, or the named ones).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/build.sh
velnar_install_missing
velnar_build build
exec build/bin/velnar_demo "$@"
