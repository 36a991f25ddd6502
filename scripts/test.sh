#!/usr/bin/env bash
# Builds what the tests need and runs every test, unit and end-to-end, in one
# ctest pass (as root, the end-to-end tests drop the override of file
# permissions: see tests/without_override.sh).  Ends with a summary line that
# counts the tests skipped and names them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR="$BUILD_DIR" bash scripts/build.sh "$@"
log="$BUILD_DIR/ctest.log"
rc=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" 2>&1 | tee "$log" || rc=$?
skipped=$(grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" | sed -E 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/' || true)
if [ -z "$skipped" ]; then
  echo "Skipped: none"
else
  echo "Skipped: $(echo "$skipped" | wc -l) ($(echo $skipped))"
fi
exit "$rc"
