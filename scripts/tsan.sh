#!/usr/bin/env bash
# Reading in place under ThreadSanitizer: a large log's next window is mapped
# by a thread of the reader's.  Builds the programs and the tests of reading
# with the preset "tsan" (build-tsan/), runs those tests, then the normal
# build's end-to-end tests of reading (a log changed, held, cut or unreadable
# while read, signals and Ctrl-C meanwhile, whole runs) against the
# ThreadSanitizer programs.  A report of the sanitizer fails the test.
#   scripts/tsan.sh            (after scripts/test.sh, which builds build/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh tests
TSAN_DIR=${TSAN_BUILD_DIR:-build-tsan}
cmake --preset tsan -B "$TSAN_DIR" >/dev/null
cmake --build "$TSAN_DIR" -j"$(nproc)" --target mivok mivok2 mivok_reading_tests
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66}
"$TSAN_DIR/mivok_reading_tests"
[ -x build/mivok_e2e ] || { echo "scripts/tsan.sh: build/mivok_e2e missing: run scripts/test.sh first" >&2; exit 1; }
MIVOK_TEST_BIN=$PWD/$TSAN_DIR/mivok MIVOK2_TEST_BIN=$PWD/$TSAN_DIR/mivok2 \
  tests/without_override.sh build/mivok_e2e \
  --gtest_filter='FaultsE2E.LogChangedWhileRead:FaultsE2E.SignalsEndTheRunAndKeepYesterdaysBulletins:FaultsE2E.UnreadableLogsAreSkippedAndNamed:FaultsE2E.LogsThatAreNoRegularFilesAreSkipped:RunE2E.*:BinkdE2E.*:WholeSetE2E.SignalsDuringTheRenamesWaitForTheLast:TerminalE2E.CtrlCWhileReadingEndsWith255AndNoBulletins'
