#!/usr/bin/env bash
# Mode "C" on the demo cubes: the window opens with its caption, Alt+V on a cube with a stored
# layout writes the working copy and shows the pivot grid, and Esc with "Sim" ends the process
# with exit code 0.
set -uo pipefail
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=${GR_SOURCE_DIR:-$(cd "$HERE/../.." && pwd)}

if [ -z "${GR_E2E_MODO_C_X:-}" ]; then
  export GR_E2E_MODO_C_X=1
  exec timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$EXE"
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

WORK=$(mktemp -d)
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$WORK/xdg"; mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8

BIN="$WORK/bin"
mkdir -p "$BIN"
cp "$EXE" "$BIN/gerador-relatorios"
bash "$SRC/demo/build_demo.sh" "$BIN" 2000 >/dev/null || fail "demo build failed"

wait_window() {
  local id
  for _ in $(seq 1 $(( $2 * 5 ))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$APP_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
keys() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" >/dev/null 2>&1
  sleep 0.3
  xdotool key --clearmodifiers "$@"
}

cd "$BIN"
./gerador-relatorios C 01 01 DEMO.UDL >"$WORK/out.log" 2>&1 &
APP_PID=$!

TITLE="Norvix BI (Business Intelligence) - 01.01.006"
win=$(wait_window "Norvix BI" 30) || fail "the cube window did not open"
title=$(xdotool getwindowname "$win")
case "$title" in "$TITLE"*) ;; *) fail "caption: $title" ;; esac
sleep 1
/usr/bin/convert x:root "$WORK/lista.png" 2>/dev/null || import -window root "$WORK/lista.png"

# The demo's first cube with a stored layout: 01.01 under 01. Alt+V opens it.
keys "$win" Home Right Down
sleep 0.3
keys "$win" alt+v
COPY="$BIN/Usuarios/00001/Relatorios e Consultas/VENDAS_REGIAO.MDS"
for _ in $(seq 1 450); do
  [ -s "$COPY" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while opening the cube"
  sleep 0.2
done
[ -s "$COPY" ] || fail "no working copy written ($(ls -R "$BIN/Usuarios" 2>&1))"
sleep 2
import -window root "$WORK/grade.png" || fail "no screenshot"
# The grid page replaced the list: a large part of the screen changed.
diff=$(/usr/bin/compare -metric AE "$WORK/lista.png" "$WORK/grade.png" null: 2>&1 >/dev/null | cut -d' ' -f1)
[ "${diff%.*}" -gt 50000 ] 2>/dev/null || fail "the screen hardly changed after Alt+V ($diff pixels)"

# Esc asks "Deseja fechar a tela?"; "Sim" ends the process with exit code 0.
keys "$win" Escape
q=$(wait_window "Confirmação" 30) || fail "the close question did not appear"
keys "$q" Return
for _ in $(seq 1 150); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
wait "$APP_PID"; rc=$?; APP_PID=""
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok"
