#!/usr/bin/env bash
# Mode "ID" where nobody can see a window (no DISPLAY, no WAYLAND_DISPLAY: a service, a scheduled
# job, a remote shell): print types "1" and "2" run on Qt's offscreen platform, every message goes
# to standard error and the run goes on, type "3" says there is no display; exit code 0 always.
# Also: the PDF's name in another case than an older file's replaces that file under its own name,
# a new file is upper-cased, the path in a message keeps the folder as given, and an empty report
# is told once.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_work
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
e2e_demo_folder "$EXE"
mkdir -p "$WORK/Saida"
cat >"$BIN/DEPOIS.SH" <<SCRIPT
#!/bin/sh
echo pronto > "$WORK/marcador"
SCRIPT
chmod +x "$BIN/DEPOIS.SH"
echo "SELECT * FROM VENDAS WHERE ID < 0" >"$BIN/VAZIO.SQL"
cd "$BIN"


# ---- type "2" over an older file of the same name in lower case: replaced, no second file
echo velho >"$WORK/Saida/extrato.pdf"
e2e_run pdf ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/Saida/extrato.pdf" S DEPOIS.SH
[ -e "$WORK/Saida/EXTRATO.PDF" ] && e2e_fail "a second file EXTRATO.PDF beside extrato.pdf"
pdftotext "$WORK/Saida/extrato.pdf" "$WORK/pdf.txt" 2>/dev/null || e2e_fail "extrato.pdf is not a PDF: $(head -c 40 "$WORK/Saida/extrato.pdf")"
grep -q "Relatório" "$WORK/pdf.txt" || e2e_fail "extrato.pdf lacks the report"
for _ in $(seq 1 100); do [ -s "$WORK/marcador" ] && break; sleep 0.1; done
[ -s "$WORK/marcador" ] || e2e_fail "the follow-up program did not run"

# ---- a new file takes the upper-cased name, the folder as given; the run over SQLite loads none
#      of the libraries only other runs need (PostgreSQL client, cipher, export formats, barcodes,
#      picture formats), and finds the report fonts through the installation's own font
#      configuration, not the system's
LD_DEBUG=files LD_DEBUG_OUTPUT="$WORK/carregadas" FC_DEBUG=1024 \
  e2e_run novo ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/Saida/novo.pdf" N
[ -s "$WORK/Saida/NOVO.PDF" ] || e2e_fail "no NOVO.PDF ($(ls "$WORK/Saida"); $(cat "$WORK/novo.err"))"
grep -q "/etc/fonts" "$WORK/novo.out" && e2e_fail "the run read the system's font configuration"
pdffonts "$WORK/Saida/NOVO.PDF" | grep -q "+LiberationSans .*yes *yes" || \
  e2e_fail "the report font is not embedded: $(pdffonts "$WORK/Saida/NOVO.PDF")"
carregadas=$(cat "$WORK"/carregadas.* | grep -o 'file=[^ ]*' | sort -u)
[ -n "$carregadas" ] || e2e_fail "the loader named no library"
for lib in libpq libcrypto libgsf libxlsxwriter libzip libgif libimagequant libzint libqtiff libqjpeg libqgif; do
  grep -q "file=$lib\." <<<"$carregadas" && e2e_fail "the run loaded $lib"
done

# ---- a folder that does not exist: the message shows it as given, the name as it would be written
e2e_run pasta ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/Nao_Existe/extrato.pdf" N
grep -qF "$WORK/Nao_Existe/EXTRATO.PDF" "$WORK/pasta.err" || e2e_fail "missing folder: $(cat "$WORK/pasta.err")"

# ---- a full disk: the system's error named, in Portuguese, and no PDF cut short left behind
#      (a small file system of its own, mounted in a user namespace where the system allows one)
mkdir -p "$WORK/cheio"
if unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs "$1"' sh "$WORK/cheio" 2>/dev/null; then
  unshare -rm sh -c 'd=$1; shift; mount -t tmpfs -o size=16k tmpfs "$d" || exit 9; "$@"; echo "rc=$?"; ls "$d"' \
      sh "$WORK/cheio" timeout 60 ./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/cheio/extrato.pdf" N \
      >"$WORK/cheio.out" 2>"$WORK/cheio.err"
  grep -q "^rc=0$" "$WORK/cheio.out" || e2e_fail "full disk: $(cat "$WORK/cheio.out" "$WORK/cheio.err")"
  grep -q "EXTRATO.PDF" "$WORK/cheio.out" && e2e_fail "full disk: a PDF cut short was left"
  grep -q "espaço" "$WORK/cheio.err" || e2e_fail "full disk: the error is not named: $(cat "$WORK/cheio.err")"
else
  echo "full disk skipped: no user namespace to mount a small file system in"
fi

# ---- a failure that shows the "Aviso" box with a display: its text on standard error, no wait
e2e_run aviso ID 01 02 DEMO.UDL VENDAS.SQL NAO_HA CLIENTE 2 "$WORK/Saida/x.pdf" S DEPOIS.SH
grep -qF "Aviso: Não existe relatório para essa opção!" "$WORK/aviso.err" || e2e_fail "no notice: $(cat "$WORK/aviso.err")"

# ---- an empty report: told once
e2e_run vazio ID 01 02 DEMO.UDL VAZIO.SQL VENDAS CLIENTE 2 "$WORK/Saida/vazio.pdf" N
[ "$(grep -c "O relatório está vazio." "$WORK/vazio.err")" = 1 ] || e2e_fail "empty report: $(cat "$WORK/vazio.err")"

# ---- type "3" (preview): there is no display to show it on
e2e_run tela ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 3
grep -q "Não há tela" "$WORK/tela.err" || e2e_fail "type 3: $(cat "$WORK/tela.err")"

# ---- a window mode: said so, not aborted
e2e_run janela G 01 01 DEMO.UDL
grep -q "Não há tela" "$WORK/janela.err" || e2e_fail "mode G: $(cat "$WORK/janela.err")"
echo "ok"
