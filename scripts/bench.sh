#!/usr/bin/env bash
# Every benchmark figure with its goal, on one screen: start-up, the item
# tables (cell check, open and save, memory), the CSV import of a huge file,
# the link (codec, unpaced round trips, paced writes), whole PLU transfers
# paced at 115200 baud (300 PLUs; the full 7000-PLU table too with --full,
# some ten minutes more), the download of 10 changed prices of 7000 PLUs
# against the full download (measured too with --full) and the soak over a
# line with byte faults (300 PLUs, seed 1).
#
#   scripts/bench.sh [--full]
#   scripts/bench.sh --settle
#   scripts/bench.sh --noisy-sessions
#   scripts/bench.sh --registers
#
# --registers runs veltrano-cli --registers against simulated registers over
# TCP (veltrano-ecr-sim --count, paced at 115200, the register's own reply
# windows): a 10-price change with --changed to 50 registers against one
# register alone (goal: within 1.2 times), a full download of 2000 PLUs to 10
# registers against one alone (goal: within 1.15 times), and the CPU the
# command line takes per session (user + system of veltrano-cli and its
# sessions). Some three minutes. VELTRANO_BENCH_BUILD names another build
# folder (e.g. build) to take the programs from.
#
# --settle prints only what the link's waits cost in a 2000-PLU download over
# a line with 0.1 % byte faults (seed 1): the reply windows that ran out and
# the waits for late answers after repeated writes, counted against the
# simulated register and multiplied by their durations at the register's own
# timing, with the wait for late answers the link had before and the one it
# has now.
#
# --noisy-sessions runs whole sessions over the simulator's line with 0.1 %
# byte faults, each run on a fresh line with a seed of its own: 40 uploads
# (PLUs 1-100, departments, recycling) without and with the read-until-two-
# agree check, and 7 downloads of the same without and with the read-back
# verification; it counts the runs that ended as a success (exit 0) with data
# that differ from the register's, and says how long it took.
#
# Builds the benchmark programs in release mode in build-release/ when
# needed. A figure without a goal of its own says so.
set -euo pipefail
cd "$(dirname "$0")/.."
full=0
settle=0
noisy=0
registers=0
for a in "$@"; do
  case $a in
    --full) full=1 ;;
    --settle) settle=1 ;;
    --noisy-sessions) noisy=1 ;;
    --registers) registers=1 ;;
    *) echo "usage: scripts/bench.sh [--full | --settle | --noisy-sessions | --registers]" >&2; exit 2 ;;
  esac
done

build=${VELTRANO_BENCH_BUILD:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  args=(-DCMAKE_BUILD_TYPE=Release -DVELTRANO_TESTS=OFF)
  command -v ninja >/dev/null && args+=(-G Ninja)
  command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" "${args[@]}" >/dev/null
fi
if [ "$settle" -eq 1 ]; then
  cmake --build "$build" -j"$(nproc)" --target bench_soak >/dev/null
  exec "$build/bin/bench_soak" --plu 2000 --seeds 1 --rate 0.001 --download-only
fi
if [ "$registers" -eq 1 ]; then
  cmake --build "$build" -j"$(nproc)" --target veltrano-cli veltrano-ecr-sim bench_fleet >/dev/null
  exec scripts/bench-registers.sh "$build/bin"
fi
if [ "$noisy" -eq 1 ]; then
  cmake --build "$build" -j"$(nproc)" --target bench_soak >/dev/null
  start=$(date +%s)
  "$build/bin/bench_soak" --sessions --uploads 40 --downloads 7 --plu 100 --rate 0.001
  echo "real time: $(($(date +%s) - start)) s"
  exit 0
fi
cmake --build "$build" -j"$(nproc)" \
  --target bench_startup bench_items bench_csv bench_link bench_sessions bench_soak \
  bench_changed >/dev/null
bin=$build/bin
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One line: what, the figure, the goal, and whether it is met.
#   row LABEL VALUE UNIT [OP GOAL]     OP: < <= >= ; none: "no goal set"
fails=0
row() {
  local label=$1 value=$2 unit=$3 op=${4:-} goal=${5:-} verdict=""
  if [ -n "$op" ]; then
    if awk -v v="$value" -v g="$goal" -v op="$op" 'BEGIN {
         ok = (op == "<") ? v < g : (op == "<=") ? v <= g : (op == ">=") ? v >= g : 0; exit !ok }'; then
      verdict=ok
    else
      verdict=MISSED
      fails=$((fails + 1))
    fi
    printf '  %-46s %12s %-9s goal %-2s %-8s %s\n' "$label" "$value" "$unit" "$op" "$goal" "$verdict"
  else
    printf '  %-46s %12s %-9s no goal set\n' "$label" "$value" "$unit"
  fi
}
# The n-th number on the first line of FILE that matches PATTERN.
num() {  # FILE PATTERN N
  grep -m1 -E "$2" "$1" | grep -oE '[-]?[0-9]+(\.[0-9]+)?' | sed -n "$3p"
}

echo "Veltrano benchmarks: release build, $(nproc) cores, $(date '+%Y-%m-%d %H:%M')"

# Start-up: the median of five.
for i in 1 2 3 4 5; do "$bin/bench_startup" >"$out/startup.$i" 2>>"$out/stderr"; done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
startup_ms=$(for i in 1 2 3 4 5; do num "$out/startup.$i" 'start-up' 1; done | median)
startup_mb=$(for i in 1 2 3 4 5; do num "$out/startup.$i" 'resident' 1; done | median)
for i in 1 2 3 4 5; do
  "$bin/bench_startup" --model 1 >"$out/startup7000.$i" 2>>"$out/stderr"
done
startup7000_ms=$(for i in 1 2 3 4 5; do num "$out/startup7000.$i" 'start-up' 1; done | median)
echo "Start-up (median of 5)"
row "start-up to shown main window" "$startup_ms" ms '<' 70
row "start-up with a 7000-row model" "$startup7000_ms" ms '<' 70
row "resident memory after start-up" "$startup_mb" MB

"$bin/bench_items" >"$out/items" 2>>"$out/stderr"
echo "Item tables, 7000 PLUs"
row "check of a unique PLU name (99th percentile)" "$(num "$out/items" 'unique' 4)" ms '<' 2
row "check of a repeated PLU name (99th percentile)" "$(num "$out/items" 'repeated' 4)" ms '<' 2
row "check of a department name (99th percentile)" "$(num "$out/items" 'department name' 4)" ms '<' 2
row "open the item file set (slowest of 7)" "$(num "$out/items" '^open 7000' 3)" ms '<' 150
row "save the item file set (slowest of 7)" "$(num "$out/items" '^save 7000' 4)" ms '<' 150
row "open with the grids shown and repainted" "$(num "$out/items" 'grids shown' 2)" ms '<' 150
row "save with the grids shown" "$(num "$out/items" 'grids shown' 1)" ms '<' 150
row "peak memory with the full table shown" "$(num "$out/items" 'resident memory' 3)" MB '<' 120

"$bin/bench_csv" >"$out/csv" 2>>"$out/stderr"
echo "CSV import of a file of empty lines (ends in a refusal)"
row "10 MB: time" "$(num "$out/csv" 'empty lines, 10 MB' 2)" ms '<' 1000
row "10 MB: peak memory above the start" "$(num "$out/csv" 'empty lines, 10 MB' 3)" MB '<' 40
row "60 MB: time" "$(num "$out/csv" 'empty lines, 60 MB' 2)" ms
row "60 MB: peak memory above the start" "$(num "$out/csv" 'empty lines, 60 MB' 3)" MB '<' 240

"$bin/bench_link" >"$out/link" 2>>"$out/stderr"
echo "Link"
row "frame codec: frames encoded per second" "$(num "$out/link" '^codec' 1)" frames/s
row "frame codec: frames decoded per second" "$(num "$out/link" '^codec' 2)" frames/s
row "unpaced block writes per second" "$(num "$out/link" '^round trips' 1)" blocks/s '>=' 2000
row "unpaced block reads per second" "$(num "$out/link" '^round trips' 2)" blocks/s '>=' 2000
row "paced 115200: 500 block writes / wire time" "$(num "$out/link" '^paced' 5)" ratio '<=' 1.05

# The transfer goals are the full table's: in a 300-PLU transfer the connect,
# status read and disconnect weigh more, so it shows its figures only.
sessions() {  # PLUs
  "$bin/bench_sessions" --plu "$1" >"$out/sessions.$1" 2>>"$out/stderr"
  local ratio=() speed=()
  if [ "$1" -eq 7000 ]; then
    ratio=('<=' 1.05)
    speed=('>=' 2000)
    echo "Whole PLU transfers, the full table of 7000 PLUs"
  else
    echo "Whole PLU transfers, $1 PLUs (the goals are the full table's: --full)"
  fi
  row "paced 115200: download / wire time" "$(num "$out/sessions.$1" '^paced' 5)" ratio "${ratio[@]}"
  row "paced 115200: upload / wire time" "$(num "$out/sessions.$1" '^paced' 8)" ratio "${ratio[@]}"
  row "unpaced download" "$(num "$out/sessions.$1" '^unpaced' 2)" blocks/s "${speed[@]}"
  row "unpaced upload" "$(num "$out/sessions.$1" '^unpaced' 3)" blocks/s "${speed[@]}"
}
sessions 300
if [ "$full" -eq 1 ]; then sessions 7000; fi

# Only what changed: 7000 PLUs (wide records) paced at 115200 with the
# register's own reply windows, its image known, 10 prices changed at random
# rows; the full download's wire time beside it (measured too with --full).
changed_args=()
if [ "$full" -eq 1 ]; then changed_args=(--full); fi
"$bin/bench_changed" "${changed_args[@]}" >"$out/changed" 2>>"$out/stderr"
echo "Download of 10 changed prices of 7000 PLUs, paced 115200"
row "--changed, register at 9600: wall time" "$(num "$out/changed" 'at 9600:' 2)" s '<=' 2
row "--changed, register at 9600: PLU writes" "$(num "$out/changed" 'at 9600:' 4)" writes '<=' 10
row "--changed, register at 9600: frames sent" "$(num "$out/changed" 'at 9600:' 3)" frames
row "--changed, at 115200 (speed remembered): time" "$(num "$out/changed" 'remembered' 2)" s '<=' 2
row "--changed, at 115200 (speed remembered): writes" "$(num "$out/changed" 'remembered' 4)" writes '<=' 10
row "--changed, at 115200: handshakes" "$(num "$out/changed" 'remembered' 5)" sends '<=' 1
row "--changed, at 115200 (speed searched): time" "$(num "$out/changed" 'searched' 2)" s
row "full download: wire time" "$(num "$out/changed" 'wire time' 1)" s
if [ "$full" -eq 1 ]; then
  row "full download: wall time" "$(num "$out/changed" '^full download,' 2)" s
  row "full download: frames sent" "$(num "$out/changed" '^full download,' 3)" frames
fi

"$bin/bench_soak" --quick >"$out/soak" 2>>"$out/stderr"
echo "Soak: 300 PLUs down and up over a line flipping bits (seed 1; goal: no record differs)"
for rate in '0.1 %' '1.0 %'; do
  for phase in download upload; do
    line=$(awk -v r="$rate" -v p="$phase" '
      index($0, r " byte faults") { on = 1; next }
      /byte faults/ { on = 0 }
      on && $1 == p { print; exit }' "$out/soak")
    repeats=$(echo "$line" | grep -oE '[0-9]+ repeats' | grep -oE '[0-9]+')
    givenup=$(echo "$line" | grep -oE '[0-9]+ frames given up' | grep -oE '^[0-9]+')
    wrong=$(echo "$line" | grep -oE '[0-9]+ wrong frames' | grep -oE '^[0-9]+')
    differ=$(echo "$line" | grep -oE '[0-9]+ records differ' | grep -oE '^[0-9]+')
    reached=$(echo "$line" | grep -oE '[0-9]+ of [0-9]+ not reached' || true)
    printf '  %-5s %-8s %5s repeats, %3s given up, %2s wrong frames passed the byte sum%s\n' \
      "$rate" "$phase" "$repeats" "$givenup" "$wrong" "${reached:+, $reached}"
    row "  $rate $phase: records that differ" "$differ" records '<=' 0
  done
done
echo
if [ "$fails" -eq 0 ]; then echo "Every goal met."; elif [ "$fails" -eq 1 ]; then echo "1 goal missed."; else echo "$fails goals missed."; fi
echo "(messages of the programs: $build/bench-stderr.log)"
cp "$out/stderr" "$build/bench-stderr.log"
