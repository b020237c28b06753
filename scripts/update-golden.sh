#!/usr/bin/env bash
# Chooses the golden frames of the example demo and rewrites tests/golden/frames.txt:
# a frame in the middle and one near the end of each scene, from the scene timing in
# the merged script, and the demo's last frame. Renders them through the golden-frame
# test (at 50 fps, every frame before them included) and says which frames changed.
#
#   scripts/update-golden.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
list=tests/golden/frames.txt

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
log=$(mktemp)
if ! cmake --build "$build" -j2 --target zebtests zebrender zebdemo >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
script=$build/demo/Demo.txt
[ -f "$script" ] || { echo "update-golden: $script is missing" >&2; exit 1; }

# The remark line zebassets writes before each scene's wiring:
#   ; fdtunnel: patterns 4 to 6, from 16 s to 28 s
#   ; closing: patterns 35 to the end, from 140 s to the end
# Per scene, at 50 frames a second: row 16 of its middle pattern, and row 56 of its
# last pattern (many scenes show one effect in the first half of each pattern and
# another in the second half; by then particles, hail and tunnels have built up).
# The last scene, which holds to the demo's end, gets its middle, a frame 5 s before
# the end and the very last frame instead.
demo_end=283
plan=$(mktemp)
trap 'rm -f "$plan"' EXIT
awk -v end="$demo_end" '
  /^; [A-Za-z0-9_]+: patterns [0-9]+ to / {
    name = $2; sub(/:$/, "", name)
    for (i = 3; i <= NF; ++i) if ($i == "from") break
    from = $(i + 1)
    if ($(i + 4) == "the") {
      mid = (from + end) / 2
      printf "%d %s\n%d %s\n%d %s\n", mid * 50, name, (end - 5) * 50, name, end * 50, name
    } else {
      to = $(i + 4)
      count = $6 - $4 + 1            # patterns: "first to last,"
      pattern = (to - from) / count  # seconds
      printf "%d %s\n", (from + int(count / 2) * pattern + pattern / 4) * 50, name
      printf "%d %s\n", (to - pattern / 8) * 50, name
    }
  }' "$script" | sort -n -u | awk '{ printf "%d %.2f %s -\n", $1, $1 / 50, $2 }' >"$plan"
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
# The pictures behind the new list: a later failing run of the test compares with them.
rm -rf "$build/golden/reference"
cp -r "$build/golden/frames" "$build/golden/reference"
echo "update-golden: $(grep -cvE '^#' "$list") frames in $list; $changed new, changed or dropped (pictures in $build/golden/frames/)"
