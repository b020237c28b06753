# Shared by the player's end-to-end scripts (sourced, not run): the scratch folder,
# the processes to end at exit, polling waits, failure reports, and a virtual X
# display with a window manager. The caller sets name (for messages) and lists the
# tools it needs in tools.
for tool in $tools; do
  if ! command -v "$tool" >/dev/null; then
    echo "$name: $tool is missing; skipped (scripts/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
pids=()
# Ends what is left, the latest started first (a player before its X server),
# and kills whatever has not ended a few seconds later. E2E_KEEP=1 keeps the
# scratch folder for a look after a failure.
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  [ -n "${E2E_KEEP:-}" ] || rm -rf -- "$work"
}
trap cleanup EXIT
# Polls a command every 0.1 s until it succeeds; false after the deadline in seconds.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
fail() {
  echo "$name: FAIL: $*"
  for f in "$work"/run*.out "$work"/run*.err; do
    [ -f "$f" ] && { echo "--- $f"; head -c 2000 "$f"; }
  done
  exit 1
}
# Xvfb of that screen size (WIDTHxHEIGHTxDEPTH) and openbox; sets DISPLAY and
# xvfb_pid.
start_x_session() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  exec 3>&-
  wait_until 30 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # The window manager is up once it answers for the root window.
  wait_until 30 eval 'xdotool get_num_desktops >/dev/null 2>&1' || fail "openbox did not start"
}
