# Shared helpers for the end-to-end runs (sourced, not a test itself).
# Starts a private X server, finds windows by a part of their title, presses keys.
set -uo pipefail

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# e2e_start_x: an Xvfb of our own on a free display; sets DISPLAY.
e2e_start_x() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    E2E_XVFB=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
      xdpyinfo >/dev/null 2>&1 && break
      xdotool getmouselocation >/dev/null 2>&1 && break
      sleep 0.1
    done
    trap 'e2e_cleanup' EXIT
    return 0
  done
  e2e_fail "no free X display"
}

e2e_cleanup() {
  [ -n "${E2E_PID:-}" ] && kill "$E2E_PID" 2>/dev/null
  [ -n "${E2E_XVFB:-}" ] && kill "$E2E_XVFB" 2>/dev/null
  return 0
}

# e2e_wait_window REGEX [SECONDS]: prints the id of a visible window whose own title (WM_NAME, without
# the " — application" suffix that Qt adds to the full title) matches REGEX.
e2e_wait_window() {
  local text=$1 secs=${2:-30} id
  for _ in $(seq 1 $((secs * 5))); do
    id=$(xdotool search --onlyvisible --name "$text" 2>/dev/null | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# e2e_key WINDOW KEY...: focuses the window and presses the keys.
e2e_key() {
  local id=$1; shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}

# e2e_wait_exit [SECONDS]: waits for E2E_PID to end and sets E2E_RC to its exit code;
# fails when it is still running after SECONDS.
e2e_wait_exit() {
  local secs=${1:-30}
  for _ in $(seq 1 $((secs * 10))); do
    if ! kill -0 "$E2E_PID" 2>/dev/null; then
      wait "$E2E_PID"; E2E_RC=$?; E2E_PID=""; return 0
    fi
    sleep 0.1
  done
  return 1
}
