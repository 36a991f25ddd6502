#!/usr/bin/env bash
# The install as a sysop meets it: the build installed into a temporary
# prefix, the installed programs run on the example settings, every manual
# page rendered with groff's warnings on, the systemd units checked by
# systemd-analyze, and the Debian package built, checked by lintian, listed
# and unpacked (never installed on this machine), its programs run.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# ----- cmake --install -----
p=$tmp/prefix
cmake --install "$build" --prefix "$p" >/dev/null
files=(bin/mivok bin/mivok2 bin/avtview
  share/man/man1/mivok.1.gz share/man/man1/mivok2.1.gz share/man/man1/avtview.1.gz
  share/man/man5/mivok.cfg.5.gz
  share/doc/mivok/README.md share/doc/mivok/MIVOK.CFG share/doc/mivok/mivok.crontab
  share/doc/mivok/copyright share/doc/mivok/changelog.gz
  lib/systemd/system/mivok.service lib/systemd/system/mivok.timer)
for f in "${files[@]}"; do [ -f "$p/$f" ] || fail "not installed: $f"; done
[ "$(readlink "$p/share/man/man1/mivok2.1.gz")" = mivok.1.gz ] || fail "mivok2.1.gz is no link to mivok.1.gz"
gzip -t "$p/share/doc/mivok/changelog.gz" || fail "changelog.gz"
for b in mivok mivok2 avtview; do [ -x "$p/bin/$b" ] || fail "not executable: bin/$b"; done

# The programs name themselves, in German under the C locale (a sysop's
# English locale would have them speak English).
export LC_ALL=C
expect_version() { # program option
  local out
  out=$("$p/bin/$1" "$2") || fail "$1 $2 exited $?"
  [[ $out == "$1 1.12 BETA"$'\n'"Erstellt am "* ]] || fail "$1 $2 printed: $out"
}
expect_version mivok --version
expect_version mivok2 -V
[[ $("$p/bin/avtview" --help) == "Usage: avtview"* ]] || fail "avtview --help"

# A quiet run on the installed example settings and one session of today:
# nothing on the screen, the session in the bulletin.
bbs=$tmp/bbs
mkdir -p "$bbs/logs" "$bbs/bulletins"
cp "$p/share/doc/mivok/MIVOK.CFG" "$bbs/"
day=$(LC_ALL=C date +'%d %b')
for n in 1 2 3; do : >"$bbs/logs/FD$n.LOG"; done
{
  printf '+ %s 10:00:00 MAIL Incoming call at 14400 bps\r\n' "$day"
  printf '+ %s 10:00:01 MAIL Name: Zeta Box\r\n' "$day"
  printf '+ %s 10:00:01 MAIL Address: 2:240/100\r\n' "$day"
  printf '+ %s 10:00:09 MAIL End of mail session\r\n' "$day"
  printf '+ %s 10:00:09 MAIL Incoming session for Zeta Box\r\n' "$day"
} >"$bbs/logs/FD1.LOG"
for b in mivok mivok2; do
  rm -f "$bbs/bulletins/"*
  out=$(cd "$bbs" && LC_ALL=C "$p/bin/$b" -q 2>&1) || fail "$b -q exited $?: $out"
  [ -z "$out" ] || fail "$b -q printed: $out"
  LC_ALL=C "$p/bin/avtview" --text "$bbs/bulletins/MAILIN.AVT" | grep -q 'Zeta Box' ||
    fail "$b: the session is not in the inbound bulletin"
  [ -s "$bbs/bulletins/MAILOUT.AVT" ] || fail "$b: no outbound bulletin"
done

# ----- The manual pages, warnings on -----
for m in man1/mivok.1 man1/mivok2.1 man1/avtview.1 man5/mivok.cfg.5; do
  warnings=$(zcat "$p/share/man/$m.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $m: $warnings"
  [ -n "$(zcat "$p/share/man/$m.gz" | groff -man -Tascii 2>/dev/null)" ] || fail "$m renders empty"
done

# ----- The systemd units -----
units=$p/lib/systemd/system
grep -qx "ExecStart=$p/bin/mivok -q --yesterday" "$units/mivok.service" ||
  fail "the service does not run this prefix's mivok: $(grep ExecStart "$units/mivok.service")"
grep -qx "Documentation=man:mivok(1) man:mivok.cfg(5)" "$units/mivok.service" || fail "no Documentation="
# verify looks up the Documentation= pages with man.
out=$(MANPATH=$p/share/man systemd-analyze verify "$units/mivok.service" "$units/mivok.timer" 2>&1) ||
  fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify says: $out"
exposure=$(systemd-analyze security --offline=true "$units/mivok.service" 2>&1 |
  sed -n 's/^.*Overall exposure level for mivok.service: \([0-9.]*\).*$/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the service's exposure is $exposure, above 2.0"

# ----- The Debian package -----
(cd "$build" && cpack -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  fail "cpack -G DEB"
}
deb=$(ls "$tmp"/deb/*.deb)
# No error and no warning; the rest (pedantic, info) is shown in the log.
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$tmp/lintian.log" 2>&1 || {
  cat "$tmp/lintian.log" >&2
  fail "lintian"
}
cat "$tmp/lintian.log"
[ "$(dpkg-deb -f "$deb" Package)" = mivok ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.12 ] || fail "package version"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependency on the C library"
listing=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do
  grep -q " \./usr/$f\( -> .*\)\?\$" <<<"$listing" || fail "not in the package: /usr/$f"
done
# Unpacked, its programs run; its service runs /usr/bin/mivok.
dpkg-deb -x "$deb" "$tmp/root"
grep -qx "ExecStart=/usr/bin/mivok -q --yesterday" "$tmp/root/usr/lib/systemd/system/mivok.service" ||
  fail "the packaged service: $(grep ExecStart "$tmp/root/usr/lib/systemd/system/mivok.service")"
[[ $("$tmp/root/usr/bin/mivok" --version) == "mivok 1.12 BETA"$'\n'* ]] || fail "packaged mivok"
[[ $("$tmp/root/usr/bin/mivok2" --help) == "Aufruf: mivok2 "* ]] || fail "packaged mivok2"
echo "install, manual pages and package: all good"
