#!/usr/bin/env bash
# Mode "ID" over a database that does not answer: every run ends (exit code 0, no PDF) with its
# message on screen and on standard error, naming what failed:
# - SQLite held by another program's exclusive transaction, after a short lock wait;
# - SQLite damaged (the file cut in half);
# - PostgreSQL whose backend is frozen (SIGSTOP) mid-query, after a short command time-out: the
#   server's own statement time-out never fires there, the client side ends the command.
# The PostgreSQL server is this test's own (own folder and port), never the shared one.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
PGDIR=""
FROZEN=""
LOCKER=""
AS=(); [ "$(id -u)" -eq 0 ] && AS=(runuser -u postgres --)

limpar() {
  [ -n "$FROZEN" ] && kill -CONT "$FROZEN" 2>/dev/null
  [ -n "$LOCKER" ] && kill "$LOCKER" 2>/dev/null
  if [ -n "$PGDIR" ]; then
    (cd / && "${AS[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate -w -t 30 stop) >/dev/null 2>&1
    rm -rf "$PGDIR"
  fi
  e2e_cleanup
}
trap limpar EXIT

e2e_start_x
e2e_demo_folder "$EXE"
mkdir -p "$WORK/saida"
cp "$BIN/DEMO.DB" "$WORK/DEMO.ORIGINAL"
cd "$BIN"

# run_id NAME EXPECTED [ENV...]: one unattended run to a PDF; its message is confirmed with Enter;
# checks the exit code, standard error and that no PDF was written.
run_id() {
  local nome=$1 esperado=$2 udl=${UDL:-DEMO.UDL} sql=${SQL:-VENDAS.SQL} win
  shift 2
  env "$@" ./gerador-relatorios ID 01 02 "$udl" "$sql" VENDAS CLIENTE 2 "$WORK/saida/$nome.pdf" N \
      >"$WORK/$nome.out" 2>"$WORK/$nome.err" &
  E2E_PID=$!
  [ -n "${DEPOIS_INICIO:-}" ] && $DEPOIS_INICIO
  if ! win=$(e2e_wait_window "^(Aviso|Gerador Relat)" 90); then
    local fim="still running"
    e2e_wait_exit 1 && fim="exit code $E2E_RC"
    e2e_fail "$nome: no message ($fim): $(cat "$WORK/$nome.err")"
  fi
  e2e_key "$win" Return
  e2e_wait_exit 60 || e2e_fail "$nome: the run did not end after its message"
  [ "$E2E_RC" = 0 ] || e2e_fail "$nome: exit code $E2E_RC"
  grep -qF "$esperado" "$WORK/$nome.err" || e2e_fail "$nome: standard error lacks \"$esperado\": $(cat "$WORK/$nome.err")"
  ls "$WORK/saida" | grep -qi "^$nome.pdf$" && e2e_fail "$nome: a PDF was written"
  return 0
}

# ---- SQLite locked: another program holds BEGIN EXCLUSIVE; a 2 s lock wait
mkfifo "$WORK/trava"
sqlite3 "$BIN/DEMO.DB" <"$WORK/trava" >/dev/null 2>&1 &
LOCKER=$!
exec 5>"$WORK/trava"
echo "BEGIN EXCLUSIVE;" >&5
travado=""
for _ in $(seq 1 100); do
  if ! python3 -c "import sqlite3,sys; sqlite3.connect(sys.argv[1], timeout=0).execute('SELECT 1 FROM CONFIG_REL').fetchall()" \
      "$BIN/DEMO.DB" 2>/dev/null; then travado=1; break; fi
  sleep 0.1
done
[ -n "$travado" ] || e2e_fail "the database could not be locked"
inicio=$(date +%s)
run_id bloqueado "O banco de dados está bloqueado por outro programa; a espera de 2 s terminou." GR_CONNECTION_TIMEOUT=2
[ $(( $(date +%s) - inicio )) -lt 60 ] || e2e_fail "locked: the run took too long"
exec 5>&-
wait "$LOCKER" 2>/dev/null
LOCKER=""

# ---- SQLite damaged: the file cut in half
cp "$WORK/DEMO.ORIGINAL" "$BIN/DEMO.DB"
truncate -s $(( $(stat -c %s "$BIN/DEMO.DB") / 2 )) "$BIN/DEMO.DB"
run_id danificado "O arquivo do banco de dados está danificado ou não é um banco de dados."
cp "$WORK/DEMO.ORIGINAL" "$BIN/DEMO.DB"

# ---- PostgreSQL: the query's backend frozen; a 2 s command time-out
[ -n "$PGBIN" ] || e2e_fail "PostgreSQL is not installed"
PGDIR=$(mktemp -d /tmp/gr-e2e-pg-XXXXXX)
chmod 777 "$PGDIR"
(cd / && "${AS[@]}" "$PGBIN/initdb" -D "$PGDIR/data" -U postgres -A trust --no-sync) >"$PGDIR/initdb.log" 2>&1 \
  || e2e_fail "initdb failed: $(cat "$PGDIR/initdb.log")"
PORTA=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
(cd / && "${AS[@]}" "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/log" -w -t 60 \
  -o "-p $PORTA -k $PGDIR -c listen_addresses=127.0.0.1 -c fsync=off" start) >/dev/null \
  || e2e_fail "PostgreSQL did not start: $(tail -5 "$PGDIR/log")"
psql_() { "$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PORTA" -U postgres -d postgres "$@"; }
psql_ -f "$E2E_SRC/demo/ddl/postgresql.sql" >/dev/null || e2e_fail "the tables could not be made"
python3 - "$E2E_SRC/demo/templates/DADOS_TELA.FR3" >"$PGDIR/dados.sql" <<'PY'
import sys
modelo = open(sys.argv[1], "rb").read().hex()
print("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO, CONFR_NOME_ARQUIVO, CONFR_ARQUIVO, "
      "CONFR_CAMPO_CHAVE, CONFR_FILTRAR, CONFR_ACESSOS_USUARIO) VALUES ('VENDAS', 'Extrato', 'DADOS_TELA.FR3', "
      "decode('%s', 'hex'), 'CLIENTE', 'N', '00001=ACELV');" % modelo)
print("INSERT INTO VENDAS (DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR) "
      "VALUES ('2024-01-02', 'Ana', 'Arroz', 'Sul', 'Bia', 1, 10.5);")
PY
psql_ -f "$PGDIR/dados.sql" >/dev/null || e2e_fail "the rows could not be written"
printf '[oledb]\r\n; Everything after this line is an OLE DB initstring\r\nProvider=PostgreSQL;Data Source=127.0.0.1,%s;Initial Catalog=postgres;User ID=postgres\r\n' \
  "$PORTA" >"$BIN/PG.UDL"
printf 'SELECT V.*, pg_sleep(4) AS CONGELAR_AQUI FROM VENDAS V\r\n' >"$BIN/PG.SQL"

# Freezes the backend of the run's query as soon as it runs.
congelar() {
  local pid=""
  for _ in $(seq 1 300); do
    pid=$(psql_ -At -c "SELECT pid FROM pg_stat_activity WHERE query LIKE '%CONGELAR_AQUI%' AND pid <> pg_backend_pid()" 2>/dev/null | head -1)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || e2e_fail "frozen: the run's query was not seen"
  kill -STOP "$pid" || e2e_fail "frozen: SIGSTOP failed"
  FROZEN=$pid
}
inicio=$(date +%s)
UDL=PG.UDL SQL=PG.SQL DEPOIS_INICIO=congelar \
  run_id congelado "O banco de dados não respondeu dentro do tempo limite de 2 s." GR_COMMAND_TIMEOUT=2
[ $(( $(date +%s) - inicio )) -lt 60 ] || e2e_fail "frozen: the run took too long"
[ "$(ps -o stat= -p "$FROZEN" | cut -c1)" = T ] || e2e_fail "frozen: the backend did not stay frozen"
echo "ok"
