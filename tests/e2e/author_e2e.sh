#!/usr/bin/env bash
# End-to-end run of zebplayer's author mode on a virtual X display: a demo whose
# picture brightens with time, started with --edit --window --no-intro --from 3,
# paused, moved to the start and two seconds on, its script changed while paused
# (the window must show zebrender's frame of that time for the new script, the
# overlay hidden), broken (the old script stays) and fixed, then resumed. SDL's
# disk audio driver records the sound: it must play the soundtrack from 3 s, fall
# silent while paused and play on from 2 s.
# Every wait polls for what it waits for, with a deadline.
# Usage: author_e2e.sh PATH/TO/zebplayer PATH/TO/zebrender. Exit 77 (skipped) when
# a tool is missing.
set -euo pipefail

player=$(realpath "$1")
render=$(realpath "$2")
e2e_name=author_e2e
source "$(dirname "$0")/x11_session.sh"
require_tools Xvfb openbox xdotool lame ffmpeg python3

# --- the demo: a picture copied to the screen, then scaled by (time x 0.1)
demo="$work/demo"
mkdir "$demo"
cat >"$demo/Engine.ini" <<'INI'
[OPTIONS]
StartImage = start.jpg
Duration = 8
[ZEB_SCRIPT]
FileName = script.txt
[ZEB_ZIK]
Type = 1
FileName = track.mp3
BPM = 120
INI
# $1: the fader's mode (mul darkens the picture early on, sub darkens it late).
write_script() {
  cat >"$1/script.txt.new" <<SCRIPT
[ZEB_FX_Generator]
ZEB_BoxCopier copy
ZEB_BoxFader fade $2
[/ZEB_FX_Generator]
[ZEB_Fonction]
ZEB_FnctSin on 0 0 0 1
ZEB_FnctTime ramp 0.1 0 0
[/ZEB_Fonction]
[ZEB_Surface]
ZEB_Picture picture "picture.jpg"
[/ZEB_Surface]
[CABLAGE]
copy OUT picture on on
fade OUT ramp on on
[/CABLAGE]
SCRIPT
  # A whole file at once, as editors save.
  mv "$1/script.txt.new" "$1/script.txt"
}
write_script "$demo" mul
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=512x256:rate=1 -frames:v 1 "$demo/start.jpg"
ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=512x256:rate=1 -frames:v 1 -q:v 2 "$demo/picture.jpg"
ffmpeg -loglevel error -y -f lavfi -i "anoisesrc=d=8:c=pink:r=44100:a=0.3:seed=11" -ac 2 "$work/track.wav"
lame --quiet "$work/track.wav" "$demo/track.mp3"
ffmpeg -loglevel error -y -i "$demo/track.mp3" -f s16le -ac 2 -ar 44100 "$work/reference.raw"

# zebrender's frames at tick 100 (2 s), for both scripts.
cp -r "$demo" "$work/demo-sub"
write_script "$work/demo-sub" sub
"$render" --demo "$demo" --pick 100 --frames 1 --out "$work/mul/" >/dev/null 2>&1 || fail "zebrender (mul)"
"$render" --demo "$work/demo-sub" --pick 100 --frames 1 --out "$work/sub/" >/dev/null 2>&1 || fail "zebrender (sub)"
to_raw() { ffmpeg -loglevel error -y -i "$1" -f rawvideo -pix_fmt rgb24 "$2"; }
to_raw "$work/mul/000100.png" "$work/mul.rgb"
to_raw "$work/sub/000100.png" "$work/sub.rgb"
cmp -s "$work/mul.rgb" "$work/sub.rgb" && fail "the two scripts draw the same frame"

# --- a virtual display and a window manager
start_x_session 800x600

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw"
# Three drawing threads, which split no loop evenly: the frames shown must still be
# zebrender's.
(cd "$work" && exec "$player" --demo demo --edit --window --no-intro --from 3 --threads 3 >"$work/run.out" 2>"$work/run.err") &
player_pid=$!
pids+=($player_pid)
window=""
find_window() { window=$(xdotool search --onlyvisible --name "Zebrane - Orvalis" 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_until 30 find_window || fail "no player window appeared"
played_bytes() { stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0; }
has_played() { [ "$(played_bytes)" -ge "$1" ]; }
# Half a second of sound from 3 s on.
wait_until 30 has_played $((44100 * 4 / 2)) || fail "the soundtrack did not start"
key p Home Right Right Tab
# The window's picture, as rgb24.
shows() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -window_id "$window" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/shown.rgb" 2>/dev/null && cmp -s "$work/shown.rgb" "$1"
}
wait_until 60 shows "$work/mul.rgb" || fail "paused at 2 s, the window does not show zebrender's frame 100"
# A change while paused: the frame of the same time, drawn by the new script.
write_script "$demo" sub
wait_until 60 shows "$work/sub.rgb" || fail "after the change the window does not show the new script's frame 100"
grep -q '^zebplayer: reloaded script.txt in [0-9]* ms' "$work/run.err" || fail "no reload line"
# A broken change (an unknown box ends a plain run) keeps the old script; a fixed
# one after it is loaded.
sed 's/ZEB_BoxFader fade/ZEB_BoxNoSuchBox fade/' "$demo/script.txt" >"$demo/broken.txt"
mv "$demo/broken.txt" "$demo/script.txt"
wait_until 60 grep -q '^zebplayer: the change is not loaded' "$work/run.err" || fail "the broken change was not reported"
grep -q 'Type de FXBOX inconnu!! : ZEB_BoxNoSuchBox' "$work/run.err" || fail "the report does not name the unknown box"
kill -0 "$player_pid" 2>/dev/null || fail "the broken change ended the player"
shows "$work/sub.rgb" || fail "after the broken change the window does not show the old script's frame"
write_script "$demo" mul
wait_until 60 shows "$work/mul.rgb" || fail "the fixed change was not loaded"
# Silent while paused; then two seconds from 2 s on.
paused_at=$(played_bytes)
key p
wait_until 30 has_played $((paused_at + 2 * 44100 * 4)) || fail "the sound did not resume"
# The author mode ends at a second Escape.
key Escape Escape
wait_until 30 eval '! kill -0 $player_pid 2>/dev/null' || fail "Escape did not end the run"
status=0
wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/run.out" ] || fail "messages on standard output: $(cat "$work/run.out")"

python3 - "$work/played.raw" "$work/reference.raw" <<'PY' || fail "the recorded sound does not show the seek"
import array, sys
played = array.array('h', open(sys.argv[1], 'rb').read())
reference = array.array('h', open(sys.argv[2], 'rb').read())
frames = len(played) // 2
def frame(buffer, i):
    return buffer[2 * i], buffer[2 * i + 1]
def silent(i):
    return played[2 * i] == 0 and played[2 * i + 1] == 0
# The sounding runs of the recording (a run of 2048 silent frames ends one).
runs, i = [], 0
while i < frames:
    while i < frames and silent(i):
        i += 1
    start = i
    quiet = 0
    while i < frames and quiet < 2048:
        quiet = quiet + 1 if silent(i) else 0
        i += 1
    if i - quiet > start:
        runs.append((start, i - quiet))
if len(runs) != 2:
    sys.exit(f"{len(runs)} runs of sound, not 2 (one before the pause, one after): {runs}")
tolerance = 2
def where(run, expected):
    start, end = run
    count = min(4096, end - start)
    for offset in range(max(0, expected - 2048), expected + 2048):
        if all(abs(played[2 * start + k] - reference[2 * offset + k]) <= tolerance for k in range(2 * count)):
            return offset
    return None
for run, expected, what in ((runs[0], 3 * 44100, "from --from 3"), (runs[1], 2 * 44100, "after the pause at 2 s")):
    offset = where(run, expected)
    if offset is None:
        sys.exit(f"the sound {what} is not the soundtrack near frame {expected}")
    # The two decoders may place the first frame apart by the encoder's delay, the same for both runs.
    print(f"author_e2e: sound {what} starts at soundtrack frame {offset} (asked {expected})")
    if what.startswith("from"):
        delay = offset - expected
    elif offset - expected != delay:
        sys.exit(f"the seek lands {offset - expected - delay} frames off")
PY
echo "author_e2e: passed"
