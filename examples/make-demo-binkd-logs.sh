#!/usr/bin/env bash
# Writes the demo's binkd log into the directory $1, dated today: binkd.log.1
# with the day's first hours (rotated away at 06:25 while a session ran) and
# binkd.log with the rest of the day.  Sessions of several processes
# interleave; there is a call that never connects, a session refused for its
# password, and one whose binkd was killed before it ended.
#
# The layout of a binkd line: a weight ("+", "-", "?" or a blank), a blank,
# the date in columns 3-8 ("16 Dec"), the time, the id of the process in
# brackets and the text.  Lines end with LF; each start of binkd is preceded
# by an empty line.
set -euo pipefail
dir=${1:?usage: make-demo-binkd-logs.sh DIR}
mkdir -p "$dir"
today=$(LC_ALL=C date +"%d %b")
before=$(LC_ALL=C date -d "-1 day" +"%d %b" 2>/dev/null || echo "01 Jan")

# lines FILE DATE < lines "MARK HH:MM:SS ID TEXT" ("_" stands for the blank mark)
lines() {
  local mark time id text
  while read -r mark time id text; do
    [ "$mark" = _ ] && mark=" "
    printf '%s %s %s [%s] %s\n' "$mark" "$2" "$time" "$id" "$text" >>"$1"
  done
}

f="$dir/binkd.log.1"
: >"$f"
printf '\n' >>"$f"
lines "$f" "$before" <<'LOG'
_ 21:00:00 811 BEGIN, binkd/1.1a-115/Linux -C /etc/binkd/binkd.conf
+ 23:40:00 2301 incoming session with gestern.example.org [192.0.2.99]
+ 23:40:09 2301 done (from 2:240/99@fidonet, OK, S/R: 0/1 (0/4096 bytes))
LOG
lines "$f" "$today" <<'LOG'
- 00:05:00 3100 incoming from 192.0.2.10 (51234)
+ 00:05:00 3100 incoming session with moorland.example.org [192.0.2.10]
+ 00:05:01 3101 call to 2:240/0@fidonet
- 00:05:01 3100 SYS Moorland Box
- 00:05:01 3100 ZYZ Erika Muster
- 00:05:01 3100 VER binkd/1.1a-115/Linux binkp/1.1
_ 00:05:01 3101 trying hub.example.net [198.51.100.7]...
_ 00:05:01 3101 connected
+ 00:05:02 3101 outgoing session with hub.example.net:24554 [198.51.100.7]
+ 00:05:02 3100 addr: 2:240/5303@fidonet
+ 00:05:02 3100 addr: 21:1/303@fsxnet
- 00:05:02 3101 SYS Die Regionale Box
- 00:05:02 3101 VER binkd/1.0.4/Win32 binkp/1.1
+ 00:05:03 3101 addr: 2:240/0@fidonet
+ 00:05:03 3100 pwd protected session (MD5)
+ 00:05:04 3100 rcvd: 0000ffe1.th0 (2048, 2048.00 CPS, 2:240/5303@fidonet)
+ 00:05:05 3101 sent: /var/spool/ftn/outb/00f00ccb.pkt (73420, 36710.00 CPS, 2:240/0@fidonet)
+ 00:05:05 3100 sent: /var/spool/ftn/outb/0000ffe1.pkt (512, 512.00 CPS, 2:240/5303@fidonet)
+ 00:05:06 3100 done (from 2:240/5303@fidonet, OK, S/R: 1/1 (512/2048 bytes))
_ 00:05:06 3100 session closed, quitting...
+ 00:05:07 3101 done (to 2:240/0@fidonet, OK, S/R: 1/0 (73420/0 bytes))
+ 02:10:00 3200 call to 2:2426/3000@fidonet
_ 02:10:00 3200 trying bergfried.example.de [203.0.113.30]...
? 02:10:21 3200 connection to 2:2426/3000@fidonet failed: Connection timed out
+ 03:33:00 3300 incoming session with 203.0.113.50
- 03:33:01 3300 SYS Neugier Point
+ 03:33:01 3300 addr: 2:240/5399.1@fidonet
? 03:33:02 3300 `PWD': incorrect password
+ 03:33:02 3300 done (from 2:240/5399.1@fidonet, failed, S/R: 0/0 (0/0 bytes))
+ 06:24:30 3400 incoming session with elbufer.example.org [192.0.2.40]
- 06:24:30 3400 SYS Elbufer BBS
+ 06:24:31 3400 addr: 2:240/5310@fidonet
LOG

f="$dir/binkd.log"
: >"$f"
lines "$f" "$today" <<'LOG'
+ 06:25:40 3400 rcvd: 00000001.su0 (1535990, 51199.67 CPS, 2:240/5310@fidonet)
+ 06:25:41 3400 done (from 2:240/5310@fidonet, OK, S/R: 0/1 (0/1535990 bytes))
+ 09:12:00 3500 incoming session with kellerkiste.example.net
- 09:12:00 3500 SYS Kellerkiste
+ 09:12:01 3500 addr: 2:241/1100@fidonet
+ 09:12:02 3600 call to 2:246/0@fidonet
+ 09:12:03 3600 outgoing session with sued.example.org [198.51.100.46]
- 09:12:03 3600 SYS Sued Hub
+ 09:12:04 3600 addr: 2:246/0@fidonet
+ 09:12:09 3500 done (from 2:241/1100@fidonet, OK, S/R: 2/3 (3276/18000 bytes))
+ 09:12:20 3600 done (to 2:246/0@fidonet, failed, S/R: 1/4 (1200/40960 bytes))
+ 11:47:00 3700 incoming session with leuchtturm.example.org
- 11:47:00 3700 SYS Leuchtturm Point
+ 11:47:01 3700 addr: 2:240/5306.1@fidonet
LOG
printf '\n' >>"$f"
lines "$f" "$today" <<'LOG'
_ 11:50:00 812 BEGIN, binkd/1.1a-115/Linux -C /etc/binkd/binkd.conf
+ 14:05:00 4100 incoming session with 192.0.2.77
- 14:05:00 4100 SYS Hafenkneipe BBS
+ 14:05:01 4100 addr: 2:240/5302@fidonet
+ 14:05:30 4100 done (from 2:240/5302@fidonet, OK, S/R: 3/2 (48213/1047040 bytes))
LOG
