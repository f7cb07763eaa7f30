#!/usr/bin/env bash
# A data-link file that does not exist: the connection notice ("Aviso"), then the start-up's
# connection message, then exit code 0 without any other window.
EXE=${1:?executable}
source "$(dirname "$0")/lib.sh"
e2e_start_x
"$EXE" G 01 01 NAOEXISTE.UDL &
E2E_PID=$!
win=$(e2e_wait_window "^Aviso" 90) || e2e_fail "the connection notice did not appear"
e2e_key "$win" Return
win=$(e2e_wait_window "^Gerador Relat" 90) || e2e_fail "the connection message did not appear"
e2e_key "$win" Return
e2e_wait_exit 60 || e2e_fail "the program did not end"
[ "$E2E_RC" = 0 ] || e2e_fail "exit code $E2E_RC"
echo "ok"
