#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 600) or 10 million executions, whichever comes first, one target
# after the other. What a run finds goes into the corpus of the repository:
# inputs that reach new code (a merge into fuzz/corpus/<target>/) and every
# crash, hang or leak as a reproducer (fuzz/corpus/<target>/finding-*), which
# then fails that target's replay test until the fault is fixed.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 60 receive records
#
# FUZZ_RUNS overrides the 10 million executions. A summary line per target
# goes to stdout and to build-fuzz/fuzz.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
runs=${FUZZ_RUNS:-10000000}
build=build-fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    targets+=("${t#fuzz_}")
  done
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  args=(-DCMAKE_CXX_COMPILER=clang++ -DVELTRANO_FUZZ=ON -DVELTRANO_TESTS=OFF
        -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1")
  command -v ninja >/dev/null && args+=(-G Ninja)
  command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" "${args[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

log="$build/fuzz.log"
echo "# $(date -u '+%Y-%m-%d %H:%M UTC') $(git rev-parse --short HEAD 2>/dev/null || true), ${seconds} s or ${runs} runs per target" >> "$log"
for t in "${targets[@]}"; do
  corpus="fuzz/corpus/$t"
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$work" "$findings"
  before=$(find "$corpus" -type f | wc -l)
  out="$build/findings/$t.out"
  start=$(date +%s)
  set +e
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$corpus" >"$out" 2>&1
  status=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  execs=$(grep -a 'stat::number_of_executed_units' "$out" | awk '{print $2}' | tail -1)
  rate=$(grep -a 'stat::average_exec_per_sec' "$out" | awk '{print $2}' | tail -1)
  # Reproducers for what broke the run.
  found=0
  for a in "$findings"/crash-* "$findings"/timeout-* "$findings"/leak-* "$findings"/oom-*; do
    [ -f "$a" ] || continue
    kind=$(basename "$a" | cut -d- -f1)
    cp "$a" "$corpus/finding-$kind-$(sha1sum "$a" | cut -c1-12)"
    rm -f "$a"
    found=$((found + 1))
  done
  # Inputs that reach code the corpus does not reach yet.
  "$build/bin/fuzz_$t" -merge=1 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$findings/" \
    "$corpus" "$work" >"$build/findings/$t.merge" 2>&1 || true
  rm -f "$findings"/crash-* "$findings"/timeout-* "$findings"/leak-* "$findings"/oom-*
  after=$(find "$corpus" -type f | wc -l)
  # Files that runs which crashed left in memory (a folder is named after
  # its process; those of runs still going, e.g. in another shell, stay).
  for d in /dev/shm/veltrano-fuzz-*; do
    [ -d "$d" ] || continue
    pid=${d#/dev/shm/veltrano-fuzz-}
    pid=${pid%%-*}
    case $pid in *[!0-9]* | '') ;; *) kill -0 "$pid" 2>/dev/null && continue ;; esac
    rm -rf "$d"
  done
  line=$(printf '%-11s %10s executions in %4d s (%s/s), corpus %d -> %d, findings %d%s' \
    "$t" "${execs:-?}" "$elapsed" "${rate:-?}" "$before" "$after" "$found" \
    "$([ "$status" -ne 0 ] && grep -a -m1 -E 'ERROR: |check failed' "$out" | sed 's/^/: /' || true)")
  echo "$line"
  echo "$line" >> "$log"
done
