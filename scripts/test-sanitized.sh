#!/usr/bin/env bash
# Installs what is needed, builds everything with Clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (the fuzz targets too, which then run once over their inputs) and runs the
# whole test suite; any sanitizer finding fails its test. It builds without Qt's private headers
# (VELLUMAR_QT_PRIVATE=OFF), so the public form of the tree view is built and tested too.
#   scripts/test-sanitized.sh [ctest arguments]      build folder: build-san (VELLUMAR_SANITIZE_BUILD)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMAR_SANITIZE_BUILD:-$top/build-san}
"$top/scripts/install-deps.sh"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLUMAR_SANITIZE=ON -DVELLUMAR_FUZZ=ON -DVELLUMAR_BENCH=OFF \
    -DVELLUMAR_QT_PRIVATE=OFF "${launcher[@]}" >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j2 "$@"
