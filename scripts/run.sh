#!/usr/bin/env bash
# Set-up, build, and start the program. Where the simulator is built, the
# program starts from a demo program folder (build/demo) whose COM1 is a
# simulated register, so START and "Download data..." work at once. Run
# build/bin/veltrano directly to use your own settings and ports.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the program and the simulated register: the tests are built by
# scripts/test.sh.
echo "Building veltrano and veltrano-ecr-sim into build/ ..."
scripts/build.sh veltrano veltrano-ecr-sim
echo "Starting veltrano with a simulated register on COM1 ..."
bin=build/bin
demo=build/demo
program="$bin/veltrano"
if [ -x "$bin/veltrano-ecr-sim" ]; then
  mkdir -p "$demo"
  cp -f "$bin/veltrano" "$demo/veltrano"
  cp -f "$bin"/*.LNG "$demo/" 2>/dev/null || true  # the translations beside it
  "$bin/veltrano-ecr-sim" --link "$PWD/$demo/ecr" --speed 9600 --quiet &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$demo/ecr" ] && break; sleep 0.1; done
  if [ ! -f "$demo/SYSTEM.CFG" ]; then
    printf '[Comm]\r\nPort=1\r\nBaudRate=4\r\nCOM1=%s\r\n' "$PWD/$demo/ecr" > "$demo/SYSTEM.CFG"
  fi
  program="$demo/veltrano"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a "$program" "$@"
else
  "$program" "$@"
fi
