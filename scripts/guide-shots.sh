#!/usr/bin/env bash
# Takes the user guide's screenshots (docs/guide/*.png) from this build, on a
# virtual 1280 x 1024 screen (xvfb-run) when there is one, else offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
    build/bin/veltrano-guideshots docs/guide
else
  QT_QPA_PLATFORM=offscreen build/bin/veltrano-guideshots docs/guide
fi
