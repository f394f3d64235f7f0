#!/usr/bin/env bash
# Checks that every C++ source and header follows .clang-format and changes
# nothing: each difference is reported as a warning, and the exit status is
# 1 when there is one. `clang-format -i FILE...` applies the style.
#   usage: tools/check_format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null ||
  { echo "check_format.sh needs clang-format: sudo apt-get install clang-format" >&2; exit 1; }
mapfile -t sources < <(find . \( -path ./build -o -path ./demo -o -path ./.git \) -prune -o \
                         -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)
clang-format --dry-run -Werror "${sources[@]}"
