#!/usr/bin/env bash
# Installs a build of the tree (default build-release, built first if missing) to a
# temporary prefix, builds tests/consumer against it as a project outside the tree would,
# and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build.sh
build=${1:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"$VELNAR_JOBS"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S tests/consumer -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" -j"$VELNAR_JOBS"
"$work/consumer/velnar_consumer"
