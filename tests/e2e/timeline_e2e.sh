#!/usr/bin/env bash
# End-to-end run of the author mode's timeline on a virtual X display: a 30-second
# demo at 120 BPM whose picture is the same at any time outside 4 to 12 s, started
# with --edit --window --no-intro --from 20. The window's title names the demo
# folder; T shows the timeline in the bottom quarter only (the rest is zebrender's
# frame); a click at the middle of the timeline seeks to about 15 s and says so on
# standard error; F12 saves the frame without the timeline; paused, M on the blur
# line shows zebrender's frame without it at once; one Escape asks for a second,
# which ends the run; at the end the blur box's trace line comes once, with its
# count.
# Every wait polls for what it waits for, with a deadline.
# Usage: timeline_e2e.sh PATH/TO/zebplayer PATH/TO/zebrender. Exit 77 (skipped)
# when a tool is missing.
set -euo pipefail

player=$(realpath "$1")
render=$(realpath "$2")
e2e_name=timeline_e2e
source "$(dirname "$0")/x11_session.sh"
require_tools Xvfb openbox xdotool ffmpeg python3

demo="$work/demo"
mkdir "$demo"
cat >"$demo/Engine.ini" <<'INI'
[OPTIONS]
Duration = 30
[ZEB_SCRIPT]
FileName = script.txt
[ZEB_ZIK]
Type = 0
BPM = 120
INI
cat >"$demo/script.txt" <<'SCRIPT'
[ZEB_FX_Generator]
ZEB_BoxCopier copy
ZEB_BoxBlur blur
ZEB_BoxInverseVideo invert
[/ZEB_FX_Generator]
[ZEB_Fonction]
ZEB_FnctSin on 0 0 0 1
ZEB_FnctIntervale early 1 2
[/ZEB_Fonction]
[ZEB_Surface]
ZEB_Picture picture "picture.jpg"
[/ZEB_Surface]
[CABLAGE]
copy OUT picture on on
blur OUT OUT on on
invert OUT on early
[/CABLAGE]
SCRIPT
ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=512x256:rate=1 -frames:v 1 -q:v 2 "$demo/picture.jpg"

# zebrender's frame at 20 s, which any time from 12 s on shows.
"$render" --demo "$demo" --pick 1000 --frames 1 --out "$work/frame/" --quiet >/dev/null 2>&1 || fail "zebrender"
to_raw() { ffmpeg -loglevel error -y -i "$1" -f rawvideo -pix_fmt rgb24 "$2"; }
to_raw "$work/frame/001000.png" "$work/frame.rgb"

start_x_session 800x600
(cd "$work" && exec "$player" --demo demo --edit --window --no-intro --from 20 >"$work/run.out" 2>"$work/run.err") &
player_pid=$!
pids+=($player_pid)
# The title names the demo folder.
find_window() { window=$(xdotool search --onlyvisible --name "^demo - Zebrane" 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_until 30 find_window || fail "no window titled after the demo folder appeared"
grab() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -window_id "$window" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/shown.rgb" 2>/dev/null
}
# The window (512 x 256) against the frame: "same" rows 0 to 255, or "timeline":
# rows 0 to 191 the frame's, and the bottom quarter drawn over.
shows() {
  grab || return 1
  python3 - "$work/shown.rgb" "$work/frame.rgb" "$1" <<'PY'
import sys
shown, frame, what = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
row = 512 * 3
if len(shown) != len(frame):
    sys.exit(1)
top = shown[:192 * row] == frame[:192 * row]
bottom = shown[192 * row:] == frame[192 * row:]
sys.exit(0 if top and (bottom if what == "same" else not bottom) else 1)
PY
}
key Tab
wait_until 20 shows same || fail "without the overlay the window does not show zebrender's frame"
key t
wait_until 20 shows timeline || fail "T does not draw the timeline in the bottom quarter alone"

# A click at the middle of the timeline: half of the 30 s.
xdotool mousemove --window "$window" 256 224 click 1
logged() { grep -Eq '^zebplayer: at 1[45]\.[0-9][0-9] s, pattern 3 row [0-9]+$' "$work/run.err"; }
wait_until 20 logged || fail "the click did not log a move to about 15 s"

key F12
saved() { grep -Eq '^zebplayer: saved shot-[0-9]{6}\.png$' "$work/run.err"; }
wait_until 20 saved || fail "F12 did not say it saved the frame"
shot=$(sed -n 's/^zebplayer: saved //p' "$work/run.err" | head -n1)
[ -f "$demo/$shot" ] || fail "the frame shot $shot is not in the demo folder"
to_raw "$demo/$shot" "$work/shot.rgb"
cmp -s "$work/shot.rgb" "$work/frame.rgb" || fail "the frame shot is not the frame alone"

# Paused, the blur line (script line 15, the second lane) muted: the picture
# above the lanes and the line's list is zebrender's frame without that line at
# once, and again the frame with it once unmuted.
"$render" --demo "$demo" --pick 1000 --frames 1 --mute 15 --out "$work/muted/" --quiet >/dev/null 2>&1 ||
  fail "zebrender --mute"
to_raw "$work/muted/001000.png" "$work/muted.rgb"
top_is() {
  grab || return 1
  python3 - "$work/shown.rgb" "$1" <<'PY'
import sys
shown, frame = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
rows = 150 * 512 * 3
sys.exit(0 if len(shown) == len(frame) and shown[:rows] == frame[:rows] else 1)
PY
}
key p
key bracketleft bracketleft bracketright
key m
wait_until 20 top_is "$work/muted.rgb" || fail "M on a paused frame does not show the frame without the line"
key m
wait_until 20 top_is "$work/frame.rgb" || fail "M again does not show the frame with the line"

# One Escape asks for a second one on the last line, in red; the second ends the run.
says_escape_again() {
  grab || return 1
  python3 - "$work/shown.rgb" <<'PY'
import sys
sys.exit(0 if bytes([0xFF, 0x70, 0x60]) in open(sys.argv[1], 'rb').read() else 1)
PY
}
key Escape
wait_until 20 says_escape_again || fail "one Escape does not say that a second one quits"
ended && fail "one Escape ended the author mode"
key Escape
wait_until 30 ended || fail "a second Escape did not end the run"
status=0
wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
# The blur ran every frame: its line once, with the count, and nothing else.
[ "$(wc -l <"$work/run.out")" -eq 1 ] || fail "standard output is not one line: $(head -c 300 "$work/run.out")"
grep -Eq '^\*\* ZEB_BoxBlur::Trace \([1-9][0-9]* times\)$' "$work/run.out" || fail "no counted trace line"
echo "$e2e_name: passed"
