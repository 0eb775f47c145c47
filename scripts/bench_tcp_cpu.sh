#!/usr/bin/env bash
# CPU time of a PLU download through veltrano-cli against the simulated
# register behind a serial device server (tcp://), paced like a real line at
# 115200 baud: user and system seconds of the CLI per run, and with --strace
# its system calls (strace -c -f) of one more run.
#
#   scripts/bench_tcp_cpu.sh [--cli PATH]... [--sim PATH] [--plu N] [--runs N]
#                            [--serial] [--no-pace] [--strace]
#
# --cli may be given more than once (e.g. the program of another branch): each
# is measured in turn against a fresh simulator. Defaults: build/bin/veltrano-cli,
# build/bin/veltrano-ecr-sim, 300 PLUs, 3 runs. --serial measures the
# simulator's pseudo-terminal instead, for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."

clis=()
sim=build/bin/veltrano-ecr-sim
plus=300
runs=3
line=tcp
pace=(--pace)
trace=0
while [ $# -gt 0 ]; do
  case $1 in
    --cli) clis+=("$2"); shift ;;
    --sim) sim=$2; shift ;;
    --plu) plus=$2; shift ;;
    --runs) runs=$2; shift ;;
    --serial) line=serial ;;
    --no-pace) pace=() ;;
    --strace) trace=1 ;;
    *) echo "usage: scripts/bench_tcp_cpu.sh [--cli PATH]... [--sim PATH] [--plu N] [--runs N] [--serial] [--no-pace] [--strace]" >&2; exit 2 ;;
  esac
  shift
done
[ ${#clis[@]} -gt 0 ] || clis=(build/bin/veltrano-cli)
for f in "$sim" "${clis[@]}"; do
  [ -x "$f" ] || { echo "bench_tcp_cpu: no program $f (build it first)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "bench_tcp_cpu: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
if [ $trace = 1 ] && ! command -v strace >/dev/null; then
  echo "bench_tcp_cpu: --strace needs strace (apt-get install strace)" >&2; exit 2
fi

work=$(mktemp -d)
simpid=
stop_sim() {
  if [ -n "$simpid" ]; then kill "$simpid" 2>/dev/null || true; wait "$simpid" 2>/dev/null || true; fi
  simpid=
}
trap 'stop_sim; rm -rf "$work"' EXIT

# An item file set of $plus PLUs with names and prices, and one department.
mkdir -p "$work/dir"
for i in $(seq 1 "$plus"); do
  printf '%d\tITEM %d\t%d.%02d\t1\t0.000\t0\t0\t0\t0\t\r\n' $((100000 + i)) "$i" $((i % 50 + 1)) $((i % 100))
done >"$work/shop.PLU"
printf 'FOOD\t1\t0.00\t\r\n' >"$work/shop.DEP"

# Starts the simulator; sets $port to what the CLI opens.
start_sim() {
  rm -f "$work/sim.out"
  "$sim" --tcp 0 --quiet --type 12 "${pace[@]}" >"$work/sim.out" 2>"$work/sim.err" &
  simpid=$!
  for _ in $(seq 1 100); do
    [ "$(wc -l <"$work/sim.out")" -ge 2 ] && break
    sleep 0.05
  done
  if [ $line = tcp ]; then port=$(sed -n 2p "$work/sim.out"); else port=$(sed -n 1p "$work/sim.out"); fi
  [ -n "$port" ] || { echo "bench_tcp_cpu: the simulator did not start: $(cat "$work/sim.err")" >&2; exit 1; }
}

echo "download of $plus PLUs over $line${pace:+ (paced at 115200 baud)}, $runs runs each"
for cli in "${clis[@]}"; do
  start_sim
  rm -f "$work/dir/SYSTEM.CFG"
  "$cli" --dir "$work/dir" --quiet --port "$port" test >/dev/null
  total_user=0 total_sys=0
  for r in $(seq 1 "$runs"); do
    /usr/bin/time -f '%U %S %e' -o "$work/time" \
      "$cli" --dir "$work/dir" --quiet --port "$port" download --items plu "$work/shop.PLU"
    read -r u s e <"$work/time"
    printf '  %s run %d: user %s s, sys %s s, wall %s s\n' "$cli" "$r" "$u" "$s" "$e"
    total_user=$(echo "$total_user + $u" | bc)
    total_sys=$(echo "$total_sys + $s" | bc)
  done
  printf '  %s mean: user %.3f s, sys %.3f s, user+sys %.3f s\n' "$cli" \
    "$(echo "$total_user / $runs" | bc -l)" "$(echo "$total_sys / $runs" | bc -l)" \
    "$(echo "($total_user + $total_sys) / $runs" | bc -l)"
  if [ $trace = 1 ]; then
    strace -c -f -o "$work/strace" \
      "$cli" --dir "$work/dir" --quiet --port "$port" download --items plu "$work/shop.PLU"
    echo "  $cli system calls (strace -c -f, one run):"
    awk '$NF ~ /^(poll|ppoll|ioctl|recvfrom|read|write|sendto|total)$/ {
           printf "    %-9s %s\n", $NF, $4 }' "$work/strace"
  fi
  stop_sim
done
