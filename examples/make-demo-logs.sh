#!/usr/bin/env bash
# Writes the demo's front-end logs (FD1.LOG .. FD3.LOG) into the directory $1,
# dated today, with a few lines of an earlier day in front as real logs have.
#
# The layout of a log line: columns 1-2 a flag and a blank, 3-8 the date
# ("16 Dec"), 9 a blank, 10-17 the time, 18-23 the front-end's tag (" MAIL "),
# and from column 24 the message.  Lines end with CR LF.
set -euo pipefail
dir=${1:?usage: make-demo-logs.sh DIR}
mkdir -p "$dir"
today=$(LC_ALL=C date +"%d %b")
before=$(LC_ALL=C date -d "-1 day" +"%d %b" 2>/dev/null || echo "01 Jan")

line() {  # line FILE DATE TIME MESSAGE
  printf '+ %s %s MAIL %s\r\n' "$2" "$3" "$4" >>"$1"
}

inbound() {  # inbound FILE HH:MM SPEED NAME ADDRESS SENT RECEIVED [END]
  local f=$1 t=$2 end=${8:-"End of mail session"}
  line "$f" "$today" "$t:05" "Incoming call at $3 bps"
  line "$f" "$today" "$t:09" "Name: $4"
  line "$f" "$today" "$t:09" "Address: $5"
  [ "$6" -gt 0 ] && line "$f" "$today" "$t:21" " SEND MAILPKT.PKT ($6 bytes)"
  [ "$7" -gt 0 ] && line "$f" "$today" "$t:40" " RECV 0000FFFE.MO1 ($7 bytes)"
  line "$f" "$today" "$t:52" "$end"
  line "$f" "$today" "$t:53" "Incoming session for $4"
}

# today_lines FILE < lines "HH:MM:SS MESSAGE": a message that starts with a
# blank stands two blanks after the time.
today_lines() {
  local l
  while IFS= read -r l; do
    line "$1" "$today" "${l%% *}" "${l#* }"
  done
}

outbound() {  # outbound FILE HH:MM SPEED NAME ADDRESS SENT RECEIVED
  local f=$1 t=$2
  line "$f" "$today" "$t:02" "Dialing $5"
  line "$f" "$today" "$t:31" "Connected at $3 bps"
  line "$f" "$today" "$t:33" "Name: $4"
  line "$f" "$today" "$t:33" "Address: $5"
  [ "$6" -gt 0 ] && line "$f" "$today" "$t:44" " SEND 00FE0001.TU2 ($6 bytes)"
  [ "$7" -gt 0 ] && line "$f" "$today" "$t:58" " RECV 0001FFFE.PKT ($7 bytes)"
  line "$f" "$today" "$t:59" "End of mail session"
  line "$f" "$today" "$t:59" "Connection for $5 complete"
}

for n in 1 2 3; do
  f="$dir/FD$n.LOG"
  : >"$f"
  line "$f" "$before" "23:10:00" "Incoming call at 9600 bps"
  line "$f" "$before" "23:10:04" "Name: Gestern BBS"
  line "$f" "$before" "23:11:00" "End of mail session"
  line "$f" "$before" "23:11:00" "Incoming session for Gestern BBS"
  line "$f" "$today" "00:00:01" "Begin, front-end waiting for calls"
done

f="$dir/FD1.LOG"
inbound "$f" 00:12 14400 "Nordlicht Mailbox" "2:240/5301" 1536 20480
inbound "$f" 01:47 28800 "Hafenkneipe BBS" "2:240/5302@fidonet" 48213 1047040
inbound "$f" 03:05 9600 "Kellerkiste" "2:241/1100" 0 3200
outbound "$f" 03:30 28800 "Die Regionale Box" "2:240/0" 73444 5000000
inbound "$f" 04:18 2400 "Schwarzwald Point" "2:246/1234.7" 712 900
inbound "$f" 05:01 14400 "Elbufer BBS" "2:240/5310" 0 0 "End of mail session"
# A caller whose line dropped while we were sending: the cut-off file does not count.
today_lines "$f" <<'EOF'
06:20:01 Incoming call at 14400 bps
06:20:04 Name: Wackelkontakt BBS
06:20:04 Address: 2:240/5333
06:20:30  RECV 0000FFFE.TU1 (2048 bytes)
06:21:10  SEND MAILPKT.PKT (99999 bytes)
06:21:11 Session: Carrier lost
06:21:11 End of mail session
06:21:12 Incoming session for Wackelkontakt BBS
EOF
# A wrong session password: listed only because bytes went out (SOMEBYTES).
today_lines "$f" <<'EOF'
07:02:00 Incoming call at 9600 bps
07:02:03 Name: Neugier Point
07:02:03 Address: 2:240/5399.1
07:02:03  SEND MAILPKT.PKT (800 bytes)
07:02:04 Password security violation
07:02:05 Incoming session for Neugier Point
EOF
inbound "$f" 08:44 33600 "Alster Info" "2:240/5320" 2200 13000

f="$dir/FD2.LOG"
inbound "$f" 00:40 14400 "Bergfried BBS" "2:2426/3000" 5600 12000
inbound "$f" 02:15 19200 "Moorland Box" "2:240/5303" 300 128
outbound "$f" 02:50 14400 "Rheinland Hub" "2:244/0" 20480 4096
inbound "$f" 05:33 28800 "Spreewald Mailbox" "2:2410/100" 65536 65536
inbound "$f" 06:58 9600 "Altstadt Point" "2:240/5303.2" 100 1800
# The operator aborted a running transfer: its bytes come off the received total.
today_lines "$f" <<'EOF'
09:10:02 Dialing 2:246/0
09:10:30 Connected at 28800 bps
09:10:33 Name: Suedstern Hub
09:10:33 Address: 2:246/0
09:11:00  RECV 0002FFFE.PKT (40960 bytes)
09:11:40  RECV NODEDIFF.A50 (150000 bytes)
09:11:41 *Batch Aborted by operator
09:11:42 End of mail session
09:11:42 Connection for 2:246/0 complete
EOF
inbound "$f" 10:05 14400 "Heidekraut BBS" "2:240/5304" 1024 2048
inbound "$f" 11:11 28800 "Turmfalke" "2:240/5305" 77 0
outbound "$f" 12:00 28800 "Die Regionale Box" "2:240/0" 1200 800

f="$dir/FD3.LOG"
inbound "$f" 00:05 14400 "Weinberg BBS" "2:2435/10" 4000 3000
inbound "$f" 01:20 2400 "Leuchtturm Point" "2:240/5306.1" 0 512
inbound "$f" 03:45 14400 "Marktplatz Mailbox" "2:240/5307" 10240 10240
inbound "$f" 09:30 28800 "Sonnenhang BBS" "2:249/7" 999 1000
inbound "$f" 13:14 14400 "Zugspitze Online" "2:2480/1" 1048064 1073741824
inbound "$f" 14:02 9600 "Nachteule" "2:240/5308" 12 13
outbound "$f" 15:30 14400 "Rheinland Hub" "2:244/0" 2222 3333
# A call that failed with an error and moved nothing: left out (MAINSESSION).
today_lines "$f" <<'EOF'
16:00:30 Connected at 14400 bps
16:00:33 Name: Stoerfall BBS
16:00:33 Address: 2:240/5399
16:00:50 Error during mail session
16:00:51 Mail failed to 2:240/5399
EOF
