#!/usr/bin/env bash
# The player's plain run with its soundtrack, from start to the end its Duration
# sets, without an X server (SDL's dummy video driver, its disk audio driver). In
# an address-sanitizer build it ends with a leak check that allows only the one
# leak tests/e2e/lsan.supp names, SDL's own when its audio starts; in other builds
# it checks that the run ends well.
# Usage: player_leaks.sh PATH/TO/zebplayer. Exit 77 (skipped) when a tool is missing.
set -euo pipefail

player=$(realpath "$1")
suppressions=$(realpath "$(dirname "$0")/lsan.supp")

e2e_name=player_leaks
source "$(dirname "$0")/x11_session.sh"
require_tools lame ffmpeg

demo="$work/demo"
mkdir "$demo"
cat >"$demo/Engine.ini" <<'INI'
[OPTIONS]
StartImage = start.jpg
Duration = 1
[ZEB_SCRIPT]
FileName = script.txt
[ZEB_ZIK]
Type = 1
FileName = track.mp3
BPM = 120
INI
write_black_script "$demo/script.txt"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=512x256:rate=1 -frames:v 1 "$demo/start.jpg"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=3" -ac 2 "$work/track.wav"
lame --quiet "$work/track.wav" "$demo/track.mp3"

status=0
(cd "$demo" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" \
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=40" \
  LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=1" \
  timeout 240 "$player" >"$work/run1.out" 2>"$work/run1.err") || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "LeakSanitizer" "$work/run1.err" && fail "a leak beyond SDL's own"
[ -s "$work/played.raw" ] || fail "the soundtrack did not play"
echo "player_leaks: ok$(grep -q 'Suppressions used' "$work/run1.err" && echo ", SDL's audio start the one leak suppressed")"
