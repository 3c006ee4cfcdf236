#!/usr/bin/env bash
# Formats every C++ source of the tree in place with clang-format-14 and .clang-format;
# --check changes nothing and fails when a file differs. Build directories and the
# filters' reference vectors are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
velnar_install_missing "${VELNAR_FORMAT_PACKAGES[@]}"

mapfile -d '' files < <(find . \( -path './build*' -o -path ./.git -o -path '*/vectors' \) -prune -o \
  -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | sort -z)
case "${1:-}" in
  --check) clang-format-14 --style=file --dry-run --Werror "${files[@]}" ;;
  "") clang-format-14 --style=file -i "${files[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
