#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says, so that
# a diff shows changes of meaning only. It reads the files and writes nothing:
# a file that clang-format would change fails the stage with the change shown.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$root"

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if ((${#files[@]} == 0)); then
  echo "format: no C++ files tracked" >&2
  exit 1
fi
clang-format --version
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: run 'clang-format -i' on the files above" >&2
  exit 1
fi
echo "format: ${#files[@]} files ok"
