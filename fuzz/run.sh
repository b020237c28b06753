#!/bin/bash
# fuzz/run.sh SECONDS [JOBS]: builds the fuzz preset, writes the seed corpora and
# runs every fuzz target for SECONDS seconds, JOBS targets at a time (default 4,
# at most 8). Corpora grow in build-fuzz/corpus/<target>; a crash, a leak, a slow
# input (over 10 s) or one needing more than 1500 MB is kept as
# build-fuzz/findings/<target>/crash-* (or leak-, timeout-, oom-) and makes the
# script fail. Each target's log is build-fuzz/logs/<target>.log.
set -eu
seconds=${1:?usage: fuzz/run.sh SECONDS [JOBS]}
jobs=${2:-4}
[ "$jobs" -le 8 ] || jobs=8
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs" >/dev/null

"$build/bin/zebfuzz_seeds" "$build/seeds"
targets="ini script bmp jpeg object palette height"
mkdir -p "$build/logs"
run_target() {
    target=$1
    mkdir -p "$build/corpus/$target" "$build/findings/$target"
    # Targets whose fatal paths unwind to the harness leave the program's
    # end-of-run releases undone: their leaks are not findings.
    case $target in bmp | jpeg | palette | height) leaks=1 ;; *) leaks=0 ;; esac
    # Scripts stay short: a longer one costs more to run and finds no more.
    case $target in script) extra=-max_len=2048 ;; *) extra= ;; esac
    # The program's messages are closed off (-close_fd_mask=3); libFuzzer's own
    # report still shows.
    # Corpus folders by absolute paths: the targets work in a folder of their own.
    ASAN_OPTIONS=detect_leaks=$leaks "$build/bin/zebfuzz_$target" "$build/corpus/$target" "$build/seeds/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1500 $extra -close_fd_mask=3 \
        -detect_leaks=$leaks -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target/" >"$build/logs/$target.log" 2>&1
}
status=0
running=0
for target in $targets; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true
for target in $targets; do
    log=$build/logs/$target.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    found=$(ls "$build/findings/$target" | wc -l)
    echo "$target: ${runs:-?} executions, ${cov:-cov: ?} edges, $found findings"
    [ "$found" -eq 0 ] && grep -q 'Done [0-9]* runs' "$log" || status=1
done
exit $status
