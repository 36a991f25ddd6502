#!/usr/bin/env bash
# The extra checks after the normal tests: every unit and end-to-end test
# again in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (the preset "asan", build-asan/), the tests of reading under
# ThreadSanitizer (scripts/tsan.sh, build-tsan/), then a short round of each
# fuzz target (the preset "fuzz", build-fuzz/).
#   scripts/ci-extra.sh [FUZZ_SECONDS_PER_TARGET]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_TIME=${1:-20}
bash scripts/setup.sh tests clang libclang-rt-14-dev
ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
cmake --preset asan -B "$ASAN_DIR" >/dev/null
cmake --build "$ASAN_DIR" -j"$(nproc)" --target mivok mivok2 avtview mivok_tests mivok_e2e
# The sanitizers' reports end the process with an error; leaks count too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$ASAN_DIR" --output-on-failure -j"$(nproc)"
bash scripts/tsan.sh
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz} bash scripts/fuzz.sh "$FUZZ_TIME"
