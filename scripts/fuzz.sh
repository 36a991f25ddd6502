#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, the preset "fuzz") and runs each for a
# bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Each target starts from its committed seed corpus (fuzz/corpus/<target>)
# and keeps what it finds in $FUZZ_BUILD_DIR/corpus/<target>; crashes are
# written to $FUZZ_BUILD_DIR/artifacts/ and make the script fail.  Paths are
# made absolute: the targets work in a private directory of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
TIME=${1:-30}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(settings_reader read_integer conversions binkd_reader whole_run text_file)
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/setup.sh clang libclang-rt-14-dev
# A directory configured from fuzz/ alone, as the targets once were built,
# cannot take the whole project: its cache goes.
if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$' "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
cmake --preset fuzz -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target mivok_fuzz_targets >/dev/null
mkdir -p "$BUILD/artifacts"
ART=$(realpath "$BUILD/artifacts")
SEEDS=$(realpath fuzz/corpus)
failed=0
for t in "${TARGETS[@]}"; do
  mkdir -p "$BUILD/corpus/$t"
  work=$(realpath "$BUILD/corpus/$t")
  log="$BUILD/fuzz_$t.log"
  echo "== $t: ${TIME}s"
  if "$BUILD/fuzz/fuzz_$t" -max_total_time="$TIME" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$ART/$t-" "$work" "$SEEDS/$t" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^Done" "$log" || true
  else
    echo "!! $t failed; see $log"
    tail -n 30 "$log"
    failed=1
  fi
done
exit $failed
