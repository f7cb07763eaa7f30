#!/usr/bin/env bash
# Mode "T" on the demo's calling screen: the per-screen window opens with its caption, lists the
# screen's reports, and Esc closes it at once with exit code 0.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_demo_folder "$EXE"

cd "$BIN"
# The calling program passes its names as it likes: the screen id in lower case finds its rows.
./gerador-relatorios T 01 02 demo.udl vendas.sql vendas CLIENTE >"$WORK/out.log" 2>&1 &
E2E_PID=$!
win=$(e2e_wait_window "Gerador de Relatórios - 01.01.006" 60) || e2e_fail "the per-screen window did not open"
title=$(xdotool getwindowname "$win")
case "$title" in "Gerador de Relatórios - 01.01.006"*) ;; *) e2e_fail "caption: $title" ;; esac
sleep 0.5
e2e_key "$win" Escape
e2e_wait_exit 60 || e2e_fail "Esc did not end the program"
[ "$E2E_RC" = 0 ] || e2e_fail "exit code $E2E_RC"
grep -q . "$WORK/out.log" && e2e_fail "unexpected output: $(cat "$WORK/out.log")"
echo "ok"
