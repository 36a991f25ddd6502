#!/usr/bin/env bash
# Renders a bulletin with `avtview --html`, photographs the page with headless
# Chromium and checks that the picture shows a bulletin: a PNG of the expected
# size that is not blank and holds the bulletin's colours (frame light blue,
# headings light green, values cyan, header on blue).
#
# Usage: scripts/html-screenshot.sh [BULLETIN [PNG]]
#   BULLETIN  display file to show; without it mivok is run on a small sample
#             configuration and log, and its inbound bulletin is shown
#   PNG       where the screenshot goes (default: $BUILD_DIR/bulletin.png)
# BUILD_DIR (default: build) holds the built avtview and mivok.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
AVTVIEW="$BUILD_DIR/avtview"
MIVOK="$BUILD_DIR/mivok"
[ -x "$AVTVIEW" ] || { echo "html-screenshot: $AVTVIEW is not built" >&2; exit 1; }

bash scripts/setup.sh chromium fonts-dejavu-core
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
[ -n "$CHROMIUM" ] || { echo "html-screenshot: chromium is not installed" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

BULLETIN=${1:-}
PNG=${2:-$BUILD_DIR/bulletin.png}
case "$PNG" in /*) ;; *) PNG="$ROOT/$PNG" ;; esac

if [ -z "$BULLETIN" ]; then
  # A day of mail on one line: two inbound sessions and one outbound.
  [ -x "$MIVOK" ] || { echo "html-screenshot: $MIVOK is not built" >&2; exit 1; }
  mkdir -p "$WORK/run/logs" "$WORK/run/out"
  today=$(LC_ALL=C date +'%d %b')
  {
    printf '[INIT]\r\nLOGFILENAME BINK%%_.LOG\r\nLOGFILEPATH %s\r\nOUTPATH %s\r\n' \
      "$WORK/run/logs" "$WORK/run/out"
    printf 'LINES 1\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n'
    printf '[INFO]\r\nBBSNAME Die M\x81hle BBS\r\n'
    printf '[DESCRIPTIONS]\r\nININFO Eingehende Mail-Sitzungen\r\n'
    printf 'OUTINFO Ausgehende Mail-Sitzungen\r\nSTART Zeit\r\nSYSTEM System\r\n'
    printf 'NUMBER Adresse\r\nBPS BPS\r\nSENT Gesendet\r\nRECV Empfang\r\n'
  } >"$WORK/run/MIVOK.CFG"
  log() { printf '+ %s %s BINK %s\r\n' "$today" "$1" "$2"; }
  {
    log 08:02:11 'Incoming call at 14400 bps'
    log 08:02:14 "$(printf 'Name: M\x81nchner Mailbox')"
    log 08:02:14 'Address: 2:2480/13@fidonet'
    log 08:02:20 ' SEND 0000abcd.pkt (12345 bytes)'
    log 08:02:31 ' RECV 0000ef01.pkt (1047040 bytes)'
    log 08:03:02 'End of mail session'
    log 08:03:02 'Incoming session for 2:2480/13'
    log 09:40:00 'Connected at 28800 bps'
    log 09:40:03 'Name: Hafen-BBS Kiel'
    log 09:40:03 'Address: 2:240/5'
    log 09:40:09 ' SEND 0000abce.pkt (2048 bytes)'
    log 09:40:30 'End of mail session'
    log 09:40:30 'Connection for 2:240/5'
    log 11:15:45 'Incoming call at 2400 bps'
    log 11:15:49 'Name: Point 7'
    log 11:15:49 'Address: 2:2480/13.7'
    log 11:15:55 ' RECV mail.pkt (512 bytes)'
    log 11:16:01 'End of mail session'
    log 11:16:01 'Incoming session for 2:2480/13.7'
  } >"$WORK/run/logs/BINK1.LOG"
  (cd "$WORK/run" && "$MIVOK" >/dev/null </dev/null) || {
    echo "html-screenshot: mivok failed on the sample" >&2
    exit 1
  }
  BULLETIN="$WORK/run/out/IN.BBS"
  [ -f "$BULLETIN" ] || { echo "html-screenshot: mivok wrote no bulletin" >&2; exit 1; }
fi

"$AVTVIEW" --html "$WORK/bulletin.html" "$BULLETIN"
screens=$(grep -c '<h2>' "$WORK/bulletin.html")
# One screen is 80 cells of 16px DejaVu Sans Mono (about 9.6px) by 25 rows
# of 16px, plus its caption.
width=840
height=$((40 + screens * 460))
mkdir -p "$(dirname "$PNG")"
rm -f "$PNG"
"$CHROMIUM" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$WORK/profile" --hide-scrollbars \
  --screenshot="$PNG" --window-size="$width,$height" \
  "file://$WORK/bulletin.html" >"$WORK/chromium.log" 2>&1 || {
  cat "$WORK/chromium.log" >&2
  echo "html-screenshot: chromium failed" >&2
  exit 1
}
[ -s "$PNG" ] || { echo "html-screenshot: no screenshot in $PNG" >&2; exit 1; }

python3 "$ROOT/scripts/screenshot-colours.py" "$PNG" "$width" "$height"
