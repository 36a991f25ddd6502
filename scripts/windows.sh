#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 (the preset "mingw") into
# build-win/ (or $WIN_BUILD_DIR) and tests them under wine, headless and quiet:
#   1. the unit tests (mivok_tests.exe, label "unit") through ctest;
#   2. the end-to-end scenarios of the Linux build that carry the label
#      "windows" (build/, brought up to date with scripts/build.sh) against
#      mivok.exe and mivok2.exe, so both platforms must write the same
#      bulletins byte for byte.
# Installs the cross compiler, the test sources and wine (Debian) when they
# are missing.  Compiler and test output go to $WIN_BUILD_DIR/windows.log and
# are shown only when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
WIN_BUILD_DIR=${WIN_BUILD_DIR:-build-win}
BUILD_DIR=${BUILD_DIR:-build}

bash scripts/setup.sh
need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
# The cross build compiles GoogleTest from its sources.
[ -d /usr/src/googletest ] || need+=(googletest)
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

mkdir -p "$WIN_BUILD_DIR"
WIN_BUILD_ABS=$(cd "$WIN_BUILD_DIR" && pwd)
LOG=$WIN_BUILD_ABS/windows.log
: >"$LOG"
# Runs a step with its output in the log; on failure shows the log's end.
step() {
  if ! "$@" >>"$LOG" 2>&1; then
    echo "failed: $*" >&2
    tail -n 80 "$LOG" >&2
    return 1
  fi
}

# Configure.  Release at -O2: the programs a sysop copies, and a build that
# is quicker than one with debug information.
step cmake --preset mingw -B "$WIN_BUILD_DIR"

# Wine: a prefix of our own, no windows, no debug chatter, no Mono/Gecko
# installers.  The first start creates the prefix (a minute or so).
export WINEPREFIX=${MIVOK_WINEPREFIX:-$WIN_BUILD_ABS/wine-prefix}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# One wine server for the whole run, with its helper processes started now
# and detached from our output: otherwise the first test's output pipe stays
# open in them and every start pays for a new server.
mkdir -p "$WINEPREFIX"
# (It fails when a server of this prefix is still up: then that one serves.)
"$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
stop_wine() { "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT
timeout 300 "$WINE" wineboot -u </dev/null >/dev/null 2>&1

# Build.  Test discovery runs mivok_tests.exe under wine, so the server must
# be up by now.
echo "== building mivok.exe, mivok2.exe, avtview.exe, mivok_tests.exe ($WIN_BUILD_DIR)"
targets=(mivok mivok2 mivok_tests)
[ -f src/viewer/avtview_main.cpp ] && targets+=(avtview)
step cmake --build "$WIN_BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"

echo "== unit tests under wine"
# A wine start can fail on its own, without one line of the test's output
# (seen once in some hundred runs); the tests that failed are run once more,
# one at a time, and a test that fails again fails the run.
if ! ctest --test-dir "$WIN_BUILD_DIR" -L unit --output-on-failure -j"$(nproc)" --timeout 120 >>"$LOG" 2>&1; then
  echo "== unit tests that failed, once more"
  step ctest --test-dir "$WIN_BUILD_DIR" --rerun-failed --output-on-failure --timeout 120
fi
tail -n 3 "$LOG" | grep -m1 'tests passed' || true

# End-to-end: the Linux scenarios against the .exe programs.
# Always brought up to date (quick when scripts/test.sh has just built it), so
# the scenarios are those of the sources at hand.
echo "== building the Linux end-to-end tests ($BUILD_DIR)"
BUILD_DIR="$BUILD_DIR" step bash scripts/build.sh
for prog in mivok mivok2; do
  # The test harness starts the program in the test's directory with the
  # test's environment (MIVOKCFG among it); wine keeps both: the directory
  # becomes the same place on drive Z:, and POSIX paths like /tmp/x in
  # MIVOK.CFG or MIVOKCFG name that drive's \tmp\x.
  #
  # Wine itself fails now and then (once in some hundred starts), in two
  # ways seen here: it ends with 1 before the program runs, not a word from
  # the program (which never ends so: its exit 1 is DOS error 1, which it
  # always names, mivok on the standard output, mivok2 in a line "mivok2: ..."
  # on the error output); or the Linux loader under wine fails an assertion
  # as the process ends ("Inconsistency detected by ld.so"), so the exit code
  # is wine's, not the program's.  Such a start is made again, at most twice,
  # and noted in wine-starts.log; the test sees the outputs and the exit code
  # of the start that ran.  A run again over the same files is what a sysop's
  # second run is: the scenarios hold for it as for the first.
  cat >"$WIN_BUILD_ABS/run-$prog.sh" <<EOF
#!/bin/sh
# Starts $prog.exe under wine for the end-to-end tests, again when wine
# failed to start it (see scripts/windows.sh).
export WINEPREFIX='$WINEPREFIX' WINEDLLOVERRIDES='$WINEDLLOVERRIDES' WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
out=\$(mktemp) err=\$(mktemp)
trap 'rm -f "\$out" "\$err"' EXIT
starts=1
while :; do
  '$WINE' '$WIN_BUILD_ABS/$prog.exe' "\$@" >"\$out" 2>"\$err"
  rc=\$?
  why=
  if grep -q '^Inconsistency detected by ld.so' "\$err"; then
    why="the loader failed as wine ended (exit \$rc)"
  elif [ \$rc -eq 1 ] && [ ! -s "\$out" ] && ! grep -q '^$prog: ' "\$err"; then
    why="wine ended with 1 before the program ran"
  fi
  if [ -z "\$why" ] || [ \$starts -ge 3 ]; then
    break
  fi
  { echo "\$(date -u +%FT%TZ) $prog.exe \$*: \$why (start \$starts); error output:"
    cat "\$err"; } >>'$WIN_BUILD_ABS/wine-starts.log'
  starts=\$((starts + 1))
done
cat "\$out"
cat "\$err" >&2
exit \$rc
EOF
  chmod +x "$WIN_BUILD_ABS/run-$prog.sh"
done
# The scenarios that run the programs over MIVOK.CFG and logs and compare the
# bulletins, plus the viewer's check of a bulletin the program wrote: the
# label "windows", given in CMakeLists.txt, which names those left out and why.
echo "== end-to-end tests against the Windows programs"
rm -f "$WIN_BUILD_ABS/wine-starts.log"
e2e=0
# The Windows console keeps code page 437 whatever the locale.
MIVOK_TEST_BIN="$WIN_BUILD_ABS/run-mivok.sh" MIVOK2_TEST_BIN="$WIN_BUILD_ABS/run-mivok2.sh" MIVOK_TEST_PATH_SEPARATOR='\' \
  MIVOK_TEST_CONSOLE=cp437 timeout 600 ctest --test-dir "$BUILD_DIR" -L windows --output-on-failure --timeout 120 || e2e=$?
if [ -s "$WIN_BUILD_ABS/wine-starts.log" ]; then
  echo "== wine failed $(grep -c ' (start [0-9])' "$WIN_BUILD_ABS/wine-starts.log") time(s) and the program was started again (see $WIN_BUILD_ABS/wine-starts.log)"
fi
exit "$e2e"
