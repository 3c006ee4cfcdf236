#!/usr/bin/env bash
# Builds the whole tree with clang 14 into build-fuzz, libFuzzer targets included
# (AddressSanitizer and UndefinedBehaviorSanitizer everywhere), runs the tests there,
# then each fuzzer for FUZZ_SECONDS (default 15) from a fresh corpus.
# fuzz.sh [name...]: only the named fuzzers (filters strings keyboard audio).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/build.sh
velnar_install_missing
velnar_install_missing "${VELNAR_FUZZ_PACKAGES[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
velnar_build build-fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVELNAR_WERROR=ON \
  -DVELNAR_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure -j"$VELNAR_JOBS"

seconds=${FUZZ_SECONDS:-15}
fuzzers=("$@")
[ ${#fuzzers[@]} -eq 0 ] && fuzzers=(filters strings keyboard audio)
for name in "${fuzzers[@]}"; do
  corpus=$(mktemp -d)
  log=build-fuzz/fuzz_$name.log
  echo "fuzz_$name: ${seconds}s"
  if ! build-fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -artifact_prefix="build-fuzz/fuzz_$name-" \
      "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$name failed; the input that broke it is in build-fuzz/fuzz_$name-*" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log"
  rm -rf "$corpus"
done
