#!/usr/bin/env bash
# Many registers at once (scripts/bench.sh --registers): veltrano-cli
# --registers against veltrano-ecr-sim --count over TCP, paced at 115200 with
# the register's own reply windows; then the same change sent by one program
# (bench_fleet, the window's Download to registers).
#
#   scripts/bench-registers.sh BINDIR
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
unset VELTRANO_TIME_SCALE
cd "$work"
mkdir mem

fails=0
row() {  # LABEL VALUE UNIT [OP GOAL]
  local label=$1 value=$2 unit=$3 op=${4:-} goal=${5:-} verdict=""
  if [ -n "$op" ]; then
    if awk -v v="$value" -v g="$goal" -v op="$op" 'BEGIN { exit !((op == "<=") ? v <= g : v < g) }'; then
      verdict=ok
    else
      verdict=MISSED
      fails=$((fails + 1))
    fi
    printf '  %-50s %10s %-8s goal %-2s %-6s %s\n' "$label" "$value" "$unit" "$op" "$goal" "$verdict"
  else
    printf '  %-50s %10s %-8s no goal set\n' "$label" "$value" "$unit"
  fi
}

# An item file of N PLUs; every price PRICE except the PLUs of CHANGED.
items() {  # FILE N PRICE [CHANGED...]
  local file=$1 n=$2 price=$3
  shift 3
  awk -v n="$n" -v price="$price" -v changed="$*" 'BEGIN {
    split(changed, c, " "); for (i in c) new[c[i]] = 1
    for (p = 1; p <= n; ++p)
      printf "%d\tITEM %d\t%s\t1\t0\t0\t0\t0\t0\t\r\n", p, p, (p in new) ? "9.99" : price }' >"$file"
}

# Serves COUNT registers (memories from and to mem/), paced or not; writes
# SYSTEM.CFG with Till1..TillCOUNT (and the group Shop of the first 50 when
# there are more).
start_sims() {  # COUNT pace|nopace
  local pace=()
  if [ "$2" = pace ]; then pace=(--pace); fi
  "$bin/veltrano-ecr-sim" --tcp 0 --count "$1" --quiet --load mem --save mem "${pace[@]}" >sims.txt &
  sim_pid=$!
  for _ in $(seq 600); do [ "$(wc -l <sims.txt)" -ge "$1" ] && break; sleep 0.1; done
  if [ "$(wc -l <sims.txt)" -lt "$1" ]; then echo "veltrano-ecr-sim did not start $1 registers" >&2; exit 1; fi
  {
    printf '[Comm]\r\nPort=1\r\n[Registers]\r\n'
    awk '{ printf "Till%d=%s\r\n", NR, $2 }' sims.txt
    if [ "$1" -gt 50 ]; then printf '[RegisterGroups]\r\nShop=%s\r\n' "$(seq -s, -f 'Till%g' 50)"; fi
  } >SYSTEM.CFG
}
stop_sims() {
  kill "$sim_pid"
  wait "$sim_pid" || true
  sim_pid=
}
# Runs veltrano-cli; sets WALL (s) and CPU (user + system s, sessions included).
cli() {
  /usr/bin/time -f '%e %U %S' -o time.txt "$bin/veltrano-cli" --dir "$work" --quiet "$@" \
    >>cli.out 2>>cli.err || { echo "veltrano-cli $* failed; see below" >&2; tail -20 cli.err >&2; exit 1; }
  read -r WALL user sys <time.txt
  CPU=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
}
# CPU seconds (user + system) the simulator has taken so far.
sim_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$sim_pid/stat"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Veltrano: many registers at once, $(nproc) cores, $(date '+%Y-%m-%d %H:%M')"

# 51 registers that hold 500 PLUs, their images known (set up unpaced):
# Till1..Till50 (the group Shop) at once, Till51 alone, the same 10 prices.
items base.PLU 500 1.00
start_sims 51 nopace
cli download --items plu --registers all --jobs 51 base.PLU
stop_sims
start_sims 51 pace
items new.PLU 500 1.00 11 57 98 140 177 230 301 356 420 488
cli download --items plu --changed --register Till51 new.PLU
one_wall=$WALL
sim_before=$(sim_cpu)
cli download --items plu --changed --registers Shop --jobs 50 new.PLU
all_wall=$WALL all_cpu=$CPU
sim_used=$(awk -v a="$(sim_cpu)" -v b="$sim_before" 'BEGIN { printf "%.2f", a - b }')
echo "10 prices changed of 500 PLUs, --changed, paced 115200"
row "one register alone: wall time" "$one_wall" s
row "50 registers at once (--jobs 50): wall time" "$all_wall" s
row "50 registers / one alone" "$(ratio "$all_wall" "$one_wall")" ratio '<=' 1.2
row "CPU of veltrano-cli per session" "$(ratio "$all_cpu" 50)" s
row "CPU of veltrano-cli, 50 sessions / wall time" "$(ratio "$all_cpu" "$all_wall")" cores '<' 2
row "CPU of the simulator (50 registers) in that run" "$sim_used" s
stop_sims

# 10 registers, a full download of 2000 PLUs.
start_sims 10 pace
items big.PLU 2000 2.00
cli download --items plu --register Till1 big.PLU
one_wall=$WALL one_cpu=$CPU
cli download --items plu --registers all --jobs 10 big.PLU
all_wall=$WALL all_cpu=$CPU
echo "Full download of 2000 PLUs, paced 115200"
row "one register alone: wall time" "$one_wall" s
row "10 registers at once: wall time" "$all_wall" s
row "10 registers / one alone" "$(ratio "$all_wall" "$one_wall")" ratio '<=' 1.15
row "CPU of veltrano-cli, one session" "$one_cpu" s
row "CPU of veltrano-cli per session of the 10" "$(ratio "$all_cpu" 10)" s
stop_sims

# The same change in one program, as the window's Download to registers sends
# it: every session a thread of one process over one reading of the tables.
if [ -x "$bin/bench_fleet" ]; then
  "$bin/bench_fleet" >fleet.txt || { echo "bench_fleet failed" >&2; exit 1; }
  cat fleet.txt
  fails=$((fails + $(grep -c MISSED fleet.txt || true)))
fi
echo
if [ "$fails" -eq 0 ]; then echo "Every goal met."; else echo "$fails goal(s) missed."; fi
