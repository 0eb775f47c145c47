#!/usr/bin/env bash
# Stops the program with SIGKILL at random moments while it saves, and checks
# that every file it writes is afterwards either the old one or the new one,
# never cut short and never empty:
#   gui-save    the window (offscreen) saves a 7000-row item file set
#   cli-save    veltrano-cli saves the 7000-row set an upload read
#   cli-upload  veltrano-cli uploads: SYSTEM.CFG, the staging copies, the set
#   gui-upload  the window uploads the same, then saves the set
# ITERATIONS times each (default 200): half of the kills fall anywhere in the
# run, half in the stretch where the files are written (counted from the
# first save's temporary file). Then the saves meet a
# full disk and a read-only folder: each must fail with a clear error and
# leave the old files byte for byte.
#
#   scripts/killtest.sh [ITERATIONS]
#
# As root the full disk is a small tmpfs and the read-only folder a read-only
# bind mount (root writes through file modes); otherwise a file size limit
# (prlimit) stands for the full disk and a folder without write permission for
# the read-only one. The window is the test program veltrano-testhook, driven
# through its test hook (VELTRANO_TEST_SAVE, tests/support/testhook/testhook.h);
# it stands in the program folder as "veltrano".
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-200}
root=$PWD
bin=$root/build/bin
for p in veltrano-testhook veltrano-cli veltrano-ecr-sim; do
  if [ ! -x "$bin/$p" ]; then scripts/build.sh >/dev/null; break; fi
done
work=$(mktemp -d /tmp/veltrano-killtest.XXXXXX)
sim_pid=
mounts=()
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
g++ -O2 -o "$work/killer" scripts/killtest-killer.cpp
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
ecr=$work/ecr

# A simulated register of the 7000-PLU model, fresh for every run.
start_sim() {  # [memory file to load] [memory file to save at the end]
  rm -f "$ecr"
  "$bin/veltrano-ecr-sim" --link "$ecr" --speed 9600 --type 11 --quiet \
    ${1:+--load "$1"} ${2:+--save "$2"} >/dev/null 2>&1 &
  sim_pid=$!
  for _ in $(seq 200); do [ -e "$ecr" ] && return 0; sleep 0.01; done
  echo "killtest: the simulator did not start" >&2
  exit 1
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

# The old state: a program folder (the window's program file, SYSTEM.CFG,
# staging copies) and a data folder with a small item file set.
tmpl=$work/template
mkdir -p "$tmpl/prog/staging" "$tmpl/data"
cp "$bin/veltrano-testhook" "$tmpl/prog/veltrano"
printf '[Comm]\r\nPort=1\r\nBaudRate=4\r\nCOM1=%s\r\n[Other]\r\nService=1\r\n[Default]\r\nECR No.=9\r\nClerkName1=OLD CLERK\r\n' \
  "$ecr" >"$tmpl/prog/SYSTEM.CFG"
printf '1\tOLD ONE\t1.00\t1\r\n2\tOLD TWO\t2.00\t1\r\n' >"$tmpl/data/set.PLU"
printf 'OLD GROUP\t1\t0.00\r\n' >"$tmpl/data/set.DEP"
printf '1\t0.50\r\n' >"$tmpl/data/set.RCY"
for f in downloadplu.hex uploadplu.hex uploadDep.hex Recycle.hex upfun.hex para.hex; do
  printf 'old %s' "$f" >"$tmpl/prog/staging/$f"
done
run=$work/run
prepare() {  # a fresh copy of the old state in $1 (default: $run)
  local to=${1:-$run}
  rm -rf "$to"
  mkdir -p "$to"
  cp -a "$tmpl/data" "$to/data"
  mkdir -p "$to/prog"
  cp -a "$tmpl/prog/SYSTEM.CFG" "$tmpl/prog/staging" "$to/prog/"
  ln "$tmpl/prog/veltrano" "$to/prog/veltrano" 2>/dev/null || cp "$tmpl/prog/veltrano" "$to/prog/veltrano"
}

# The register's memory: the 7000-row set the window makes, downloaded once.
prepare
VELTRANO_TEST_SAVE="$work/new7000.PLU" "$run/prog/veltrano" >/dev/null 2>&1
start_sim "" "$work/ecr.mem"
"$bin/veltrano-cli" --dir "$run/prog" --port "$ecr" --quiet download \
  --items plu,department,recycling "$work/new7000.PLU"
stop_sim
[ -s "$work/ecr.mem" ] || { echo "killtest: no register memory" >&2; exit 1; }

# The commands of the four runs. They work in $run and replace the shell that
# calls them (exec), so that a kill reaches the program itself. $LIMIT may put
# a file size limit in front.
LIMIT=
cmd_gui_save() { exec $LIMIT env VELTRANO_TEST_SAVE="$run/data/set.PLU" "$run/prog/veltrano"; }
cmd_cli_save() {
  exec $LIMIT "$bin/veltrano-cli" --dir "$run/prog" --port "$ecr" --quiet upload \
    --items plu,department,recycling "$run/data/set.PLU"
}
cmd_cli_upload() {
  exec $LIMIT "$bin/veltrano-cli" --dir "$run/prog" --port "$ecr" --quiet upload \
    --items plu,department,recycling,parameter "$run/data/set.PLU"
}
cmd_gui_upload() {
  exec $LIMIT env VELTRANO_TEST_SAVE="$run/data/set.PLU" \
    VELTRANO_TEST_UPLOAD=plu,department,recycling,parameter "$run/prog/veltrano"
}
export -f cmd_gui_save cmd_cli_save cmd_cli_upload cmd_gui_upload
export run ecr bin LIMIT

# Every file of the old state, relative to the run folder.
files=(data/set.PLU data/set.DEP data/set.RCY prog/SYSTEM.CFG)
for f in "$tmpl"/prog/staging/*; do files+=("prog/staging/$(basename "$f")"); done

random_ms() {  # uniform in [$1, $2] ms, in microsecond steps
  local lo hi
  lo=$(awk -v v="$1" 'BEGIN { printf "%d", (v < 0 ? 0 : v) * 1000 }')
  hi=$(awk -v v="$2" 'BEGIN { printf "%d", v * 1000 }')
  [ "$hi" -gt "$lo" ] || hi=$((lo + 1))
  awk -v v="$(shuf -i "$lo-$hi" -n 1)" 'BEGIN { printf "%.3f", v / 1000 }'
}

# Which version each file is: old, new (as the uninterrupted run left it), or
# damaged (anything else: cut, empty, missing). Counted over the files the
# uninterrupted run changes; the others must stay old.
classify() {  # $1 = expected folder; adds to the counters
  local f some_old=0 some_new=0
  for f in "${files[@]}"; do
    local changed=1
    cmp -s "$1/$f" "$tmpl/$f" && changed=0
    if cmp -s "$run/$f" "$tmpl/$f"; then
      if [ $changed -eq 1 ]; then old=$((old + 1)); some_old=1; fi
    elif [ $changed -eq 1 ] && cmp -s "$run/$f" "$1/$f"; then
      new=$((new + 1)); some_new=1
    else
      damaged=$((damaged + 1))
      echo "  DAMAGED: $f ($(stat -c %s "$run/$f" 2>/dev/null || echo missing) bytes)" >&2
    fi
  done
  if [ $some_old -eq 1 ] && [ $some_new -eq 1 ]; then mixes=$((mixes + 1)); fi
  # Temporary files a save left beside its target (complete copies; a rename
  # did not happen).
  strays=$((strays + $(find "$run/data" "$run/prog" -maxdepth 2 -type f \
    \( -name '*.PLU.veltrano-??????' -o -name '*.DEP.veltrano-??????' -o -name '*.RCY.veltrano-??????' \
       -o -name '*.CFG.veltrano-??????' -o -name '*.hex.veltrano-??????' \) | wc -l)))
}

kill_loop() {  # name
  local name=$1 cmd=cmd_${1//-/_} expect=$work/expect/$1
  # Uninterrupted runs: the new files, and when they were written (the
  # median of three).
  local timing samples=()
  for _ in 1 2 3; do
    prepare
    start_sim "$work/ecr.mem"
    timing=$("$work/killer" run "${files[@]/#/$run/}" -- bash -c "exec >/dev/null 2>&1; $cmd")
    stop_sim
    samples+=("$timing")
    if [ "$(echo "$timing" | awk '{print $4}')" != 0 ]; then
      echo "killtest: $name failed uninterrupted" >&2
      exit 1
    fi
  done
  read -r total first last _ <<<"$(printf '%s\n' "${samples[@]}" |
    awk '{ t[NR] = $1; f[NR] = $2; l[NR] = $3 }
         function med(a,  x, y, z) { x = a[1]; y = a[2]; z = a[3];
           return (x <= y ? (y <= z ? y : (x <= z ? z : x)) : (x <= z ? x : (y <= z ? z : y))) }
         END { print med(t), med(f), med(l), 0 }')"
  mkdir -p "$expect"
  (cd "$run" && cp --parents "${files[@]}" "$expect/")
  old=0 new=0 damaged=0 mixes=0 strays=0 killed=0 finished=0 aimed=0
  for i in $(seq "$n"); do
    prepare
    start_sim "$work/ecr.mem"
    # Half the kills anywhere in the run, half counted from the moment the
    # first save began (the killer sees its temporary file).
    local at how=(kill)
    if [ $((i % 2)) -eq 0 ]; then
      at=$(random_ms 0 "$total")
    else
      at=$(random_ms 0 "$(awk -v f="$first" -v l="$last" 'BEGIN { print l - f + 10 }')")
      how=(watch "$run")
      aimed=$((aimed + 1))
    fi
    # exec: the kill reaches the program itself, not a shell around it.
    local result
    result=$("$work/killer" "${how[@]}" "$at" -- bash -c "exec > /dev/null 2>&1; $cmd")
    [ -n "${KILLTEST_VERBOSE:-}" ] && echo "  $name: kill at $at ms: $result" >&2
    case $result in
      killed) killed=$((killed + 1)) ;;
      *) finished=$((finished + 1)) ;;
    esac
    stop_sim
    classify "$expect"
  done
  printf '%-10s %d runs (%.0f ms uninterrupted, its files written from %.0f to %.0f ms): %d killed, %d finished; %d aimed at the writing, %d stopped between two files\n' \
    "$name" "$n" "$total" "$first" "$last" "$killed" "$finished" "$aimed" "$mixes"
  printf '%-10s files it writes, afterwards: %d old, %d new, %d damaged; %d temporary copies left beside their targets\n' \
    "" "$old" "$new" "$damaged" "$strays"
  total_damaged=$((total_damaged + damaged))
}

total_damaged=0
failures=0
echo "Killed while saving ($n runs each):"
for name in ${KILLTEST_ONLY:-gui-save cli-save cli-upload gui-upload}; do kill_loop "$name"; done

# ---------------------------------------------------------------- full disk
# One run of a save whose disk fills up: it must fail, say why, and leave
# every file old or new (a small SYSTEM.CFG may still fit), none damaged.
expect_failure() {  # name, free space text, expected words, [expected exit status]
  local name=$1 free=$2 words=$3 want=${4:-} cmd=cmd_${1//-/_} out status
  start_sim "$work/ecr.mem"
  set +e
  out=$(timeout 60 bash -c "$cmd" 2>&1 >/dev/null)
  status=$?
  set -e
  stop_sim
  old=0 new=0 damaged=0 mixes=0 strays=0
  classify "$work/expect/$name"
  local said verdict=ok
  said=$(printf '%s\n' "$out" | grep -m1 -i -E "$words" || true)
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ -z "$said" ] || [ "$damaged" -ne 0 ] ||
     { [ -n "$want" ] && [ "$status" -ne "$want" ]; }; then
    verdict=FAILED
    failures=$((failures + 1))
    [ -n "$out" ] && printf '    %s\n' "$out" | head -5
  fi
  printf '  %-10s %-16s exit %d, "%s"; files: %d old, %d new, %d damaged  [%s]\n' \
    "$name" "$free" "$status" "${said:-no message}" "$old" "$new" "$damaged" "$verdict"
  total_damaged=$((total_damaged + damaged))
}

echo
full=$work/full
mkdir -p "$full"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=160m tmpfs "$full" 2>/dev/null; then
  mounts+=("$full")
  echo "Full disk (a 160 MB tmpfs holding the program and data folders, filled up):"
  fill_to() {  # leave $1 KiB free
    rm -f "$full/filler"
    dd if=/dev/zero of="$full/filler" bs=64k status=none 2>/dev/null || true
    if [ "$1" -gt 0 ]; then
      truncate -s "-$(($1 * 1024))" "$full/filler"
    fi
  }
  disk_words='no space left'
else
  echo "Full disk (no tmpfs here: a file size limit, prlimit --fsize, stands for it):"
  fill_to() { LIMIT="prlimit --fsize=$(($1 * 1024 + 1)) --"; export LIMIT; }
  disk_words='file too large|no space left'
fi
run=$full/run
export run
for level in 0 64; do
  for name in cli-save cli-upload gui-save gui-upload; do
    # The window's upload shows a failed SYSTEM.CFG in its progress window,
    # which waits for the operator's OK: on a disk without one free byte it
    # would wait for ever, so it runs where SYSTEM.CFG still fits.
    if [ "$level" -eq 0 ] && [ "$name" = gui-upload ]; then continue; fi
    rm -f "$full/filler"
    prepare "$run"
    fill_to "$level"
    expect_failure "$name" "$level KiB free:" "$disk_words"
    LIMIT=
    export LIMIT
  done
done
rm -f "$full/filler"

# ---------------------------------------------------------------- read-only
echo
ro=$work/ro
run=$ro/run
export run
prepare "$run"
readonly_how=
if [ "$(id -u)" -eq 0 ]; then
  ok=1
  for d in "$run/data" "$run/prog"; do
    if mount --bind "$d" "$d" 2>/dev/null && mounts+=("$d") &&
       mount -o remount,bind,ro "$d" 2>/dev/null; then :; else ok=0; fi
  done
  [ $ok -eq 1 ] && readonly_how="read-only bind mounts of the program and data folders"
else
  chmod a-w "$run/data" "$run/prog" && readonly_how="program and data folders without write permission"
fi
if [ -z "$readonly_how" ]; then
  echo "Read-only folder: cannot make a folder read-only here (no bind mount); not tested."
else
  echo "Read-only folder ($readonly_how):"
  expect_failure cli-save "read-only:" 'not writable|read-only|permission' 2
  expect_failure cli-upload "read-only:" 'not writable|read-only|permission' 2
  expect_failure gui-save "read-only:" 'not writable|read-only|permission' 1
  # The window's upload would stop at SYSTEM.CFG with an error line that
  # waits for the operator: only its data folder is read-only here.
  for m in "$run/prog"; do umount "$m" 2>/dev/null || chmod u+w "$m"; done
  expect_failure gui-upload "data read-only:" 'not writable|read-only|permission' 1
fi

echo
if [ "$total_damaged" -eq 0 ] && [ "$failures" -eq 0 ]; then
  echo "killtest: no file was ever cut or empty; every failed save said why"
else
  echo "killtest: $total_damaged damaged files, $failures failed expectations"
  exit 1
fi
