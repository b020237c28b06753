#!/usr/bin/env bash
# Set up, build and run every test: scripts/test.sh [PRESET], with the default
# preset unless another is named (CI names dev, where warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
