#!/usr/bin/env bash
# End-to-end run of zebplayer on a virtual X display with a window manager: a tiny
# demo folder (start JPEG, one clear-box script, a noise soundtrack), the fade, F
# to the window, Escape to end; SDL's disk audio driver records what was played,
# which must be the decoded soundtrack in order, nothing lost or repeated. Then a
# SIGTERM during the fade must end the run through the exit handler (status 0).
# Usage: player_e2e.sh PATH/TO/zebplayer. Exit 77 (skipped) when a tool is missing.
set -euo pipefail

player=$(realpath "$1")
for tool in Xvfb openbox xdotool lame ffmpeg python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "player_e2e: $tool is missing; skipped (scripts/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zebplayer-e2e.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
fail() {
  echo "player_e2e: FAIL: $*"
  for f in "$work"/run*.out "$work"/run*.err; do
    [ -f "$f" ] && { echo "--- $f"; head -c 2000 "$f"; }
  done
  exit 1
}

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
cat >"$demo/script.txt" <<'EOF'
[ZEB_FX_Generator]
ZEB_BoxClearSurface clear
[/ZEB_FX_Generator]
[ZEB_Fonction]
ZEB_FnctSin on 0 0 0 1
[/ZEB_Fonction]
[ZEB_Surface]
[/ZEB_Surface]
[CABLAGE]
clear OUT on on
[/CABLAGE]
EOF
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=512x256:rate=1 -frames:v 1 "$demo/start.jpg"
# Pink noise never repeats, so a lost or doubled buffer cannot go unseen.
ffmpeg -loglevel error -y -f lavfi -i "anoisesrc=d=6:c=pink:r=44100:a=0.3:seed=7" -ac 2 "$work/track.wav"
lame --quiet --add-id3v2 --tt "e2e" --ta "Zebrane" "$work/track.wav" "$demo/sound track.mp3"
# The reference decode; it may differ from libmpg123's by a rounding step.
ffmpeg -loglevel error -y -i "$demo/sound track.mp3" -f s16le -ac 2 -ar 44100 "$work/reference.raw"

# --- a virtual display and a window manager
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

export SDL_AUDIODRIVER=disk
find_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "Zebrane - Orvalis" 2>/dev/null | tail -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

# --- run 1: fade, F, Escape
export SDL_DISKAUDIOFILE="$work/played.raw"
(cd "$demo" && exec "$player" >"$work/run1.out" 2>"$work/run1.err") &
player_pid=$!
pids+=($player_pid)
window=$(find_window)
[ -n "$window" ] || fail "no player window appeared"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "800x600" ] || fail "full screen window is $geometry, not the whole 800x600 screen"

# The fade lasts about 9.2 s; the soundtrack then plays.
sleep 11.5
kill -0 "$player_pid" 2>/dev/null || fail "the player ended during the fade"
xdotool key f
sleep 1
window=$(find_window)
[ -n "$window" ] || fail "no desktop window after F"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "512x256" ] || fail "desktop window is $geometry, not 512x256"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key Escape
status=0
for _ in $(seq 100); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ ! -s "$work/run1.out" ] || fail "unexpected messages on standard output: $(cat "$work/run1.out")"
if grep -qv -e "disk i/o audio driver" -e "Writing to file" "$work/run1.err"; then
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

# --- run 2: SIGTERM during the fade ends the run normally
export SDL_DISKAUDIOFILE="$work/played2.raw"
(cd "$demo" && exec "$player" >"$work/run2.out" 2>"$work/run2.err") &
player_pid=$!
pids+=($player_pid)
[ -n "$(find_window)" ] || fail "no player window appeared (second run)"
sleep 1
kill -TERM "$player_pid"
status=0
for _ in $(seq 100); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"

# --- arguments
"$player" --version | grep -q '^zebplayer ' || fail "--version"
"$player" --help | grep -q 'usage' || fail "--help"
status=0
"$player" --frobnicate 2>"$work/usage.err" >/dev/null || status=$?
[ "$status" -eq 2 ] || fail "a bad argument exits with $status, not 2"
grep -q '^usage: zebplayer' "$work/usage.err" || fail "no usage line on standard error"

echo "player_e2e: passed"
