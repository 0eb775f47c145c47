#!/usr/bin/env bash
# The same Test, download and upload with two builds of veltrano-cli against
# the simulated register: the register's memory file, the uploaded item files
# and SYSTEM.CFG must come out byte-identical (a refactoring that changed
# nothing on the wire).
#
#   scripts/compare_wire.sh OLD-CLI NEW-CLI [MODEL]
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1") new=$(realpath "$2") model=${3:-1}
sim=$PWD/build/bin/veltrano-ecr-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
rows = ['%d\tITEM %d \u0141\t%d.%02d\t%d\t%d.500\t0\t0\t0\t0\t' % (5900000 + p, p, p % 50, p % 100, p % 8 + 1, p)
        for p in range(1, 61)]
open(w + '/shop.PLU', 'wb').write(('\r\n'.join(rows) + '\r\n').encode('cp1250'))
open(w + '/shop.DEP', 'wb').write(''.join('DEPT %d\t%d\t%d.00\t\r\n' % (d, d % 4 + 1, d)
                                          for d in range(1, 9)).encode('cp1250'))
open(w + '/shop.RCY', 'wb').write(''.join('%d\t0.%02d\r\n' % (i, i) for i in range(1, 101)).encode('cp1250'))
PY
for v in old new; do
  cli=${!v}
  d=$work/$v
  mkdir -p "$d"
  cp "$work"/shop.* "$d/"
  "$sim" --model "$model" --link "$d/ecr" --save "$d/memory.bin" --quiet >"$d/sim.out" 2>&1 &
  simpid=$!
  for _ in $(seq 50); do [ -e "$d/ecr" ] && break; sleep 0.1; done
  "$cli" --dir "$d" --port "$d/ecr" --quiet test >/dev/null
  "$cli" --dir "$d" --port "$d/ecr" --quiet download \
    --items plu,department,recycling,parameter,vat,message,fastkeys --range 1-60 "$d/shop.PLU"
  "$cli" --dir "$d" --port "$d/ecr" --quiet upload \
    --items plu,department,recycling,parameter,fastkeys --range 1-60 "$d/back.PLU"
  kill -INT "$simpid"
  wait "$simpid" || true
done
status=0
for f in memory.bin back.PLU back.DEP back.RCY SYSTEM.CFG; do
  if cmp -s "$work/old/$f" "$work/new/$f"; then
    echo "same: $f ($(stat -c %s "$work/new/$f") bytes)"
  else
    echo "DIFFERENT: $f"
    status=1
  fi
done
exit $status
