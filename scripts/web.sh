#!/usr/bin/env bash
# The demo for web browsers: installs what the web build needs (Debian's
# emscripten and chromium, playwright-core from npm for the page test), builds the
# WebAssembly player into build-web/ and packs a demo beside it.
#
#   scripts/web.sh                 set up, build, pack the example demo (build/demo)
#   scripts/web.sh --demo DIR      pack the demo in DIR instead
#   scripts/web.sh --serve [PORT]  serve build-web/ as packed last, on 127.0.0.1
#                                  (default port 8080); with --demo, pack it first
#   scripts/web.sh --no-install    skip the package set-up
#   scripts/web.sh --native PRESET the native build that packs the demo and that the
#                                  tests compare with (default: default, in build/;
#                                  another preset builds in build-PRESET/)
#
# build-web/ then holds index.html, player.js, zebplayer.js, zebplayer.wasm and
# demo/ (the files a web site needs, docs/web.md), and zebrender.js for node.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=""
serve=""
port=8080
install=1
native=default
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) [ $# -ge 2 ] || { echo "web.sh: --demo needs a folder" >&2; exit 2; }; demo="$2"; shift 2 ;;
    --serve) serve=1; shift; if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then port="$1"; shift; fi ;;
    --no-install) install=""; shift ;;
    --native) [ $# -ge 2 ] || { echo "web.sh: --native needs a preset" >&2; exit 2; }; native="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown argument $1 (--help lists them)" >&2; exit 2 ;;
  esac
done
if [ -n "$demo" ] && [ ! -f "$demo/Engine.ini" ]; then
  echo "web.sh: $demo holds no Engine.ini" >&2
  exit 2
fi

serve() {
  echo "web.sh: serving build-web/ at http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
}

# --serve alone serves what was built and packed last: packing again would put
# the example demo over another one packed with --demo.
if [ -n "$serve" ] && [ -z "$demo" ]; then
  if [ ! -f build-web/index.html ] || [ ! -f build-web/demo/files.txt ]; then
    echo "web.sh: nothing is packed in build-web/ yet: run scripts/web.sh first" >&2
    exit 1
  fi
  serve
fi

if [ -n "$install" ]; then
  scripts/setup.sh # the native build: it packs the demo and makes the example
  missing=()
  for package in emscripten chromium; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    run_as_root=()
    [ "$(id -u)" -eq 0 ] || run_as_root=(sudo)
    echo "web.sh: installing ${missing[*]}"
    "${run_as_root[@]}" apt-get update
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  if [ ! -d build-web/test/node_modules/playwright-core ]; then
    mkdir -p build-web/test
    (cd build-web/test && npm install --no-audit --no-fund --loglevel=error playwright-core@1.64.1)
  fi
fi

# Native: the packing tool, the example demo and zebrender (which the tests compare with).
native_dir=build
[ "$native" = default ] || native_dir="build-$native"
cmake --preset "$native" >/dev/null
cmake --build --preset "$native" -j8 --target zebwebpack zebdemo zebrender

# The WebAssembly programs (the preset points Debian's emscripten at the node
# modules its tools need).
cmake --preset web >/dev/null
cmake --build --preset web -j8

"$native_dir/bin/zebwebpack" "${demo:-$native_dir/demo}" build-web/demo

echo "web.sh: build-web/ is ready; scripts/web.sh --serve serves it"
if [ -n "$serve" ]; then serve; fi
