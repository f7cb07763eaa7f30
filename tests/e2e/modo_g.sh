#!/usr/bin/env bash
# Mode "G" on the demo catalogue: the window opens with its exact caption, the first report of the
# tree is written as a PDF through the "Imprimir" menu, and Esc with "Sim" ends the process
# with exit code 0.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_demo_folder "$EXE"

cd "$BIN"
./gerador-relatorios G 01 01 DEMO.UDL >"$WORK/out.log" 2>&1 &
E2E_PID=$!

win=$(e2e_wait_window "Gerador de Relatórios - 01.01.006" 30) || e2e_fail "the catalogue window did not open"
# The title exactly as the window sets it: nothing appended (WM_NAME and _NET_WM_NAME alike).
title=$(xdotool getwindowname "$win")
[ "$title" = "Gerador de Relatórios - 01.01.006" ] || e2e_fail "caption: $title"
net=$(xprop -id "$win" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([^)]*) = "\(.*\)"$/\1/p')
[ "$net" = "Gerador de Relatórios - 01.01.006" ] || e2e_fail "_NET_WM_NAME: $net"

# The first node of the tree, then the "Imprimir" button's menu: "Gerar PDF".
e2e_key "$win" Home Right Down
sleep 0.3
e2e_key "$win" Tab space
sleep 0.5
xdotool key Down Down Down Return 2>/dev/null || true
dlg=$(e2e_wait_window "Gerar PDF" 30) || e2e_fail "the PDF file dialog did not open"
PDF="$WORK/saida/relatorio_demo"
e2e_key "$dlg" ctrl+a
xdotool type --delay 5 "$PDF"
xdotool key Return

# The PDF filter's own options window, when it shows, is confirmed with Enter.
for _ in $(seq 1 150); do
  [ -s "$WORK/saida/RELATORIO_DEMO.PDF" ] && break
  opt=$(xdotool search --onlyvisible --name "PDF" 2>/dev/null | grep -v "^$win$" | tail -1)
  if [ -n "$opt" ]; then e2e_key "$opt" Return; fi
  kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended while writing the PDF"
  sleep 0.2
done
[ -s "$WORK/saida/RELATORIO_DEMO.PDF" ] || e2e_fail "no PDF written (folder: $(ls "$WORK/saida" 2>&1))"
pdftotext "$WORK/saida/RELATORIO_DEMO.PDF" "$WORK/pdf.txt" || e2e_fail "pdftotext failed"
[ -s "$WORK/pdf.txt" ] || e2e_fail "the PDF holds no text"

# Esc asks "Deseja finalizar a aplicação?"; "Sim" ends the process with exit code 0.
win=$(e2e_wait_window "Gerador de Relatórios - 01.01.006" 10) || e2e_fail "the catalogue window is gone"
e2e_key "$win" Escape
q=$(e2e_wait_window "Confirmação" 30) || e2e_fail "the close question did not appear"
qtitle=$(xdotool getwindowname "$q")
[ "$qtitle" = "Confirmação" ] || e2e_fail "question caption: $qtitle"
e2e_key "$q" Return
e2e_wait_exit 30 || e2e_fail "the program did not end"
[ "$E2E_RC" = 0 ] || e2e_fail "exit code $E2E_RC"
echo "ok"
