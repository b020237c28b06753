#!/usr/bin/env bash
# End-to-end run of zebplayer on a virtual X display with a window manager: a tiny
# demo folder (start JPEG, one clear-box script, a noise soundtrack), the fade, F
# to the window, a flood of pointer motion, Escape to end; SDL's disk audio driver
# records what was played, which must be the decoded soundtrack in order, nothing
# lost or repeated. Then a SIGTERM during the fade must end the run through the
# exit handler (status 0), and the X server going away must end the player.
# Every wait polls for what it waits for, with a generous deadline, so that a slow
# or busy machine only makes the test slower.
# Usage: player_e2e.sh PATH/TO/zebplayer. Exit 77 (skipped) when a tool is missing.
set -euo pipefail

player=$(realpath "$1")

e2e_name=player_e2e
source "$(dirname "$0")/x11_session.sh"
require_tools Xvfb openbox xdotool lame ffmpeg python3

# --- the demo folder
demo="$work/demo"
mkdir "$demo"
cat >"$demo/Engine.ini" <<'EOF'
[OPTIONS]
StartImage = start.jpg
[ZEB_SCRIPT]
FileName = script.txt
[ZEB_ZIK]
Type = 1
FileName = "sound track.mp3"
BPM = 120
EOF
write_black_script "$demo/script.txt"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=512x256:rate=1 -frames:v 1 "$demo/start.jpg"
# Pink noise never repeats, so a lost or doubled buffer cannot go unseen.
ffmpeg -loglevel error -y -f lavfi -i "anoisesrc=d=6:c=pink:r=44100:a=0.3:seed=7" -ac 2 "$work/track.wav"
lame --quiet --add-id3v2 --tt "e2e" --ta "Zebrane" "$work/track.wav" "$demo/sound track.mp3"
# The reference decode; it may differ from libmpg123's by a rounding step.
ffmpeg -loglevel error -y -i "$demo/sound track.mp3" -f s16le -ac 2 -ar 44100 "$work/reference.raw"

# --- a virtual display and a window manager
start_x_session 800x600

export SDL_AUDIODRIVER=disk
# Bytes the disk audio driver has written; it opens when the soundtrack starts.
played_bytes() { stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0; }
has_played() { [ "$(played_bytes)" -ge "$1" ]; }
# Waits for the player to end and checks its exit status.
expect_exit() {
  wait_until 30 ended || fail "the player still runs 30 s after $1"
  local status=0
  wait "$player_pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
}

# --- run 1: fade, F, pointer motion, Escape
export SDL_DISKAUDIOFILE="$work/played.raw"
(cd "$demo" && exec "$player" >"$work/run1.out" 2>"$work/run1.err") &
player_pid=$!
pids+=($player_pid)
wait_until 30 player_window_is "" || fail "no player window appeared"
wait_until 30 player_window_is 800x600 || fail "the full screen window does not cover the 800x600 screen"

# The fade lasts about 9.2 s; the soundtrack starts after it. Two seconds of it
# (at 44100 Hz, 4 bytes a frame) are heard before the switch.
wait_until 90 has_played $((2 * 44100 * 4)) || fail "the soundtrack did not start within 90 s"
ended && fail "the player ended during the fade"
timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key f
wait_until 30 player_window_is 512x256 || fail "no 512x256 desktop window after F"
title=$(xdotool getwindowname "$window")
[ "$title" = " Zebrane - Orvalis" ] || fail "the desktop window is titled \"$title\""
timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# Pointer motion the display never asked for must not queue up in front of the
# Escape: a few thousand moves would hold it back for a minute at 60 frames a second.
moves=()
for i in $(seq 3000); do moves+=(mousemove --window "$window" $((10 + i % 2 * 100)) 20); done
xdotool "${moves[@]}"
xdotool key Escape
wait_until 15 ended || fail "Escape after pointer motion did not end the run within 15 s"
expect_exit Escape
[ ! -s "$work/run1.out" ] || fail "unexpected messages on standard output: $(cat "$work/run1.out")"
# Our own diagnostics; the libraries' notices (SDL, Mesa) may differ between machines.
if grep -E '^(zebplayer|display|audio):' "$work/run1.err"; then
  fail "unexpected messages on standard error"
fi

python3 - "$work/played.raw" "$work/reference.raw" <<'EOF' || fail "played audio does not match the soundtrack"
import array, sys
played = array.array('h', open(sys.argv[1], 'rb').read())
reference = array.array('h', open(sys.argv[2], 'rb').read())
# Silence before the first buffer and after the last one is not soundtrack.
first = 0
while first < len(played) and played[first] == 0:
    first += 1
last = len(played)
while last > first and played[last - 1] == 0:
    last -= 1
first -= first % 2
last += last % 2
sound = played[first:last]
frames = len(sound) // 2
if frames < 44100:
    sys.exit(f"only {frames} frames were played")
tolerance = 2
def matches_at(offset, count):
    return all(abs(sound[i] - reference[offset + i]) <= tolerance for i in range(count))
offset = next((o for o in range(0, 8192, 2) if matches_at(o, 512)), None)
if offset is None:
    sys.exit("the start of the played sound is not in the soundtrack")
if offset + len(sound) > len(reference):
    sys.exit("more was played than the soundtrack holds")
for i in range(len(sound)):
    if abs(sound[i] - reference[offset + i]) > tolerance:
        sys.exit(f"played frame {i // 2} differs from soundtrack frame {(offset + i) // 2}")
print(f"player_e2e: {frames} frames played in order from soundtrack frame {offset // 2}")
EOF

# Runs 2 and 3 look at the start picture, which the player holds and says it shows
# (ZEBPLAYER_HOLD_START_PICTURE), so that a busy machine cannot move them past it.
export ZEBPLAYER_HOLD_START_PICTURE=1
holds_start() { grep -q '^zebplayer: holding the start picture' "$work/run$1.err"; }

# --- run 2: SIGTERM during the fade ends the run normally
export SDL_DISKAUDIOFILE="$work/played2.raw"
(cd "$demo" && exec "$player" >"$work/run2.out" 2>"$work/run2.err") &
player_pid=$!
pids+=($player_pid)
# SDL turns the signal into a quit event once its window is up.
wait_until 30 player_window_is "" || fail "no player window appeared (second run)"
wait_until 60 holds_start 2 || fail "no start picture (second run)"
kill -TERM "$player_pid"
expect_exit SIGTERM

# --- run 3: the X server ending (a closed session) ends the player, status 1,
# instead of leaving it waiting for a server that is gone
export SDL_DISKAUDIOFILE="$work/played3.raw"
(cd "$demo" && exec "$player" >"$work/run3.out" 2>"$work/run3.err") &
player_pid=$!
pids+=($player_pid)
wait_until 30 player_window_is "" || fail "no player window appeared (third run)"
wait_until 60 holds_start 3 || fail "no start picture (third run)"
# A request written to the server after it ended must fail, not raise SIGPIPE:
# the signal would end the player (status 141) before it could say why.
sigign=$(awk '/^SigIgn:/ {print $2}' "/proc/$player_pid/status")
(( (16#$sigign >> 12) & 1 )) || fail "the player does not ignore SIGPIPE on X11 (SigIgn $sigign)"
kill "$xvfb_pid"
wait_until 30 ended || fail "the player still runs 30 s after its X server ended"
status=0
wait "$player_pid" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status after the X server ended"
grep -q '^display: the connection to the X server is lost' "$work/run3.err" || fail "no line about the lost X server"

unset ZEBPLAYER_HOLD_START_PICTURE

# --- no X server to talk to: status 255 (-1 from main), SDL's reason on standard error
status=0
(cd "$demo" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$player" >"$work/run4.out" 2>"$work/run4.err") || status=$?
[ "$status" -eq 255 ] || fail "exit status $status without a screen, not 255"
[ ! -s "$work/run4.out" ] || fail "messages on standard output without a screen"
grep -q '^display: ' "$work/run4.err" || fail "no reason on standard error without a screen"

# --- arguments
"$player" --version | grep -q '^zebplayer ' || fail "--version"
"$player" --help | grep -q 'usage' || fail "--help"
status=0
"$player" --frobnicate 2>"$work/usage.err" >/dev/null || status=$?
[ "$status" -eq 2 ] || fail "a bad argument exits with $status, not 2"
grep -q '^usage: zebplayer' "$work/usage.err" || fail "no usage line on standard error"

echo "player_e2e: passed"
