# Shared helpers for the end-to-end runs (sourced, not a test itself).
# Starts a private X server, prepares a program folder with the demo, finds windows by a part of
# their title, presses keys, waits for the program to end. Every wait has a time-out.
set -uo pipefail

E2E_SRC=${GR_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
E2E_PID=""
E2E_XVFB=""
WORK=""

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

e2e_cleanup() {
  [ -n "${E2E_PID:-}" ] && kill "$E2E_PID" 2>/dev/null
  [ -n "${E2E_XVFB:-}" ] && kill "$E2E_XVFB" 2>/dev/null
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
  return 0
}
trap 'e2e_cleanup' EXIT

# e2e_work: a private work folder ($WORK, removed at exit) with its own XDG runtime folder and the
# C.UTF-8 locale.
e2e_work() {
  WORK=$(mktemp -d)
  export XDG_RUNTIME_DIR="$WORK/xdg"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export LC_ALL=C.UTF-8
}

# e2e_start_x: e2e_work, and an Xvfb of our own on a display it picks itself (no race with other
# runs); sets DISPLAY once the server accepts connections.
e2e_start_x() {
  local n=""
  e2e_work
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  E2E_XVFB=$!
  for _ in $(seq 1 200); do
    n=$(head -n 1 "$WORK/display" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 "$E2E_XVFB" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$n" ] || e2e_fail "the X server did not start"
  export DISPLAY=":$n"
}

# e2e_demo_folder EXE: the program folder $BIN in $WORK: a copy of the executable beside the
# demo's files (data link DEMO.UDL, database, screen query, reports and cubes).
e2e_demo_folder() {
  BIN="$WORK/bin"
  mkdir -p "$BIN"
  cp "$1" "$BIN/gerador-relatorios"
  bash "$E2E_SRC/demo/build_demo.sh" "$BIN" 2000 >/dev/null || e2e_fail "demo build failed"
}

# e2e_wait_window REGEX [SECONDS]: prints the id of a visible window whose own title (WM_NAME, without
# the " — application" suffix that Qt adds to the full title) matches REGEX. Gives up early when
# the program (E2E_PID, when set) has ended.
e2e_wait_window() {
  local text=$1 secs=${2:-30} id
  for _ in $(seq 1 $((secs * 5))); do
    id=$(xdotool search --onlyvisible --name "$text" 2>/dev/null | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -n "${E2E_PID:-}" ] && ! kill -0 "$E2E_PID" 2>/dev/null && return 1
    sleep 0.2
  done
  return 1
}

# e2e_key WINDOW KEY...: focuses the window (there is no window manager: activation falls back to
# the input focus), lets it settle and presses the keys.
e2e_key() {
  local id=$1; shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id" >/dev/null 2>&1
  sleep 0.3
  xdotool key --clearmodifiers "$@"
}

# e2e_screenshot FILE: the whole screen as an image.
e2e_screenshot() {
  import -window root "$1" 2>/dev/null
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

# e2e_run NAME ARGS...: the program (./gerador-relatorios) with a time-out; its standard output and
# error in $WORK/NAME.out and $WORK/NAME.err; fails unless the exit code is 0.
e2e_run() {
  local name=$1; shift
  timeout 60 ./gerador-relatorios "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
  local rc=$?
  [ "$rc" = 0 ] || e2e_fail "$name: exit code $rc ($(cat "$WORK/$name.err"))"
}
