#!/usr/bin/env bash
# No parameters: the access-parameters message, Enter closes it, exit code 0.
EXE=${1:?executable}
source "$(dirname "$0")/lib.sh"
e2e_start_x
"$EXE" &
E2E_PID=$!
win=$(e2e_wait_window "Gerador" 90) || e2e_fail "the message did not appear"
e2e_key "$win" Return
e2e_wait_exit 60 || e2e_fail "the program did not end after Enter"
[ "$E2E_RC" = 0 ] || e2e_fail "exit code $E2E_RC"
echo "ok"
