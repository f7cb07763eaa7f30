#!/usr/bin/env bash
# Code planted in the program folder is never loaded: a user who can write the folder (it holds
# per-user data) puts a Qt plugin into platformthemes/ (the theme Qt picks on a GNOME desktop), and
# a qt.conf that points Qt's plugins at a folder of theirs; the next run, on a display and without
# one, loads neither.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
PLUGIN=${GR_BINARY_DIR:?}/tests/e2e/libplantado.so
[ -f "$PLUGIN" ] || e2e_fail "the planted plugin was not built: $PLUGIN"
e2e_start_x
e2e_demo_folder "$EXE"
mkdir -p "$BIN/platformthemes" "$WORK/outros/platformthemes" "$WORK/saida"
cp "$PLUGIN" "$BIN/platformthemes/libplantado.so"
cp "$PLUGIN" "$WORK/outros/platformthemes/libplantado.so"
printf '[Paths]\nPlugins=%s\n' "$WORK/outros" >"$BIN/qt.conf"
export PLANTADO_MARCADOR="$WORK/marcador"
export XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome
cd "$BIN"
for tela in com sem; do
  rm -f "$PLANTADO_MARCADOR"
  if [ $tela = sem ]; then
    (unset DISPLAY WAYLAND_DISPLAY; timeout 60 ./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/saida/$tela.pdf" N) >"$WORK/$tela.log" 2>&1
  else
    timeout 60 ./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/saida/$tela.pdf" N >"$WORK/$tela.log" 2>&1
  fi
  rc=$?
  [ "$rc" = 0 ] || e2e_fail "$tela display: exit code $rc ($(cat "$WORK/$tela.log"))"
  [ -e "$PLANTADO_MARCADOR" ] && e2e_fail "$tela display: the planted plugin was loaded"
  [ -s "$WORK/saida/$(echo $tela | tr a-z A-Z).PDF" ] || e2e_fail "$tela display: no PDF ($(cat "$WORK/$tela.log"))"
done
echo "ok"
