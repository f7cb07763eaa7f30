#!/usr/bin/env bash
# Mode "C" on the demo cubes: the window opens with its caption, Alt+V on a cube with a stored
# layout writes the working copy and shows the pivot grid, and Esc with "Sim" ends the process
# with exit code 0.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_demo_folder "$EXE"

cd "$BIN"
./gerador-relatorios C 01 01 DEMO.UDL >"$WORK/out.log" 2>&1 &
E2E_PID=$!

TITLE="Norvix BI (Business Intelligence) - 01.01.006"
win=$(e2e_wait_window "Norvix BI" 30) || e2e_fail "the cube window did not open"
title=$(xdotool getwindowname "$win")
case "$title" in "$TITLE"*) ;; *) e2e_fail "caption: $title" ;; esac
sleep 1
e2e_screenshot "$WORK/lista.png" || e2e_fail "no screenshot"

# The demo's first cube with a stored layout: 01.01 under 01. Alt+V opens it.
e2e_key "$win" Home Right Down
sleep 0.3
e2e_key "$win" alt+v
COPY="$BIN/Usuarios/00001/Relatorios e Consultas/VENDAS_REGIAO.MDS"
for _ in $(seq 1 450); do
  [ -s "$COPY" ] && break
  kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended while opening the cube"
  sleep 0.2
done
[ -s "$COPY" ] || e2e_fail "no working copy written ($(ls -R "$BIN/Usuarios" 2>&1))"
sleep 2
e2e_screenshot "$WORK/grade.png" || e2e_fail "no screenshot"
# The grid page replaced the list: a large part of the screen changed.
diff=$(/usr/bin/compare -metric AE "$WORK/lista.png" "$WORK/grade.png" null: 2>&1 >/dev/null | cut -d' ' -f1)
[ "${diff%.*}" -gt 50000 ] 2>/dev/null || e2e_fail "the screen hardly changed after Alt+V ($diff pixels)"

# Esc asks "Deseja fechar a tela?"; "Sim" ends the process with exit code 0.
e2e_key "$win" Escape
q=$(e2e_wait_window "Confirmação" 30) || e2e_fail "the close question did not appear"
e2e_key "$q" Return
e2e_wait_exit 30 || e2e_fail "the program did not end"
[ "$E2E_RC" = 0 ] || e2e_fail "exit code $E2E_RC"
echo "ok"
