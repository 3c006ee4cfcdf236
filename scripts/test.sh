#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors) and runs every test.
# --sanitize: the same under AddressSanitizer and UndefinedBehaviorSanitizer.
# --tsan: the same under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/build.sh
velnar_install_missing

case "${1:-}" in
  --sanitize)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    dir=build-sanitize
    velnar_build $dir -DVELNAR_WERROR=ON -DVELNAR_SANITIZE=address
    ;;
  --tsan)
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    dir=build-tsan
    velnar_build $dir -DVELNAR_WERROR=ON -DVELNAR_SANITIZE=thread
    ;;
  "")
    dir=build
    velnar_build $dir -DVELNAR_WERROR=ON
    ;;
  *)
    echo "usage: $0 [--sanitize | --tsan]" >&2
    exit 2
    ;;
esac
ctest --test-dir $dir --output-on-failure -j"$VELNAR_JOBS"
