#!/usr/bin/env bash
# Set up, build everything (the example demo included) and play the example demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
if [ ! -f build/demo/Engine.ini ]; then
  echo "play: the example demo was not written into build/demo (see tools/demo.cmake)."
  exit 1
fi
cd build/demo
exec ../bin/zebplayer
