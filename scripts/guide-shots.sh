#!/usr/bin/env bash
# Takes the user guide's screenshots (docs/guide/*.png) from this build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
QT_QPA_PLATFORM=offscreen build/bin/veltrano-guideshots docs/guide
