#!/usr/bin/env bash
# Installs, where it is missing, what one command needs (Debian, apt-get),
# and asks nothing: no prompt of apt's, no password of sudo's.
#   setup.sh                   cmake, g++, make and SQLite: enough for the programs
#   setup.sh tests             and GoogleTest, tmux, setpriv, tidy, lintian and systemd
#   setup.sh bench             and Google Benchmark
#   setup.sh clang|tmux|PKG    a further tool, or a Debian package by name
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
# The history's database.
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
for what in "$@"; do
  case "$what" in
    tests)
      [ -d /usr/src/googletest ] || [ -f /usr/include/gtest/gtest.h ] ||
        need+=(libgtest-dev googletest)
      command -v tmux >/dev/null || need+=(tmux)
      # The install test renders the manual pages.
      command -v groff >/dev/null || need+=(groff-base)
      # The permission tests drop root's override capabilities with it.
      command -v setpriv >/dev/null || need+=(util-linux)
      # The web form of the bulletins is checked with it.
      command -v tidy >/dev/null || need+=(tidy)
      # The install test checks the package and the systemd units with them.
      command -v lintian >/dev/null || need+=(lintian)
      command -v systemd-analyze >/dev/null || need+=(systemd)
      ;;
    bench) [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev) ;;
    tmux) command -v tmux >/dev/null || need+=(tmux) ;;
    clang) command -v clang++ >/dev/null || need+=(clang) ;;
    *) dpkg -s "$what" >/dev/null 2>&1 || need+=("$what") ;;
  esac
done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" != 0 ]; then
  # -n: fail at once rather than ask for a password.
  if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
    echo "scripts/setup.sh: these Debian packages are missing: ${need[*]}" >&2
    echo "  install them as root: apt-get install ${need[*]}" >&2
    exit 1
  fi
  SUDO=(sudo -n)
fi
echo "Installing ${need[*]} ..."
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${need[@]}" >/dev/null
