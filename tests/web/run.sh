#!/usr/bin/env bash
# The web build's tests: the golden frames through build-web/zebrender.js under
# node (golden.js), every frame of the demo against native zebrender's (frames.js)
# and the page in headless Chromium (page.js), all on the example demo (build/demo)
# packed afresh. Build first with scripts/web.sh.
#   tests/web/run.sh [NATIVE_BUILD_DIR]      (default build/)
# Exit status 77 (skipped) when emscripten, chromium or the builds are missing.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
native="$(cd "${1:-$source_dir/build}" 2>/dev/null && pwd || true)"
web="$source_dir/build-web"

skip() { echo "web tests skipped: $*"; exit 77; }
command -v emcc >/dev/null || skip "no emscripten (scripts/web.sh installs it)"
command -v node >/dev/null || skip "no node"
command -v "${CHROMIUM:-chromium}" >/dev/null || skip "no chromium (scripts/web.sh installs it)"
[ -f "$web/zebrender.js" ] && [ -f "$web/zebplayer.wasm" ] || skip "build-web/ is not built (run scripts/web.sh)"
[ -d "$web/test/node_modules/playwright-core" ] || skip "no playwright-core in build-web/test (run scripts/web.sh)"
[ -n "$native" ] && [ -x "$native/bin/zebwebpack" ] && [ -f "$native/demo/Engine.ini" ] ||
  skip "the native build (zebwebpack, the example demo) is missing in ${1:-build/}"

"$native/bin/zebwebpack" "$native/demo" "$web/test/example" >/dev/null
# The same demo as a folder alone, with no pack beside it: the page's other way in.
rm -rf "$web/test/example-folder"
cp -r "$web/test/example" "$web/test/example-folder"
# Folders of it with one change each, for the start-up's tests: four seconds long;
# Duration the soundtrack's, a soundtrack cut to its first few seconds; a Duration
# that is no length; a script with an unknown keyword.
variant() {
  rm -rf "$web/test/$1"
  cp -r "$web/test/example-folder" "$web/test/$1"
  [ -z "$2" ] || sed -i "s/^\[OPTIONS\]\r\?\$/[OPTIONS]\n$2/" "$web/test/$1/Engine.ini"
}
variant four "Duration = 4"
variant music "Duration = music"
head -c 60000 "$web/test/example-folder/Soundtrack.mp3" >"$web/test/music/Soundtrack.mp3"
variant soon "Duration = soon"
variant broken ""
# A keys function that darkens the whole picture, for the sync editor's test.
variant sync ""
sed -i 's|^\[/ZEB_FX_Generator\]|ZEB_BoxFader syncdim sub\n&|; s|^\[/ZEB_Fonction\]|ZEB_FnctKeys level "level.keys"\n&|;
        s|^\[/CABLAGE\]|syncdim OUT level level level\n&|' "$web/test/sync/Demo.txt"
: >"$web/test/sync/level.keys"
echo "0 level.keys" >>"$web/test/sync/files.txt"
printf '[ZEB_FX_Generator]\nZEB_BoxNoSuch nope\n[/ZEB_FX_Generator]\n' >"$web/test/broken/Demo.txt"
status=0
# The module reads pictures only as zebwebpack leaves them: an unpacked JPEG is
# refused as the player refuses a broken one.
refusal="$(node "$web/zebrender.js" --demo "$native/demo" --frames 0 2>&1 || true)"
if grep -q "^JPEG Fatal Error" <<<"$refusal" && grep -q "^Error:Impossible de charger le fichier " <<<"$refusal"; then
  echo "ok   an unpacked demo is refused: $(grep '^Error:' <<<"$refusal")"
else
  echo "FAIL an unpacked demo is not refused as a broken JPEG:"
  echo "$refusal" | head -5
  status=1
fi
node "$source_dir/tests/web/golden.js" "$web" "$native" "$web/test/example" || status=1
node "$source_dir/tests/web/startup.js" "$web" "$native" "$web/test/four" || status=1
node "$source_dir/tests/web/frames.js" "$web" "$native" "$web/test/example" || status=1
node "$source_dir/tests/web/page.js" "$web" test/example test/example-folder || status=1
exit $status
