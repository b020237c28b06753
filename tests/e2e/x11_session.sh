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

# Display numbers are handed out through lock files that every test on this
# machine shares. The lock's descriptor is inherited by the X server and all it
# serves, so a number stays taken until the last of them has ended: a server
# still shutting down (and unlinking its socket) never meets a new one on its
# number. Numbers start at 20, above those a desktop session uses.
x11_lock_dir=/tmp/.zebrane-x11-displays
display_lock_fd=""
# Starts Xvfb with one screen of that size (WIDTHxHEIGHT) and openbox on it, and
# points DISPLAY at it; xvfb_pid and wm_pid are theirs.
start_x_session() {
  local size=$1 number fd
  mkdir -p "$x11_lock_dir"
  chmod 1777 "$x11_lock_dir" 2>/dev/null || true
  xvfb_pid=""
  for number in $(seq 20 119); do
    exec {fd}>>"$x11_lock_dir/$number"
    if ! flock -n "$fd"; then
      exec {fd}>&-
      continue
    fi
    rm -f "$work/display-$size"
    # -noreset: by default the server resets when its last client leaves, and
    # drops every connection that arrives meanwhile; a poll ending just as the
    # window manager connects left openbox without its display.
    exec 3>"$work/display-$size"
    Xvfb ":$number" -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp \
      >"$work/xvfb-$size.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    # The number is written once the server accepts clients; a server that ends
    # first found the number held by someone outside these locks.
    wait_until 30 eval "test -s '$work/display-$size' || ! kill -0 $xvfb_pid 2>/dev/null" ||
      fail "Xvfb did not start at $size on :$number"
    if [ -s "$work/display-$size" ]; then
      display_lock_fd=$fd
      break
    fi
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    exec {fd}>&-
  done
  [ -n "$xvfb_pid" ] || fail "Xvfb found no free display number for $size"
  pids+=($xvfb_pid)
  export DISPLAY=":$number"
  wait_until 30 eval 'xdotool getdisplaygeometry >/dev/null 2>&1' || fail "Xvfb on $DISPLAY does not answer"
  # The window manager is up once it answers for the root window; one that ends
  # or stays silent is started once more before the test gives up.
  local try
  for try in 1 2; do
    openbox >"$work/openbox-$size-$try.log" 2>&1 &
    wm_pid=$!
    pids+=($wm_pid)
    wait_until 30 eval 'xdotool get_num_desktops >/dev/null 2>&1 || ! kill -0 $wm_pid 2>/dev/null' || true
    if xdotool get_num_desktops >/dev/null 2>&1 && kill -0 "$wm_pid" 2>/dev/null; then
      return 0
    fi
    echo "$e2e_name: openbox did not start at $size on $DISPLAY (try $try)" >&2
    end_processes "$wm_pid"
  done
  fail "openbox did not start at $size on $DISPLAY (xdotool: $(xdotool get_num_desktops 2>&1 | tail -n1))"
}
# Ends the window manager and the X server of the last start_x_session, and gives
# back its display number.
end_x_session() {
  end_processes "$xvfb_pid" "$wm_pid"
  if [ -n "$display_lock_fd" ]; then
    exec {display_lock_fd}>&-
    display_lock_fd=""
  fi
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

# Types keys into the window, after raising it. SDL takes a key released and
# pressed again within 2 ms as the keyboard's own repeat, which the player
# ignores: on a busy server two presses of one key in a row can come that close,
# so a shift (no key to the player) goes between them.
key() {
  local keys=() previous=""
  for k in "$@"; do
    [ "$k" = "$previous" ] && keys+=(shift)
    keys+=("$k")
    previous=$k
  done
  timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key "${keys[@]}"
}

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
