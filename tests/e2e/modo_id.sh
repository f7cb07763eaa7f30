#!/usr/bin/env bash
# Mode "ID" on the demo's calling screen:
# - type "2" writes the PDF of parameter 9 holding only the rows of the first row's customer (the
#   screen's first report is filtered by its text key) and then starts the follow-up program;
# - type "2" into a missing folder leaves the engine's error on standard error, exit code 0;
# - type "1" lands a job on the CUPS printer (when the test services name one);
# - a missing SQL file shows its message and ends with exit code 0.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_demo_folder "$EXE"
mkdir -p "$WORK/saida"
cat >"$BIN/DEPOIS.SH" <<SCRIPT
#!/bin/sh
echo pronto > "$WORK/marcador"
SCRIPT
chmod +x "$BIN/DEPOIS.SH"

# The customers of the screen's query, the first row's first.
python3 - "$BIN/DEMO.DB" >"$WORK/clientes" <<'PY' || e2e_fail "no customers"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute("SELECT CLIENTE FROM VENDAS WHERE DATA >= '2024-01-01' ORDER BY CLIENTE, DATA, ID").fetchall()
seen = []
for (c,) in rows:
    if c not in seen:
        seen.append(c)
print("\n".join(seen[:4]))
PY
primeiro=$(sed -n 1p "$WORK/clientes")

cd "$BIN"
# ---- type "2"
timeout 120 ./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/saida/extrato.pdf" S DEPOIS.SH \
    >"$WORK/out.log" 2>&1
rc=$?
[ "$rc" = 0 ] || e2e_fail "type 2: exit code $rc ($(cat "$WORK/out.log"))"
# The stored name is upper-cased; the folder stays as given.
PDF="$WORK/saida/EXTRATO.PDF"
[ -s "$PDF" ] || e2e_fail "type 2: no PDF ($(ls "$WORK/saida"))"
pdftotext -layout "$PDF" "$WORK/pdf.txt" || e2e_fail "pdftotext failed"
grep -qF "$primeiro" "$WORK/pdf.txt" || e2e_fail "the PDF lacks the first customer $primeiro"
while read -r outro; do
  if grep -qF "$outro" "$WORK/pdf.txt"; then e2e_fail "the PDF holds another customer: $outro"; fi
done < <(sed -n '2,4p' "$WORK/clientes")
for _ in $(seq 1 100); do [ -s "$WORK/marcador" ] && break; sleep 0.1; done
[ -s "$WORK/marcador" ] || e2e_fail "the follow-up program did not run"
[ -s "$WORK/out.log" ] && e2e_fail "type 2 wrote to its output: $(cat "$WORK/out.log")"

# ---- type "2" into a folder that does not exist: the engine's failure goes to standard error, the
#      run still ends in order (follow-up program included) with exit code 0, and no folder is made
rm -f "$WORK/marcador"
timeout 120 ./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/nao_existe/extrato.pdf" S DEPOIS.SH \
    >"$WORK/out3.log" 2>"$WORK/err3.log"
rc=$?
[ "$rc" = 0 ] || e2e_fail "engine failure: exit code $rc ($(cat "$WORK/err3.log"))"
grep -q "gerador-relatorios: " "$WORK/err3.log" || e2e_fail "engine failure: no trace on standard error"
[ -e "$WORK/nao_existe" ] && e2e_fail "engine failure: the PDF's folder was created"
for _ in $(seq 1 100); do [ -s "$WORK/marcador" ] && break; sleep 0.1; done
[ -s "$WORK/marcador" ] || e2e_fail "engine failure: the follow-up program did not run"

# ---- type "1"
if [ -n "${GR_TEST_PRINTER:-}" ] && [ -d "${GR_TEST_PRINT_DIR:-/nonexistent}" ]; then
  antes=$(ls "$GR_TEST_PRINT_DIR" | wc -l)
  PRINTER=$GR_TEST_PRINTER LPDEST=$GR_TEST_PRINTER timeout 120 ./gerador-relatorios ID 01 02 DEMO.UDL VENDAS.SQL VENDAS X 1 \
      >"$WORK/out1.log" 2>&1
  rc=$?
  [ "$rc" = 0 ] || e2e_fail "type 1: exit code $rc"
  ok=""
  for _ in $(seq 1 300); do
    [ "$(ls "$GR_TEST_PRINT_DIR" | wc -l)" -gt "$antes" ] && { ok=1; break; }
    sleep 0.2
  done
  [ -n "$ok" ] || e2e_fail "type 1: no job reached the printer $GR_TEST_PRINTER ($(cat "$WORK/out1.log"))"
else
  echo "type 1 skipped: no test printer"
fi

# ---- a missing SQL file: its message, Enter, exit code 0
./gerador-relatorios ID 01 02 DEMO.UDL NAOEXISTE.SQL VENDAS X 2 "$WORK/saida/nada.pdf" N >"$WORK/out2.log" 2>&1 &
E2E_PID=$!
if ! win=$(e2e_wait_window "Gerador" 60); then
  fim="still running"
  e2e_wait_exit 1 && fim="exit code $E2E_RC"
  e2e_fail "the SQL-file message did not appear ($fim): $(cat "$WORK/out2.log")"
fi
e2e_key "$win" Return
e2e_wait_exit 60 || e2e_fail "the program did not end after the message ($(cat "$WORK/out2.log"))"
[ "$E2E_RC" = 0 ] || e2e_fail "missing SQL file: exit code $E2E_RC ($(cat "$WORK/out2.log"))"
[ -e "$WORK/saida/NADA.PDF" ] && e2e_fail "a PDF was written without a query"
echo "ok"
