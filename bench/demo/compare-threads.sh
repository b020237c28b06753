#!/bin/bash
# The example demo scene by scene on one thread and on four: zebframetimes --scenes
# pinned to one core, then to four (as many threads), and the two joined into one
# table with each scene's speed-up, the whole run's and the processor time's ratio.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: compare-threads.sh [--demo DIR] [--core K] [--threads N] [--runs N] [--rounds N] [BIN_DIR...]
       compare-threads.sh --join ONE_THREAD.txt N_THREADS.txt

Runs BIN_DIR/zebframetimes (default build/bin) over the demo DIR (default build/demo)
with --scenes and --runs N (default 3): on core K alone (default 0) with one thread,
then on cores K to K+N-1 with N threads (default 4). With several BIN_DIRs, or
--rounds above 1, the runs take turns, and each table takes each figure's cheapest
round. The table gives each scene's mean ms a frame at both counts and their ratio,
flagging a scene slower with more threads, or under 1.3x where its one-thread frame
costs over 0.3 ms; then the whole run and its processor time (user and system).
--join reads two saved outputs of zebframetimes --scenes instead.
EOF
}

# join ONE N: the table of two zebframetimes --scenes outputs (several rounds each,
# concatenated: each figure keeps its cheapest).
join() {
    awk -v label="$3" '
        FNR == 1 { file++ }
        / worker threads?$/ { threads[file] = $1 }
        / frames in / { for (i = 1; i <= NF; i++) if ($i == "in") { s = $(i + 1) + 0; if (!(file in wall) || s < wall[file]) wall[file] = s } }
        /^cpu / { c = $2 + 0; if (!(file in cpu) || c < cpu[file]) cpu[file] = c }
        /^scene / {
            name = $2; ms = $(NF - 3) + 0
            if (!(name in seen)) { seen[name] = 1; order[++count] = name }
            key = file SUBSEP name
            if (!(key in mean) || ms < mean[key]) mean[key] = ms
        }
        END {
            if (file != 2 || !(1 in wall) || !(2 in wall)) { print "compare-threads.sh: two outputs of zebframetimes --scenes needed" > "/dev/stderr"; exit 1 }
            if (label != "") print label
            printf "%-14s %9s %9s %8s\n", "scene", threads[1] " thr", threads[2] " thr", "speed-up"
            flagged = 0
            for (i = 1; i <= count; i++) {
                n = order[i]; a = mean[1 SUBSEP n]; b = mean[2 SUBSEP n]
                ratio = b > 0 ? a / b : 0
                flag = ""
                if (b > a) flag = "  slower"
                else if (a > 0.3 && ratio < 1.3) flag = "  under 1.3x"
                if (flag != "") flagged++
                printf "%-14s %9.3f %9.3f %7.2fx%s\n", n, a, b, ratio, flag
            }
            printf "whole run      %8.2fs %8.2fs %7.2fx\n", wall[1], wall[2], wall[1] / wall[2]
            printf "cpu a run      %8.2fs %8.2fs %7.2fx\n", cpu[1], cpu[2], cpu[2] / cpu[1]
            printf "%d scene%s flagged\n", flagged, flagged == 1 ? "" : "s"
        }' "$1" "$2"
}

demo=build/demo core=0 threads=4 runs=3 rounds=1 bins=()
while [ $# -gt 0 ]; do
    case "$1" in
    --help) usage; exit 0 ;;
    --join) [ $# -eq 3 ] || { usage >&2; exit 2; }; join "$2" "$3" ""; exit ;;
    --demo) demo=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -*) usage >&2; exit 2 ;;
    *) bins+=("$1"); shift ;;
    esac
done
[ ${#bins[@]} -gt 0 ] || bins=(build/bin)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for ((round = 0; round < rounds; round++)); do
    for i in "${!bins[@]}"; do
        taskset -c "$core" "${bins[$i]}/zebframetimes" --demo "$demo" --scenes --runs "$runs" --threads 1 >>"$scratch/$i.one"
        taskset -c "$core-$((core + threads - 1))" "${bins[$i]}/zebframetimes" --demo "$demo" --scenes --runs "$runs" \
            --threads "$threads" >>"$scratch/$i.many"
    done
done
for i in "${!bins[@]}"; do
    join "$scratch/$i.one" "$scratch/$i.many" "${bins[$i]}"
    echo
done
