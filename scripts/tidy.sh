#!/usr/bin/env bash
# Runs clang-tidy (the bugprone and performance checks of .clang-tidy) on the
# project's own sources, or on the files named. It reads the compile commands
# of build-tidy/, made here on the first run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-tidy/compile_commands.json ]; then
  cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVELTRANO_WERROR=OFF >/dev/null
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files 'src/*.cpp')
fi
clang-tidy -p build-tidy --quiet "${files[@]}"
