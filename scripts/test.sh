#!/usr/bin/env bash
# Installs what is needed, builds everything (release) and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j2 "$@"
