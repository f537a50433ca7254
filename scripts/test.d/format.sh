#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what .clang-format makes of it.
#   scripts/test.d/format.sh <root> <build_dir>
set -euo pipefail

cd "$1"
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
differing=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || differing+=("$file")
done
if [ ${#differing[@]} -gt 0 ]; then
    echo "Not formatted by .clang-format (run clang-format -i on them):" >&2
    printf '  %s\n' "${differing[@]}" >&2
    exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
