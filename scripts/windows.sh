#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 into build-win/ (or
# $WIN_BUILD_DIR) and tests them under wine, headless and quiet:
#   1. the unit tests (mivok_tests.exe) through ctest;
#   2. the end-to-end scenarios of the Linux build (build/mivok_e2e, built with
#      scripts/build.sh when missing) against mivok.exe and mivok2.exe, so
#      both platforms must pass the same expectations.
# Installs the cross compiler and wine (Debian) when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WIN_BUILD_DIR=${WIN_BUILD_DIR:-build-win}
BUILD_DIR=${BUILD_DIR:-build}

bash scripts/setup.sh
need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || need+=(wine64)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    "${need[@]}" >/dev/null
fi
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64)
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)

# Build.
cmake -S . -B "$WIN_BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVOK_WERROR=ON -DMIVOK_BENCH=OFF >/dev/null
WIN_BUILD_ABS=$(cd "$WIN_BUILD_DIR" && pwd)

# Wine: a prefix of our own, no windows, no debug chatter, no Mono/Gecko
# installers.  The first start creates the prefix (a few seconds).
export WINEPREFIX=${MIVOK_WINEPREFIX:-$WIN_BUILD_ABS/wine-prefix}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# One wine server for the whole run, with its helper processes started now
# and detached from our output: otherwise the first test's output pipe stays
# open in them and every start pays for a new server.
mkdir -p "$WINEPREFIX"
"$WINESERVER" -p </dev/null >/dev/null 2>&1
stop_wine() { "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT
timeout 300 "$WINE" wineboot -u </dev/null >/dev/null 2>&1

# Test discovery runs mivok_tests.exe under wine, so the server must be up.
cmake --build "$WIN_BUILD_DIR" -j"$(nproc)" --target mivok mivok2 mivok_tests

echo "== unit tests under wine"
ctest --test-dir "$WIN_BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 120

# End-to-end: the Linux scenarios against the .exe programs.
if [ ! -x "$BUILD_DIR/mivok_e2e" ]; then
  BUILD_DIR="$BUILD_DIR" bash scripts/build.sh -DMIVOK_WERROR=ON
fi
if [ -x "$BUILD_DIR/mivok_e2e" ]; then
  for prog in mivok mivok2; do
    cat >"$WIN_BUILD_ABS/run-$prog.sh" <<EOF
#!/bin/sh
# Starts $prog.exe under wine for the end-to-end tests.
export WINEPREFIX='$WINEPREFIX' WINEDLLOVERRIDES='$WINEDLLOVERRIDES' WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
exec '$WINE' '$WIN_BUILD_ABS/$prog.exe' "\$@"
EOF
    chmod +x "$WIN_BUILD_ABS/run-$prog.sh"
  done
  echo "== end-to-end tests against the Windows programs"
  MIVOK_TEST_BIN="$WIN_BUILD_ABS/run-mivok.sh" MIVOK2_TEST_BIN="$WIN_BUILD_ABS/run-mivok2.sh" \
    timeout 600 "$BUILD_DIR/mivok_e2e" --gtest_brief=1
else
  echo "no end-to-end tests in $BUILD_DIR: skipped"
fi
