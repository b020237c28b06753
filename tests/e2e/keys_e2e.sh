#!/usr/bin/env bash
# End-to-end run of the author mode's key editor on a virtual X display: a demo
# whose picture a fader darkens by a keys function, started with --edit at pattern
# 2 and paused on its row 0; K, 0.75 and Enter set a key there. The keys file must
# then hold it below its comment, standard error must say so, and the window
# (overlay hidden) must show zebrender's frame of that time for the new keys;
# Delete takes the key back out.
# Every wait polls for what it waits for, with a deadline.
# Usage: keys_e2e.sh PATH/TO/zebplayer PATH/TO/zebrender. Exit 77 (skipped) when a
# tool is missing.
set -euo pipefail

player=$(realpath "$1")
render=$(realpath "$2")
e2e_name=keys_e2e
source "$(dirname "$0")/x11_session.sh"
require_tools Xvfb openbox xdotool ffmpeg

# --- the demo: a picture, darkened by the keys of level.keys (x 255 levels)
demo="$work/demo"
mkdir "$demo"
cat >"$demo/Engine.ini" <<'INI'
[OPTIONS]
StartImage = start.jpg
[ZEB_SCRIPT]
FileName = script.txt
[ZEB_ZIK]
Type = 0
BPM = 120
INI
cat >"$demo/script.txt" <<'SCRIPT'
[ZEB_FX_Generator]
ZEB_BoxCopier copy
ZEB_BoxFader dim sub
[/ZEB_FX_Generator]
[ZEB_Fonction]
ZEB_FnctSin on 0 0 0 1
ZEB_FnctKeys level "level.keys"
[/ZEB_Fonction]
[ZEB_Surface]
ZEB_Picture picture "picture.jpg"
[/ZEB_Surface]
[CABLAGE]
copy OUT picture on on
dim OUT level on on
[/CABLAGE]
SCRIPT
keys_before=$'# how dark the picture is\n0:0 0'
keys_after=$'# how dark the picture is\n0:0 0\n2:0 0.75'
printf '%s\n' "$keys_before" >"$demo/level.keys"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=512x256:rate=1 -frames:v 1 "$demo/start.jpg"
ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=512x256:rate=1 -frames:v 1 -q:v 2 "$demo/picture.jpg"

# zebrender's frames at tick 400 (8 s, row 0 of pattern 2 at 120 BPM), without the
# key and with it.
to_raw() { ffmpeg -loglevel error -y -i "$1" -f rawvideo -pix_fmt rgb24 "$2"; }
cp -r "$demo" "$work/keyed"
printf '%s\n' "$keys_after" >"$work/keyed/level.keys"
"$render" --demo "$demo" --pick 400 --out "$work/before/" >/dev/null 2>&1 || fail "zebrender (before)"
"$render" --demo "$work/keyed" --pick 400 --out "$work/after/" >/dev/null 2>&1 || fail "zebrender (after)"
to_raw "$work/before/000400.png" "$work/before.rgb"
to_raw "$work/after/000400.png" "$work/after.rgb"
cmp -s "$work/before.rgb" "$work/after.rgb" && fail "the key changes nothing in zebrender's frame"

start_x_session 800x600
(cd "$work" && exec "$player" --demo demo --edit --window --no-intro --pattern 2 >"$work/run.out" 2>"$work/run.err") &
player_pid=$!
pids+=($player_pid)
wait_until 30 player_window_is "" || fail "no player window appeared"
shows() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -window_id "$window" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/shown.rgb" 2>/dev/null && cmp -s "$work/shown.rgb" "$1"
}
keys_file_is() { [ "$(cat "$demo/level.keys")" = "$1" ]; }

# Paused, then by the transport's keys to pattern 3 and back to row 0 of pattern 2.
key p Next Prior Tab
wait_until 20 shows "$work/before.rgb" || fail "paused at 2:0, the window does not show zebrender's frame 400"
key Tab k 0 period 7 5 Return
wait_until 20 keys_file_is "$keys_after" || fail "the keys file does not hold the key: $(cat "$demo/level.keys")"
wait_until 20 grep -qx 'zebplayer: level.keys: 2:0 0.75 step' "$work/run.err" || fail "standard error does not say so"
key Tab
wait_until 20 shows "$work/after.rgb" || fail "after the key the window does not show zebrender's frame for it"
grep -q 'reloaded' "$work/run.err" && fail "the editor's write reloaded the script"

key Tab Delete
wait_until 20 keys_file_is "$keys_before" || fail "Delete did not take the key out: $(cat "$demo/level.keys")"
wait_until 20 grep -qx 'zebplayer: level.keys: 2:0 removed' "$work/run.err" || fail "no line for the removal"
key Tab
wait_until 20 shows "$work/before.rgb" || fail "after Delete the window does not show the frame without the key"
[ -z "$(find "$demo" -name '.*' -newer "$demo/script.txt")" ] || fail "a part file was left in the demo folder"

# Escape drops a typed value (Enter then sets nothing), the next one closes the
# editor, and the author mode ends only at the two after it.
key 5 Escape Return Escape Escape Escape
wait_until 30 ended || fail "Escape did not end the run"
keys_file_is "$keys_before" || fail "the dropped value was set: $(cat "$demo/level.keys")"
[ "$(grep -c 'level.keys: ' "$work/run.err")" -eq 2 ] || fail "a key changed after Escape: $(cat "$work/run.err")"
status=0
wait "$player_pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/run.out" ] || fail "messages on standard output: $(cat "$work/run.out")"
echo "keys_e2e: passed"
