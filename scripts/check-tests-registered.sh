#!/usr/bin/env bash
# Fails when a Qt Test source under tests/ is not named in any CMakeLists.txt under tests/, so a test
# program cannot silently stop being built and run.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r src; do
    name=$(basename "$src")
    dir=$(dirname "$src")
    found=0
    # The registration lives in the CMakeLists.txt of the file's folder or one of its parents under tests/.
    while :; do
        if [ -f "$dir/CMakeLists.txt" ] && grep -qE "(^|[[:space:]/(])${name//./\\.}([[:space:])]|$)" "$dir/CMakeLists.txt"; then
            found=1
            break
        fi
        [ "$dir" = tests ] && break
        dir=$(dirname "$dir")
    done
    if [ "$found" -eq 0 ]; then
        echo "not registered in any tests/**/CMakeLists.txt: $src" >&2
        missing=1
    fi
done < <(find tests -name 'tst_*.cpp' | sort)
exit "$missing"
