#!/usr/bin/env bash
# Times mivok over large log sets next to the bare read of the same files
# (dd, the kernel's copy alone), `wc -l` and, on the large set, `grep -c`;
# and compares its peak memory across set sizes and on one huge line; a binkd
# set of the large set's size beside the front-end's.
#
#   bash bench/run.sh            (takes minutes; the first run writes ~1 GB)
#
# The sets are kept in $MIVOK_BENCH_DIR (default /tmp/mivok-bench) and written
# again only when the day changes (today's lines carry today's date).  Every
# command runs once to warm the page cache (that run gives its peak memory,
# GNU time's %M), then nine times, the commands of a set in turn, so that a
# machine that gets busier meanwhile slows all of them; the medians count.
# CPU time (user + system) is shown beside the wall time: on a shared machine
# it is the fairer figure.
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=${MIVOK_BENCH_DIR:-/tmp/mivok-bench}
BUILD=${MIVOK_BENCH_BUILD:-$DIR/build}
REPS=${MIVOK_BENCH_REPS:-9}
TTY_REPS=${MIVOK_BENCH_TTY_REPS:-9}
mkdir -p "$DIR"

bash scripts/setup.sh time tmux
cmake --preset bench -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target mivok mivok_make_logs >/dev/null
# MIVOK_BENCH_MIVOK times another build of mivok (an earlier one, to compare).
MIVOK=${MIVOK_BENCH_MIVOK:-$BUILD/mivok}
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

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }
# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[n++] = $1 }
    END { if (n % 2) printf "%.3f", v[(n - 1) / 2]; else printf "%.3f", (v[n / 2 - 1] + v[n / 2]) / 2 }'
}
# The shell's children's user + system seconds so far, to the millisecond:
# bash's `times`, which has to run in this shell (not a subshell) to see them.
children_cpu() {
  times >"$DIR/times.txt"
  CHILDREN_CPU=$(tail -1 "$DIR/times.txt" | awk '{
    s = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%.3f", s }')
}

declare -A WALLS CPUS PEAK
# once LABEL CMD...: one run; its wall and CPU seconds are kept under LABEL.
once() {
  local label=$1
  shift
  local c0 t0 t1
  children_cpu
  c0=$CHILDREN_CPU
  t0=$EPOCHREALTIME
  "$@" >"$DIR/stdout.txt" 2>/dev/null || true
  t1=$EPOCHREALTIME
  children_cpu
  WALLS[$label]+=" $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')"
  CPUS[$label]+=" $(awk -v a="$c0" -v b="$CHILDREN_CPU" 'BEGIN { printf "%.3f", b - a }')"
}
# warm LABEL CMD...: a run that is not counted, to warm the page cache; it
# gives the peak memory (GNU time's %M, the most of one process).
warm() {
  local label=$1
  shift
  /usr/bin/time -o "$DIR/time.out" -f "%M" "$@" >/dev/null 2>&1 || true
  PEAK[$label]=$(tail -1 "$DIR/time.out")
}
# report LABEL [TEXT]: medians of LABEL's runs -> $WALL, $CPU, and the line
# that shows them, named TEXT (default LABEL).
report() {
  # shellcheck disable=SC2086  # the runs, one word each
  WALL=$(median ${WALLS[$1]})
  # shellcheck disable=SC2086
  CPU=$(median ${CPUS[$1]})
  printf '%-36s %8s s %8s s %9s\n' "${2:-$1}" "$WALL" "$CPU" "${PEAK[$1]:+${PEAK[$1]} KiB}"
}

# The command NAME -> CMD, on the logs of the set in $logs, mivok in the run
# directory $rdir.
command_of() {
  # shellcheck disable=SC2016  # the dd loop's words are expanded by its own shell
  case $1 in
    mivok) CMD=(env -C "$rdir" "$MIVOK") ;;
    # The kernel's copy alone, 256 KiB at a time: the floor of any reader.
    read) CMD=(bash -c 'for f; do dd if="$f" of=/dev/null bs=256K status=none; done' _ "${logs[@]}") ;;
    wc) CMD=(wc -l "${logs[@]}") ;;
    grep) CMD=(env LC_ALL=C grep -c "^..$TODAY" "${logs[@]}") ;;
  esac
}
declare -A NAME=([mivok]=mivok [read]="bare read (dd 256K)" [wc]="wc -l" [grep]="grep -c today")

printf '%-36s %10s %10s %13s\n' "" "wall" "CPU" "peak memory"
# For each set: mivok, the bare read of its logs (dd, 256 KiB at a time: the
# kernel's copy alone, the floor of any reader) and `wc -l`, in turn, so that
# all three meet the same machine; on the large set `grep -c` as well.
declare -A RATIOS MIVOK_WALL MIVOK_CPU
for set in large small longline binkd; do
  rdir=$(run_dir "$set")
  logs=("$DIR/sets/$set"/*.LOG)
  cmds=(mivok read wc)
  if [ "$set" = large ]; then cmds+=(grep); fi
  for c in "${cmds[@]}"; do
    command_of "$c"
    warm "$c $set" "${CMD[@]}"
  done
  for _ in $(seq "$REPS"); do
    for c in "${cmds[@]}"; do
      command_of "$c"
      once "$c $set" "${CMD[@]}"
    done
  done
  declare -A MW=() MC=()
  for c in "${cmds[@]}"; do
    report "$c $set" "${NAME[$c]} ($set)"
    MW[$c]=$WALL MC[$c]=$CPU
  done
  MIVOK_WALL[$set]=${MW[mivok]} MIVOK_CPU[$set]=${MC[mivok]}
  # over(CMD): mivok's medians over CMD's, wall and CPU.
  over() { echo "$(ratio "${MW[mivok]}" "${MW[$1]}") $(ratio "${MC[mivok]}" "${MC[$1]}")"; }
  RATIOS[$set]="$(over read) $(over wc)"
  if [ "$set" = large ]; then
    RATIOS[grep]=$(over grep)
    # The set's own count of today's lines against grep's, as a check on it.
    want=$(sed -n 's/^todayLines=//p' "$DIR/sets/$set.manifest")
    command_of grep
    got=$("${CMD[@]}" | awk -F: '{s += $NF} END {print s}')
    [ "$want" = "$got" ] || echo "warning: grep finds $got lines of today, the set has $want" >&2
  fi
done

# The large set once more with the console on a terminal (tmux answers the
# cursor query as a real terminal does), each time next to a run redirected
# to a file inside the same pane, so that both meet the same machine.
r=$DIR/run-large
tt=$DIR/time.tty
SESSION=mivok-bench-$$  # of its own: another bench may run beside this one
tr=$DIR/time.redirected
for i in $(seq 0 "$TTY_REPS"); do
  rm -f "$tt" "$tr"
  tmux kill-session -t "$SESSION" 2>/dev/null || true
  tmux new-session -d -s "$SESSION" -x 80 -y 25 \
    "cd '$r' && /usr/bin/time -o '$tt' -f '%e %U %S %M' '$MIVOK'; \
     /usr/bin/time -o '$tr' -f '%e %U %S %M' '$MIVOK' >'$DIR/stdout.txt'; \
     tmux wait-for -S $SESSION-done"
  tmux wait-for "$SESSION-done"
  tmux kill-session -t "$SESSION" 2>/dev/null || true
  [ "$i" = 0 ] && continue  # warm-up
  read -r wall user sys _ < <(tail -1 "$tt")
  WALLS[tty]+=" $wall"
  CPUS[tty]+=" $(add "$user" "$sys")"
  read -r wall user sys _ < <(tail -1 "$tr")
  WALLS[redirected]+=" $wall"
  CPUS[redirected]+=" $(add "$user" "$sys")"
done
report tty "mivok (large, on a terminal)"
W_tty=$WALL C_tty=$CPU
report redirected "mivok (large, same pane, to a file)"
W_red=$WALL C_red=$CPU

echo
echo "Large set: $(sed -n 's/^bytes=//p' "$DIR/sets/large.manifest") bytes," \
  "$(sed -n 's/^lines=//p' "$DIR/sets/large.manifest") lines; medians of $REPS runs" \
  "(terminal pairs: $TTY_REPS)"
# ratio_line TEXT "WALL CPU" GOAL
ratio_line() {
  local wall cpu
  read -r wall cpu <<<"$2"
  printf '%-36s wall %5s   CPU %5s   (goal: %s)\n' "$1" "$wall" "$cpu" "$3"
}
read -r a b c d <<<"${RATIOS[large]}"
ratio_line "mivok / bare read, large" "$a $b" "at most 1.25"
ratio_line "mivok / wc -l, large" "$c $d" "at most 0.8"
ratio_line "mivok / grep -c, large" "${RATIOS[grep]}" "below 1"
read -r a b c d <<<"${RATIOS[binkd]}"
ratio_line "mivok / bare read, binkd" "$a $b" "at most 1.25"
ratio_line "mivok / wc -l, binkd" "$c $d" "at most 0.8"
# Per byte: the two sets differ a little in size.
bytes_large=$(sed -n 's/^bytes=//p' "$DIR/sets/large.manifest")
bytes_binkd=$(sed -n 's/^bytes=//p' "$DIR/sets/binkd.manifest")
per_byte() { awk -v t="$1" -v b="$2" 'BEGIN { printf "%.6g", t / b }'; }
ratio_line "binkd / front-end, per byte" \
  "$(ratio "$(per_byte "${MIVOK_WALL[binkd]}" "$bytes_binkd")" \
    "$(per_byte "${MIVOK_WALL[large]}" "$bytes_large")") $(ratio \
      "$(per_byte "${MIVOK_CPU[binkd]}" "$bytes_binkd")" \
      "$(per_byte "${MIVOK_CPU[large]}" "$bytes_large")")" "at most 1.1"
for set in small longline; do
  read -r a b c d <<<"${RATIOS[$set]}"
  ratio_line "mivok / bare read, $set" "$a $b" "-"
  ratio_line "mivok / wc -l, $set" "$c $d" "-"
done
ratio_line "terminal / redirected" "$(ratio "$W_tty" "$W_red") $(ratio "$C_tty" "$C_red")" \
  "at most 1.1"
# A log on a local disk is looked at through a 4 MiB window, the next one is
# mapped ahead and at most two wait to be unmapped; their pages count as the
# process's own: flat means no more than those four windows above the small
# set, whatever the logs' size.
printf 'peak memory, KiB       10 MB set %s   750 MB set %s   200 MB line %s   (goal: within 4 x 4096 + 1024)\n' \
  "${PEAK[mivok small]}" "${PEAK[mivok large]}" "${PEAK[mivok longline]}"
