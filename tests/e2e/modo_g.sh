#!/usr/bin/env bash
# Mode "G" on the demo catalogue: the window opens with its exact caption, the first report of the
# tree is written as a PDF through the "Imprimir" menu, and Esc with "Sim" ends the process
# with exit code 0.
set -uo pipefail
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=${GR_SOURCE_DIR:-$(cd "$HERE/../.." && pwd)}

if [ -z "${GR_E2E_MODO_G_X:-}" ]; then
  export GR_E2E_MODO_G_X=1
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

# The program folder: a copy of the executable beside the demo's files.
BIN="$WORK/bin"
mkdir -p "$BIN"
cp "$EXE" "$BIN/gerador-relatorios"
bash "$SRC/demo/build_demo.sh" "$BIN" 2000 >/dev/null || fail "demo build failed"

# wait_window TEXT SECONDS: id of a visible window whose title contains TEXT.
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
# keys WINDOW KEY...: focuses the window (no window manager here) and presses the keys.
keys() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" >/dev/null 2>&1
  sleep 0.3
  xdotool key --clearmodifiers "$@"
}

cd "$BIN"
./gerador-relatorios G 01 01 DEMO.UDL >"$WORK/out.log" 2>&1 &
APP_PID=$!

win=$(wait_window "Gerador de Relatórios - 01.01.006" 30) || fail "the catalogue window did not open"
# The title exactly as the window sets it: nothing appended (WM_NAME and _NET_WM_NAME alike).
title=$(xdotool getwindowname "$win")
[ "$title" = "Gerador de Relatórios - 01.01.006" ] || fail "caption: $title"
net=$(xprop -id "$win" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([^)]*) = "\(.*\)"$/\1/p')
[ "$net" = "Gerador de Relatórios - 01.01.006" ] || fail "_NET_WM_NAME: $net"

# The first node of the tree, then the "Imprimir" button's menu: "Gerar PDF".
keys "$win" Home Right Down
sleep 0.3
keys "$win" Tab space
sleep 0.5
xdotool key Down Down Down Return 2>/dev/null || true
dlg=$(wait_window "Gerar PDF" 30) || fail "the PDF file dialog did not open"
PDF="$WORK/saida/relatorio_demo"
keys "$dlg" ctrl+a
xdotool type --delay 5 "$PDF"
xdotool key Return

# The PDF filter's own options window, when it shows, is confirmed with Enter.
for _ in $(seq 1 150); do
  [ -s "$WORK/saida/RELATORIO_DEMO.PDF" ] && break
  opt=$(xdotool search --onlyvisible --name "PDF" 2>/dev/null | grep -v "^$win$" | tail -1)
  if [ -n "$opt" ]; then keys "$opt" Return; fi
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while writing the PDF"
  sleep 0.2
done
[ -s "$WORK/saida/RELATORIO_DEMO.PDF" ] || fail "no PDF written (folder: $(ls "$WORK/saida" 2>&1))"
pdftotext "$WORK/saida/RELATORIO_DEMO.PDF" "$WORK/pdf.txt" || fail "pdftotext failed"
[ -s "$WORK/pdf.txt" ] || fail "the PDF holds no text"

# Esc asks "Deseja finalizar a aplicação?"; "Sim" ends the process with exit code 0.
win=$(wait_window "Gerador de Relatórios - 01.01.006" 10) || fail "the catalogue window is gone"
keys "$win" Escape
q=$(wait_window "Confirmação" 30) || fail "the close question did not appear"
qtitle=$(xdotool getwindowname "$q")
[ "$qtitle" = "Confirmação" ] || fail "question caption: $qtitle"
keys "$q" Return
for _ in $(seq 1 150); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
wait "$APP_PID"; rc=$?; APP_PID=""
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok"
