#!/usr/bin/env bash
# Builds everything and runs every test (unit and end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh tmux
BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh -DMIVOK_WERROR=ON "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
# As root, file permissions do not stop anything, so the tests that need them
# skip.  Run those again with the capabilities that override permissions
# dropped, so they check what a sysop's ordinary account would meet.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  echo "Permission tests without the root's override:"
  setpriv --bounding-set -dac_override,-dac_read_search \
    ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure \
    -R 'ReadOnly|Unreadable|CannotBeRead|Permission|Mode'
fi
