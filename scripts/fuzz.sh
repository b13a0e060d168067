#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (AddressSanitizer + UndefinedBehaviorSanitizer) when needed and
# runs every target for the given number of seconds (default 60). Exits non-zero on any finding; the
# input that broke a target is kept in the run folder and named in the output: copy it to
# tests/fuzz/<target>/ so it stays a regression case.
#   scripts/fuzz.sh [seconds]        VELLUMAR_FUZZ_BUILD=<dir> picks the build folder (default build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${VELLUMAR_FUZZ_BUILD:-$top/build-fuzz}
"$top/scripts/install-deps.sh"
if ! grep -q '^VELLUMAR_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELLUMAR_FUZZ=ON -DVELLUMAR_SANITIZE=ON -DVELLUMAR_TESTS=OFF -DVELLUMAR_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target vellumar_fuzzers

run=$(mktemp -d "${TMPDIR:-/tmp}/vellumar-fuzz.XXXXXX")
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for seeds in "$top"/fuzz/corpus/*/; do
    target=$(basename "$seeds")
    mkdir -p "$run/$target"
    corpora=("$run/$target" "$seeds")
    if [ -d "$top/tests/fuzz/$target" ]; then corpora+=("$top/tests/fuzz/$target"); fi
    echo "fuzz: $target for ${seconds}s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$run/$target-" "${corpora[@]}" >"$run/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 40 "$run/$target.log"
        echo "fuzz: $target FOUND A FAULT; input and log in $run"
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$run/$target.log" | tr '\n' ' '
        echo
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]}"
    exit 1
fi
rm -rf "$run"
echo "fuzz: no findings"
