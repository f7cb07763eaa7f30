#!/usr/bin/env bash
# Mode "G" opens with its catalogue window as the first window on the screen: nothing is mapped
# before it (no empty 360x100 notice flashing at every start).
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_demo_folder "$EXE"
# Every window mapped on the screen, in order (without a window manager they are the root's children).
xev -root -event substructure >"$WORK/eventos" 2>/dev/null &
XEV=$!
trap 'kill $XEV 2>/dev/null; e2e_cleanup' EXIT
sleep 0.5
cd "$BIN"
./gerador-relatorios G 01 01 DEMO.UDL >"$WORK/out.log" 2>&1 &
E2E_PID=$!
win=$(e2e_wait_window "Gerador de Relatórios - " 60) || e2e_fail "the catalogue window did not open"
sleep 0.5
id=$(grep -A1 "^MapNotify event" "$WORK/eventos" | grep "^ *event " | head -1 | sed 's/.*, window \(0x[0-9a-f]*\),.*/\1/')
[ -n "$id" ] || e2e_fail "no window mapped was seen"
[ $((id)) = $((win)) ] || e2e_fail "a window was mapped before the catalogue window: $id ($(xwininfo -id "$id" 2>/dev/null | grep -E "Width|Height|xwininfo" | tr '\n' ' '))"
e2e_key "$win" Escape
sleep 0.5
xdotool key Return 2>/dev/null
e2e_wait_exit 30 || kill "$E2E_PID"
echo "ok"
