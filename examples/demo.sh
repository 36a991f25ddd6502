#!/usr/bin/env bash
# The demo: builds the three programs (nothing else, so no test libraries
# are needed), lays out a BBS directory in examples/run/ with MIVOK.CFG and
# three front-end logs written with today's date, runs mivok there and shows
# both bulletins; then the same for a small binkd system in
# examples/run/binkd/ (binkd's log and its rotated part).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) build="$BUILD_DIR" ;; *) build="$root/$BUILD_DIR" ;; esac
BUILD_DIR="$build" bash "$root/scripts/build.sh" --programs

work="$root/examples/run"
rm -rf "$work"
mkdir -p "$work/logs" "$work/bulletins"
cp "$root/examples/MIVOK.CFG" "$work/"
bash "$root/examples/make-demo-logs.sh" "$work/logs"

cd "$work"
echo "== mivok in $work"
rc=0
"$build/mivok" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "== mivok ended with exit code $rc (see the README's exit codes)" >&2
  exit "$rc"
fi
echo "== bulletins in $work/bulletins: $(cd "$work/bulletins" && echo *)"
if [ -x "$build/avtview" ]; then
  for f in MAILIN.AVT MAILOUT.AVT; do
    echo
    echo "== $f as a caller sees it (avtview --text)"
    "$build/avtview" --text "$work/bulletins/$f"
  done
  echo
  echo "In colour, page by page:  $build/avtview $work/bulletins/MAILIN.AVT"
fi

binkd="$work/binkd"
mkdir -p "$binkd/logs" "$binkd/bulletins"
cp "$root/examples/binkd/MIVOK.CFG" "$binkd/"
bash "$root/examples/make-demo-binkd-logs.sh" "$binkd/logs"
cd "$binkd"
echo
echo "== mivok in $binkd (binkd.log.1, binkd.log)"
rc=0
"$build/mivok" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "== mivok ended with exit code $rc (see the README's exit codes)" >&2
  exit "$rc"
fi
if [ -x "$build/avtview" ]; then
  for f in MAILIN.AVT MAILOUT.AVT; do
    echo
    echo "== binkd's $f (avtview --text)"
    "$build/avtview" --text "$binkd/bulletins/$f"
  done
fi
