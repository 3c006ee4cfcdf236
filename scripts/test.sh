#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors) and runs every test.
# --sanitize: the same under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/build.sh
velnar_install_missing

if [ "${1:-}" = "--sanitize" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  velnar_build build-sanitize -DVELNAR_WERROR=ON -DVELNAR_SANITIZE=ON
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
else
  velnar_build build -DVELNAR_WERROR=ON
  ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
