#!/bin/sh
# Runs a test program the way a sysop's ordinary account meets file
# permissions.  As root, the capabilities that override them are dropped
# first (setpriv), so the permission tests run in every ctest pass instead of
# skipping; MIVOK_PERMISSIONS_APPLY tells them that a user permissions do
# not stop is a fault of this set-up.
if [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "without_override.sh: setpriv (util-linux) is needed to drop root's override of file permissions" >&2
    exit 1
  fi
  MIVOK_PERMISSIONS_APPLY=1 exec setpriv --bounding-set -dac_override,-dac_read_search "$@"
fi
MIVOK_PERMISSIONS_APPLY=1 exec "$@"
