#!/usr/bin/env bash
# Mode "ID" under a real window manager (openbox): the "Aviso" box of a failing run shows above the
# stay-on-top "Aguarde..." notice, visible and focused; Enter confirms it and the run ends with
# exit code 0.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || e2e_fail "openbox is not installed (scripts/setup.sh)"
e2e_start_x
e2e_demo_folder "$EXE"
openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
trap 'kill $WM_PID 2>/dev/null; e2e_cleanup' EXIT
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || e2e_fail "openbox did not start"

cd "$BIN"
./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL NAO_HA CLIENTE 2 "$WORK/x.pdf" N >"$WORK/out.log" 2>&1 &
E2E_PID=$!
aviso=$(e2e_wait_window "^Aviso$" 60) || e2e_fail "the Aviso box did not appear ($(cat "$WORK/out.log"))"
sleep 1 # let the window manager settle
# Stacking: the managed windows bottom to top; the box must come after the notice, the program's
# other window on the screen.
pilha=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
aguarde=""
for w in $pilha; do
  [ $((w)) = $((aviso)) ] && continue
  [ "$(xwininfo -id "$w" 2>/dev/null | awk '/Map State/{print $3}')" = IsViewable ] && aguarde=$w
done
[ -n "$aguarde" ] || e2e_fail "the Aguarde notice is not on the screen ($pilha)"
pos() { local i=0 w; for w in $pilha; do [ $((w)) = $(($1)) ] && { echo $i; return; }; i=$((i + 1)); done; echo -1; }
[ "$(pos "$aviso")" -ge 0 ] || e2e_fail "the Aviso box is not managed: $pilha"
[ "$(pos "$aguarde")" -ge 0 ] || e2e_fail "the notice is not managed: $pilha"
[ "$(pos "$aviso")" -gt "$(pos "$aguarde")" ] || e2e_fail "the Aviso box is under the notice ($pilha; aviso $aviso, aguarde $aguarde)"
ativa=$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')
[ $((ativa)) = $((aviso)) ] || e2e_fail "the Aviso box has no focus (active $ativa, aviso $aviso)"
[ "$(xwininfo -id "$aviso" | awk '/Map State/{print $3}')" = IsViewable ] || e2e_fail "the Aviso box is not viewable"
xdotool key --clearmodifiers Return
e2e_wait_exit 60 || e2e_fail "the run did not end after Enter"
[ "$E2E_RC" = 0 ] || e2e_fail "exit code $E2E_RC"
echo "ok"
