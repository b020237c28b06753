#!/usr/bin/env bash
# The full-screen picture's shape end to end: zebplayer full screen on virtual X
# displays of 1280x720, 1920x1080, 640x480, 1280x1024 and 2560x1080, a screenshot of each
# of the start picture, which the player holds (ZEBPLAYER_HOLD_START_PICTURE) until
# it is told to end, so that a slow machine only takes longer to get there.
# The start picture is a checkerboard of 16 x 16
# blocks of two colours; the screenshot must show all 32 x 16 blocks in the
# largest 16:9 rectangle that fits the screen, centred, pure black around it, and
# only the two colours inside (nearest-neighbour scaling: a smoothing scaler
# would blend them at every block edge).
# Usage: fullscreen_e2e.sh PATH/TO/zebplayer. Exit 77 (skipped) when a tool is
# missing. With SHOTS=DIR the screenshots are kept there as PNG files.
set -euo pipefail

player=$(realpath "$1")

e2e_name=fullscreen_e2e
source "$(dirname "$0")/x11_session.sh"
require_tools Xvfb openbox xdotool ffmpeg python3

# --- the demo folder: the checkerboard start picture, a script that draws
# nothing of its own, no sound
demo="$work/demo"
mkdir "$demo"
cat >"$demo/Engine.ini" <<'INI'
[OPTIONS]
StartImage = start.jpg
[ZEB_SCRIPT]
FileName = script.txt
[ZEB_ZIK]
Type = 0
INI
write_black_script "$demo/script.txt"
# Blocks of 16 x 16 pixels fill whole JPEG blocks (chroma included), so the
# picture keeps its two flat colours through the compression.
python3 - "$work/start.ppm" <<'PY'
import sys
width, height, block = 512, 256, 16
colours = (bytes((250, 190, 30)), bytes((30, 120, 250)))
rows = b"".join(
    b"".join(colours[(x // block + y // block) % 2] for x in range(width)) for y in range(height))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (width, height) + rows)
PY
ffmpeg -loglevel error -y -i "$work/start.ppm" -q:v 1 "$demo/start.jpg"

export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=/dev/null
export ZEBPLAYER_HOLD_START_PICTURE=1

# Takes a screenshot of the whole screen as raw RGB.
screenshot() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$1" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$2"
}
# Checks a screenshot: status 0 when it shows the picture as it should, 2 while
# the screen is still black (the first frame not shown yet), 1 on a fault.
check_shot() {
  python3 - "$@" <<'PY'
import sys
path, size = sys.argv[1], sys.argv[2]
width, height = map(int, size.split("x"))
shot = open(path, "rb").read()
if len(shot) != width * height * 3:
    sys.exit(f"the screenshot holds {len(shot)} bytes, not {width} x {height} x 3")
def pixel(x, y):
    i = (y * width + x) * 3
    return shot[i], shot[i + 1], shot[i + 2]
# The largest 16:9 rectangle that fits, centred, sizes and offsets rounded down.
if width * 9 <= height * 16:
    w, h = width, width * 9 // 16
else:
    w, h = height * 16 // 9, height
x0, y0 = (width - w) // 2, (height - h) // 2
# The smallest rectangle holding every pixel that is not black.
rows = [shot[y * width * 3:(y + 1) * width * 3] for y in range(height)]
lit_rows = [y for y in range(height) if rows[y].rstrip(b"\0")]
if not lit_rows:
    sys.exit(2)
top, bottom = lit_rows[0], lit_rows[-1]
left = min((width * 3 - len(rows[y].lstrip(b"\0"))) // 3 for y in lit_rows)
right = max((len(rows[y].rstrip(b"\0")) - 1) // 3 for y in lit_rows)
found = f"{right - left + 1}x{bottom - top + 1} at ({left}, {top})"
if (left, top, right - left + 1, bottom - top + 1) != (x0, y0, w, h):
    print(f"the picture covers {found}, not {w}x{h} at ({x0}, {y0})")
    sys.exit(3)
# Inside: the two colours of the checkerboard; the top-left block has the first colour, its right neighbour the second.
first = pixel(x0 + 1, y0 + 1)
second = pixel(x0 + w * 24 // 512, y0 + 1)
def near(a, b):
    return all(abs(p - q) <= 12 for p, q in zip(a, b))
if near(first, second) or max(first) < 40 or max(second) < 40:
    sys.exit(f"the picture is too dark or shows one colour: {first}, {second}")
colours = set()
for y in range(y0, y0 + h):
    inside = rows[y][x0 * 3:(x0 + w) * 3]
    colours.update(zip(inside[0::3], inside[1::3], inside[2::3]))
blends = [c for c in colours if not near(c, first) and not near(c, second)]
if blends:
    sys.exit(f"{len(blends)} colours such as {blends[0]} are neither of the picture's two: the pixels are not sharp")
# All 32 blocks across and 16 down are there: the picture is neither cut nor shifted.
def changes(points):
    colours = [near(pixel(x, y), first) for x, y in points]
    return sum(1 for a, b in zip(colours, colours[1:]) if a != b)
across = changes([(x, y0 + h // 32) for x in range(x0, x0 + w)])
down = changes([(x0 + w // 64, y) for y in range(y0, y0 + h)])
if (across, down) != (31, 15):
    sys.exit(f"{across + 1} blocks across and {down + 1} down, not 32 and 16")
print(f"fullscreen_e2e: {size}: the picture is {found}, black around it")
PY
}

# --- one run per screen size
run=0
for size in 1280x720 1920x1080 640x480 1280x1024 2560x1080; do
  run=$((run + 1))
  start_x_session "$size"
  (cd "$demo" && exec "$player" >"$work/run$run.out" 2>"$work/run$run.err") &
  player_pid=$!
  pids+=($player_pid)
  if ! wait_until 30 player_window_is "$size"; then
    for id in $(xdotool search --name "Zebrane - Orvalis" 2>/dev/null || true); do
      xdotool getwindowgeometry "$id" 2>&1 || true
    done
    ended && echo "the player has ended"
    fail "no full-screen window covering the $size screen"
  fi
  # The player says when the start picture is up; it stays until the SIGTERM. While
  # the window manager and SDL settle into full screen a shot may still be black
  # (status 2) or show the window's own shape (status 3): the screen is looked at
  # again until the deadline.
  wait_until 60 grep -q '^zebplayer: holding the start picture' "$work/run$run.err" ||
    fail "the player did not show the start picture ($size)"
  status=2
  deadline=$((SECONDS + 60))
  while { [ "$status" -eq 2 ] || [ "$status" -eq 3 ]; } && [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$size" "$work/shot-$size.raw" || fail "no screenshot of the $size screen"
    status=0
    check_shot "$work/shot-$size.raw" "$size" >"$work/check.out" 2>&1 || status=$?
  done
  cat "$work/check.out"
  if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size "$size" -i "$work/shot-$size.raw" \
      "$SHOTS/fullscreen-$size.png"
  fi
  [ "$status" -eq 0 ] || fail "$size: $(tail -n1 "$work/check.out")"
  # A quit ends the held start picture and the run.
  kill -TERM "$player_pid"
  wait_until 30 ended || fail "the player still runs 30 s after SIGTERM ($size)"
  status=0
  wait "$player_pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM ($size)"
  end_x_session
done

echo "fullscreen_e2e: passed"
