#!/usr/bin/env bash
# The web build's speed against native: the whole example demo rendered (nothing
# written) by build-web/zebrender.js under node and by native zebrender on one
# thread, at its own vector level and pinned to SSE2, each on one core of its own,
# in turns (node, native, SSE2, node...), so that the three see the same machine.
# Prints each one's best time of the runs and the ratios. With --lines, instead:
# one --profile run of each, at once, and every wiring line's mean ms a drawn frame
# under node and natively, the lines that lose most seconds over the demo first.
#   tests/web/speed.sh [--runs N] [--lines] [--cores A,B,C] [--web BUILD_WEB] [--native BUILD]
# (defaults: 3 runs, cores 0,1,2, build-web/ and build/ of this checkout)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
runs=3
lines=""
cores=0,1,2
web="$source_dir/build-web"
native="$source_dir/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --lines) lines=1; shift ;;
    --cores) cores="$2"; shift 2 ;;
    --web) web="$(cd "$2" && pwd)"; shift 2 ;;
    --native) native="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "speed.sh: unknown argument $1 (--help lists them)" >&2; exit 2 ;;
  esac
done
IFS=, read -r web_core native_core sse2_core <<<"$cores"
[ -f "$web/zebrender.js" ] && [ -f "$web/demo/files.txt" ] || { echo "speed.sh: build and pack $web first (scripts/web.sh)" >&2; exit 1; }
[ -x "$native/bin/zebrender" ] || { echo "speed.sh: no $native/bin/zebrender" >&2; exit 1; }

if [ -n "$lines" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  taskset -c "$web_core" node "$web/zebrender.js" --demo "$web/demo" --profile >"$work/web" &
  ZEB_THREADS=1 taskset -c "$native_core" "$native/bin/zebrender" --demo "$native/demo" --quiet --threads 1 \
    --profile >"$work/native" &
  ZEB_THREADS=1 ZEB_VECTOR_LEVEL=sse2 taskset -c "$sse2_core" "$native/bin/zebrender" --demo "$native/demo" --quiet \
    --threads 1 --profile >"$work/sse2" &
  wait
  # Rows "line box drawn mean-ms worst-ms share" of each table, by line and box.
  awk 'FNR == 1 { table++ }
       $NF ~ /%$/ && $3 ~ /^[0-9]+$/ { key = $1 " " $2; drawn[key] = $3; mean[table, key] = $4 }
       END {
         for (key in drawn) {
           lost = drawn[key] * (mean[1, key] - mean[2, key]) / 1000
           printf "%8.3f  %-28s %7d  %8.3f  %8.3f  %8.3f\n", lost, key, drawn[key], mean[1, key], mean[2, key], mean[3, key]
         }
       }' "$work/web" "$work/native" "$work/sse2" | sort -rn |
    { printf '%8s  %-28s %7s  %8s  %8s  %8s\n' lost-s "line box" drawn node-ms native-ms sse2-ms; cat; }
  grep -h '^profile:' "$work/web" "$work/native" "$work/sse2" | paste -d '\n' <(printf 'node:\nnative:\nsse2:\n') -
  exit 0
fi

# Seconds of one run of a command.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

best_web="" best_native="" best_sse2=""
for ((run = 1; run <= runs; ++run)); do
  t_web=$(seconds taskset -c "$web_core" node "$web/zebrender.js" --demo "$web/demo")
  t_native=$(ZEB_THREADS=1 seconds taskset -c "$native_core" "$native/bin/zebrender" --demo "$native/demo" --quiet --threads 1)
  t_sse2=$(ZEB_THREADS=1 ZEB_VECTOR_LEVEL=sse2 seconds taskset -c "$sse2_core" "$native/bin/zebrender" --demo "$native/demo" --quiet --threads 1)
  printf 'run %d: node %.2f s, native %.2f s, native sse2 %.2f s\n' "$run" "$t_web" "$t_native" "$t_sse2"
  best_web=$(min "$best_web" "$t_web")
  best_native=$(min "$best_native" "$t_native")
  best_sse2=$(min "$best_sse2" "$t_sse2")
done
printf 'best of %d: node %.2f s, native one thread %.2f s (%.2fx), native sse2 %.2f s (%.2fx)\n' "$runs" \
  "$best_web" "$best_native" "$(echo "$best_web / $best_native" | bc -l)" "$best_sse2" "$(echo "$best_web / $best_sse2" | bc -l)"
