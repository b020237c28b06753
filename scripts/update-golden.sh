#!/usr/bin/env bash
# Chooses the golden frames of the example demo and rewrites tests/golden/frames.txt:
# one frame in the middle of each scene, one just before the end of each scene whose
# boxes keep state from frame to frame, one in the closing fade and the very last
# frame. Renders them through the golden-frame test and says which frames changed.
#
#   scripts/update-golden.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
list=tests/golden/frames.txt
scenes=tools/demo/scenes

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target zebtests zebrender zebdemo >/dev/null
script=$build/demo/Demo.txt
[ -f "$script" ] || { echo "update-golden: $script is missing" >&2; exit 1; }

# Boxes whose picture depends on the frames before: particles, hail and lightning,
# the explosion's shards, the voxel tunnel's wall (it keeps what it last showed).
stateful='ZEB_BoxParticules|ZEB_BoxParticules3D|ZEB_BoxGrelle|ZEB_BoxEclair|ZEB_Box_Explosion|ZEB_BoxVoxelTunnel'
demo_end=283

# The remark line zebassets writes before each scene's wiring:
#   ; fdtunnel: patterns 4 to 6, from 16 s to 28 s
#   ; closing: patterns 35 to the end, from 140 s to the end
plan=$(mktemp)
trap 'rm -f "$plan"' EXIT
awk -v end="$demo_end" '/^; [A-Za-z0-9_]+: patterns [0-9]+ to / {
    name = $2; sub(/:$/, "", name)
    for (i = 3; i <= NF; ++i) if ($i == "from") break
    to = $(i + 4) == "the" ? end : $(i + 4)
    print name, $(i + 1), to, to == end ? 1 : 0
  }' "$script" | while read -r name from to last; do
  # Frame numbers at 50 fps.
  read -r start stop < <(awk -v a="$from" -v b="$to" 'BEGIN { printf "%d %d\n", a * 50, b * 50 }')
  echo "$(((start + stop) / 2)) $name"
  file=$(ls "$scenes"/*_"$name".txt 2>/dev/null | head -n 1 || true)
  if [ "$last" = 0 ] && [ -n "$file" ] && grep -qE "^[[:space:]]*($stateful)[[:space:]]" "$file"; then
    echo "$((stop - 25)) $name"
  fi
  if [ "$last" = 1 ]; then
    echo "$((stop - 250)) $name"
    echo "$stop $name"
  fi
done | sort -n -u | awk '{ printf "%d %.2f %s -\n", $1, $1 / 50, $2 }' >"$plan"
[ -s "$plan" ] || { echo "update-golden: no scene remarks in $script" >&2; exit 1; }

# The test renders the plan's frames and writes their hashes to $build/golden/frames.txt
# (it fails here, since the plan holds no hashes yet).
rm -f "$build/golden/frames.txt"
(cd "$build" && ZEB_GOLDEN_LIST="$plan" bin/zebtests --gtest_filter='GoldenFrames.ExampleDemo*' >/dev/null 2>&1) || true
actual=$build/golden/frames.txt
if [ ! -f "$actual" ] || grep -qE '^[0-9]+ .* -$' "$actual"; then
  echo "update-golden: frames could not be rendered; see $build/golden/zebrender.log" >&2
  exit 1
fi

# What changed, frame by frame.
changed=0
while read -r frame second scene hash; do
  case $frame in '#'*) continue ;; esac
  old=$(awk -v f="$frame" '$1 == f { print $4 }' "$list" 2>/dev/null || true)
  if [ -z "$old" ]; then
    echo "new      $frame ($second s, $scene)"
    changed=$((changed + 1))
  elif [ "$old" != "$hash" ]; then
    echo "changed  $frame ($second s, $scene)"
    changed=$((changed + 1))
  fi
done <"$actual"
if [ -f "$list" ]; then
  while read -r frame second scene _; do
    case $frame in '#'*|'') continue ;; esac
    grep -qE "^$frame " "$actual" || { echo "dropped  $frame ($second s, $scene)"; changed=$((changed + 1)); }
  done <"$list"
fi
cp "$actual" "$list"
echo "update-golden: $(grep -cvE '^#' "$list") frames in $list, $changed changed (pictures in $build/golden/frames/)"
