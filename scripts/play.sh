#!/usr/bin/env bash
# Set up, build the players and the example demo, and play the demo. The tests and
# benchmarks are left unbuilt (scripts/test.sh builds and runs them) in the same
# build folder, whose settings stay those of the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)" --target zebplayer zebrender zebdemo
if [ ! -f build/demo/Engine.ini ]; then
  echo "play: the example demo was not written into build/demo (see tools/demo.cmake)."
  exit 1
fi
cd build/demo
exec ../bin/zebplayer
