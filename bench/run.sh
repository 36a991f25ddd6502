#!/usr/bin/env bash
# Times mivok over large log sets next to `wc -l` and `grep -c` on the same
# files, and compares its peak memory across set sizes and on one huge line;
# a binkd set of the large set's size beside the front-end's.
#
#   bash bench/run.sh            (takes minutes; the first run writes ~1 GB)
#
# The sets are kept in $MIVOK_BENCH_DIR (default /tmp/mivok-bench) and written
# again only when the day changes (today's lines carry today's date).  Every
# command runs once to warm the page cache, then five times; the best time
# counts, the highest peak memory (GNU time's %M) is shown.  CPU time (user +
# system) is shown beside the wall time: on a shared machine it is the fairer
# figure.
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=${MIVOK_BENCH_DIR:-/tmp/mivok-bench}
BUILD=${MIVOK_BENCH_BUILD:-$DIR/build}
REPS=${MIVOK_BENCH_REPS:-5}
TTY_REPS=${MIVOK_BENCH_TTY_REPS:-9}  # the pairs below vary more: more of them
mkdir -p "$DIR"

bash scripts/setup.sh time tmux
cmake --preset bench -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target mivok mivok_make_logs >/dev/null
MIVOK=$BUILD/mivok
TODAY=$(LC_ALL=C date +"%d %b")

# make_set NAME ARGS...: the log set NAME, written unless today's is there.
make_set() {
  local name=$1
  shift
  local d=$DIR/sets/$name
  if [ -f "$d.manifest" ] && grep -qx "today=$TODAY" "$d.manifest"; then return; fi
  echo "writing the $name set..." >&2
  rm -rf "$d" && mkdir -p "$d"
  "$BUILD/mivok_make_logs" "$1" "$d" "${@:2}" >"$d.manifest.new"
  mv "$d.manifest.new" "$d.manifest"
}
make_set large logs 5 150
make_set small logs 5 2
make_set longline longline 200
make_set binkd binkd 5 150

# A run directory with a MIVOK.CFG reading the set's LINES logs (binkd's
# kind found from their lines, as by default).
run_dir() {
  local name=$1 lines pattern=FD%_.LOG
  [ "$name" = binkd ] && pattern=BK%_.LOG
  lines=$(sed -n 's/^logs=//p' "$DIR/sets/$name.manifest")
  local r=$DIR/run-$name
  mkdir -p "$r/out"
  cat >"$r/MIVOK.CFG" <<EOF
[INIT]
LOGFILENAME   $pattern
LOGFILEPATH   $DIR/sets/$name
OUTPATH       out
LINES         $lines
INFNAME       MAILIN.AVT
OUTFNAME      MAILOUT.AVT
[INFO]
BBSNAME       Benchmark BBS
[ERROR]
PASSWORD      YES
MAINSESSION   YES
SOMEBYTES     YES
[DESCRIPTIONS]
ININFO        Eingehende Mail-Sitzungen von heute
OUTINFO       Ausgehende Mail-Sitzungen von heute
START         Start
SYSTEM        System
NUMBER        Adresse
BPS           Bps
SENT          Gesendet
RECV          Empfang
EOF
  echo "$r"
}

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }

# measure LABEL CMD...: best wall and CPU seconds, highest peak KiB -> $RESULT
measure() {
  local label=$1
  shift
  local t=$DIR/time.out best_wall="" best_cpu="" peak=0
  "$@" >/dev/null 2>&1 || true  # warm the cache
  for _ in $(seq "$REPS"); do
    /usr/bin/time -o "$t" -f "%e %U %S %M" "$@" >"$DIR/stdout.txt" 2>/dev/null || true
    read -r wall user sys kb < <(tail -1 "$t")
    local cpu
    cpu=$(add "$user" "$sys")
    best_wall=$(least "$wall" "$best_wall")
    best_cpu=$(least "$cpu" "$best_cpu")
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  RESULT="$best_wall $best_cpu $peak"
  printf '%-34s %8s s %8s s %9s KiB\n' "$label" "$best_wall" "$best_cpu" "$peak"
}


printf '%-34s %10s %10s %13s\n' "" "wall" "CPU" "peak memory"
declare -A WALL CPU PEAK
for set in large small longline binkd; do
  r=$(run_dir "$set")
  logs=("$DIR/sets/$set"/*.LOG)
  pushd "$r" >/dev/null
  measure "mivok ($set)" "$MIVOK"
  popd >/dev/null
  read -r WALL[mivok-$set] CPU[mivok-$set] PEAK[mivok-$set] <<<"$RESULT"
  if [ "$set" = binkd ]; then
    measure "wc -l ($set)" wc -l "${logs[@]}"
    read -r WALL[wc-binkd] CPU[wc-binkd] PEAK[wc-binkd] <<<"$RESULT"
  fi
  if [ "$set" = large ]; then
    measure "wc -l ($set)" wc -l "${logs[@]}"
    read -r WALL[wc] CPU[wc] PEAK[wc] <<<"$RESULT"
    measure "grep -c today ($set)" env LC_ALL=C grep -c "^..$TODAY" "${logs[@]}"
    read -r WALL[grep] CPU[grep] PEAK[grep] <<<"$RESULT"
    # The set's own count of today's lines against grep's, as a check on it.
    want=$(sed -n 's/^todayLines=//p' "$DIR/sets/$set.manifest")
    got=$(LC_ALL=C grep -c "^..$TODAY" "${logs[@]}" | awk -F: '{s += $NF} END {print s}')
    [ "$want" = "$got" ] || echo "warning: grep finds $got lines of today, the set has $want" >&2
  fi
done

# The large set once more with the console on a terminal (tmux answers the
# cursor query as a real terminal does), each time next to a run redirected
# to a file inside the same pane, so that both meet the same machine.
r=$DIR/run-large
tt=$DIR/time.tty
tr=$DIR/time.redirected
best_tty="" best_tty_cpu="" best_red="" best_red_cpu=""
for i in $(seq 0 "$TTY_REPS"); do
  rm -f "$tt" "$tr"
  tmux kill-session -t mivok-bench 2>/dev/null || true
  tmux new-session -d -s mivok-bench -x 80 -y 25 \
    "cd '$r' && /usr/bin/time -o '$tt' -f '%e %U %S %M' '$MIVOK'; \
     /usr/bin/time -o '$tr' -f '%e %U %S %M' '$MIVOK' >'$DIR/stdout.txt'; \
     tmux wait-for -S mivok-bench-done"
  tmux wait-for mivok-bench-done
  tmux kill-session -t mivok-bench 2>/dev/null || true
  [ "$i" = 0 ] && continue  # warm-up
  read -r wall user sys _ < <(tail -1 "$tt")
  cpu=$(add "$user" "$sys")
  best_tty=$(least "$wall" "$best_tty")
  best_tty_cpu=$(least "$cpu" "$best_tty_cpu")
  read -r wall user sys _ < <(tail -1 "$tr")
  cpu=$(add "$user" "$sys")
  best_red=$(least "$wall" "$best_red")
  best_red_cpu=$(least "$cpu" "$best_red_cpu")
done
printf '%-34s %8s s %8s s\n' "mivok (large, on a terminal)" "$best_tty" "$best_tty_cpu"
printf '%-34s %8s s %8s s\n' "mivok (large, same pane, to a file)" "$best_red" "$best_red_cpu"

echo
echo "Large set: $(sed -n 's/^bytes=//p' "$DIR/sets/large.manifest") bytes," \
  "$(sed -n 's/^lines=//p' "$DIR/sets/large.manifest") lines"
printf 'mivok / wc -l          wall %5s   CPU %5s   (goal: at most 1.5)\n' \
  "$(ratio "${WALL[mivok-large]}" "${WALL[wc]}")" "$(ratio "${CPU[mivok-large]}" "${CPU[wc]}")"
printf 'mivok / grep -c        wall %5s   CPU %5s   (goal: below 1)\n' \
  "$(ratio "${WALL[mivok-large]}" "${WALL[grep]}")" "$(ratio "${CPU[mivok-large]}" "${CPU[grep]}")"
printf 'terminal / redirected  wall %5s   CPU %5s   (goal: at most 1.1)\n' \
  "$(ratio "$best_tty" "$best_red")" "$(ratio "$best_tty_cpu" "$best_red_cpu")"
# Per byte: the two sets differ a little in size.
bytes_large=$(sed -n 's/^bytes=//p' "$DIR/sets/large.manifest")
bytes_binkd=$(sed -n 's/^bytes=//p' "$DIR/sets/binkd.manifest")
per_byte() { awk -v t="$1" -v b="$2" 'BEGIN { printf "%.6g", t / b }'; }
printf 'binkd / front-end, per byte  wall %5s   CPU %5s   (goal: at most 1.1)\n' \
  "$(ratio "$(per_byte "${WALL[mivok-binkd]}" "$bytes_binkd")" "$(per_byte "${WALL[mivok-large]}" "$bytes_large")")" \
  "$(ratio "$(per_byte "${CPU[mivok-binkd]}" "$bytes_binkd")" "$(per_byte "${CPU[mivok-large]}" "$bytes_large")")"
printf 'mivok binkd / wc -l    wall %5s   CPU %5s\n' \
  "$(ratio "${WALL[mivok-binkd]}" "${WALL[wc-binkd]}")" "$(ratio "${CPU[mivok-binkd]}" "${CPU[wc-binkd]}")"
printf 'peak memory, KiB       10 MB set %s   750 MB set %s   200 MB line %s   (goal: within 1024)\n' \
  "${PEAK[mivok-small]}" "${PEAK[mivok-large]}" "${PEAK[mivok-longline]}"
