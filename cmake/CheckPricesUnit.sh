#!/usr/bin/env bash
# The example price service of an installation does what it says: its
# ExecStart line, split as systemd splits it, with %S and ${PRICES} filled in
# and run in its WorkingDirectory, sends a changed price to both registers of
# the installation's veltrano-ecr-sim and ends 0.
# Run: cmake/CheckPricesUnit.sh PREFIX (CheckInstall.cmake runs it).
set -euo pipefail
prefix=$1
unit=$prefix/share/veltrano/systemd/veltrano-prices.service
state=$prefix/unit-state
rm -rf "$state"
key() { sed -n "s/^$1=//p" "$unit"; }
prices=$(key Environment | sed -n 's/^PRICES=//p')
line=$(key ExecStart)
workdir=$(key WorkingDirectory)
line=${line//%S/$state}
line=${line//'${PRICES}'/$prices}
workdir=${workdir//%S/$state}
mkdir -p "$workdir/$(dirname "$prices")"

# Two registers; the simulator says where they listen.
coproc sim { exec "$prefix/bin/veltrano-ecr-sim" --tcp 0 --count 2 2>/dev/null; }
trap 'kill "$sim_PID" 2>/dev/null || true' EXIT
read -r _ first <&"${sim[0]}"
read -r _ second <&"${sim[0]}"
printf '[Registers]\r\nTill1=%s\r\nTill2=%s\r\n' "$first" "$second" > "$workdir/SYSTEM.CFG"
for p in 1 2 3 4 5; do printf '%d\tP%d\t1.%d0\t1\t0\t0\t0\t0\t0\t\r\n' $p $p $p; done \
  > "$workdir/$prices"

# Set up as the guide says: test once, send everything once.
cli=("$prefix/bin/veltrano-cli" --dir "$workdir")
cd "$workdir"
if ! "${cli[@]}" test --registers all > "$state/setup.txt" 2>&1 ||
   ! "${cli[@]}" download --registers all "$prices" >> "$state/setup.txt" 2>&1; then
  echo "setting up the registers failed:"; cat "$state/setup.txt"; exit 1
fi
# A price changes; the service's line sends it.
sed -i 's/^3\tP3\t1\.30/3\tP3\t2.35/' "$prices"
read -ra words <<< "$line"
status=0
"${words[@]}" > "$state/run.txt" 2>&1 || status=$?
rows=$(grep -cE '^Till[12] +ok +1 +4 ' "$state/run.txt" || true)
if [[ $status != 0 || $rows != 2 ]]; then
  echo "ExecStart=$line ended $status:"; cat "$state/run.txt"; exit 1
fi
logged=$("${cli[@]}" log | grep -c ' download .* ok ' || true)
if [[ $logged != 4 ]]; then
  echo "the transfer log has $logged downloads, not 4:"; "${cli[@]}" log; exit 1
fi
