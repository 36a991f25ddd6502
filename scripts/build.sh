#!/usr/bin/env bash
# Configures (the preset "default" of CMakePresets.json) and builds into
# build/ (or $BUILD_DIR), always with the same compiler flags, so that the
# demo, the tests and CI share one build directory without compiling anything
# twice.
#   build.sh [CMAKE_ARGS...]             the programs and everything the tests
#                                        need (the benchmarks too where Google
#                                        Benchmark is installed)
#   build.sh --programs [CMAKE_ARGS...]  mivok, mivok2 and avtview only: no
#                                        GoogleTest needed, one line of output
#                                        (the compiler's only when it fails)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

if [ "${1:-}" = --programs ]; then
  shift
  bash scripts/setup.sh
  echo "Building mivok, mivok2 and avtview in $BUILD_DIR/ ..."
  log="$BUILD_DIR/build-programs.log"
  mkdir -p "$BUILD_DIR"
  if ! {
    # A directory the tests configured stays as it is: same flags, nothing
    # built again.
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || [ $# -gt 0 ]; then
      cmake --preset default -B "$BUILD_DIR" -DMIVOK_TESTS=OFF -DMIVOK_BENCH=OFF "$@"
    fi
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target mivok mivok2 avtview
  } >"$log" 2>&1; then
    cat "$log" >&2
    echo "The build failed; its output is above and in $log." >&2
    exit 1
  fi
  exit 0
fi

bash scripts/setup.sh tests
cmake --preset default -B "$BUILD_DIR" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
