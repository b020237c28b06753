# Shared by the end-to-end scripts that run zebplayer on a virtual X display:
# the check for the tools, a scratch folder, the clean-up of everything started,
# waits that poll, an Xvfb server with the openbox window manager, and a script
# that draws black. Source it after setting e2e_name (the prefix of every
# message); it sets work, pids and the trap.

# Skips the test (exit 77) when one of the tools is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$e2e_name: $tool is missing; skipped (scripts/setup.sh installs it)"
      exit 77
    fi
  done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/$e2e_name.XXXXXX")
pids=()
# Ends what is left, the latest started first (a player before its X server),
# and kills whatever has not ended a few seconds later. E2E_KEEP=1 keeps the
# scratch folder for a look after a failure.
end_processes() {
  local i pid
  for ((i = $# ; i >= 1; i--)); do
    pid=${!i}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
cleanup() {
  end_processes "${pids[@]}"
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
  echo "$e2e_name: FAIL: $*"
  for f in "$work"/run*.out "$work"/run*.err "$work"/xvfb-*.log "$work"/openbox-*.log; do
    [ -f "$f" ] && { echo "--- $f"; head -c 2000 "$f"; }
  done
  exit 1
}

# Starts Xvfb with one screen of that size (WIDTHxHEIGHT) and openbox on it, and
# points DISPLAY at it; xvfb_pid and wm_pid are theirs.
start_x_session() {
  local size=$1
  exec 3>"$work/display-$size"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb-$size.log" 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  exec 3>&-
  wait_until 30 test -s "$work/display-$size" || fail "Xvfb did not start at $size"
  export DISPLAY=":$(head -n1 "$work/display-$size")"
  openbox >"$work/openbox-$size.log" 2>&1 &
  wm_pid=$!
  pids+=($wm_pid)
  # The window manager is up once it answers for the root window.
  wait_until 30 eval 'xdotool get_num_desktops >/dev/null 2>&1' ||
    fail "openbox did not start at $size on $DISPLAY (xdotool: $(xdotool get_num_desktops 2>&1 | tail -n1))"
}
# Ends the window manager and the X server of the last start_x_session.
end_x_session() {
  end_processes "$xvfb_pid" "$wm_pid"
}

# Sets window to the visible player window of that geometry (any when empty).
window=""
player_window_is() {
  local id geometry
  for id in $(xdotool search --onlyvisible --name "Zebrane - Orvalis" 2>/dev/null || true); do
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/ *Geometry: //p')
    if [ -z "$1" ] || [ "$geometry" = "$1" ]; then
      window=$id
      return 0
    fi
  done
  return 1
}
ended() { ! kill -0 "$player_pid" 2>/dev/null; }

# Writes a script that clears the screen to black every frame.
write_black_script() {
  cat >"$1" <<'SCRIPT'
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
SCRIPT
}
