#!/usr/bin/env bash
# Mode "ID" with a stored template that holds a dialog page: no dialog is shown; the stored values
# of its controls reach the printed text and the template's own query (bound, not written into the
# SQL); a required control without a value fails the run on standard error with exit code 0.
EXE=${1:?executable}
EXE=$(readlink -f "$EXE")
source "$(dirname "$0")/lib.sh"
e2e_work
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
e2e_demo_folder "$EXE"
mkdir -p "$WORK/Saida"
cd "$BIN"

# store NAME_VALUE: the screen's first report gets the demo's template with a dialog page whose
# edit box edtRotulo holds the given value (none when empty) and a combo box of regions on "Sul".
store() {
  python3 - "$BIN/DEMO.DB" "$E2E_SRC/demo/templates/DADOS_TELA.FR3" "$1" <<'PY' || e2e_fail "template not stored"
import sqlite3, sys
db, path, value = sys.argv[1], sys.argv[2], sys.argv[3]
xml = open(path, encoding="utf-8").read()
stored = "<value>%s</value>" % value if value else ""
dialogs = ('<queries><query name="Contagem"><sql>SELECT COUNT(*) AS N FROM VENDAS WHERE REGIAO = :cmbRegiao</sql>'
           '</query></queries><dialogs><dialogPage name="Filtro" width="1000" height="600">'
           '<edit name="edtRotulo" left="0" top="0" width="400" height="60" required="true">%s</edit>'
           '<comboBox name="cmbRegiao" left="0" top="100" width="400" height="60"><item>Norte</item><item>Sul</item>'
           '<value>Sul</value></comboBox></dialogPage></dialogs>\n <bands>' % stored)
xml = xml.replace('version="1"', 'version="4"', 1).replace(" <bands>", dialogs, 1)
xml = xml.replace("<content>Relatório da Tela</content>",
                  "<content>Tela [edtRotulo] Sul=[&lt;Contagem.&quot;N&quot;&gt;]</content>", 1)
con = sqlite3.connect(db)
con.execute("UPDATE CONFIG_REL SET CONFR_ARQUIVO = ? WHERE CONFR_TELA = 'VENDAS'", (xml.encode("utf-8"),))
con.commit()
PY
}


SUL=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT COUNT(*) FROM VENDAS WHERE REGIAO = 'Sul'\").fetchone()[0])" "$BIN/DEMO.DB")
[ "$SUL" -gt 0 ] || e2e_fail "the demo has no sales in Sul"

# ---- with stored values: the PDF shows them, the query got the region
store "O'Brien; DROP"
e2e_run padrao ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/Saida/dialogo.pdf" N
grep -qi "falha\|erro\|obrigatório" "$WORK/padrao.err" && e2e_fail "stored values: $(cat "$WORK/padrao.err")"
pdftotext "$WORK/Saida/DIALOGO.PDF" "$WORK/padrao.txt" 2>/dev/null || e2e_fail "no PDF ($(ls "$WORK/Saida"))"
grep -qF "Tela O'Brien; DROP Sul=$SUL" "$WORK/padrao.txt" || e2e_fail "stored values not printed: $(head -3 "$WORK/padrao.txt")"

# ---- a required value without one: the run fails on standard error, no PDF, exit code 0
store ""
e2e_run obrigatorio ID 01 02 DEMO.UDL VENDAS.SQL VENDAS CLIENTE 2 "$WORK/Saida/sem.pdf" N
grep -qF '"edtRotulo", que é obrigatório' "$WORK/obrigatorio.err" || e2e_fail "required value: $(cat "$WORK/obrigatorio.err")"
[ -e "$WORK/Saida/SEM.PDF" ] && e2e_fail "a PDF was written without the required value"
echo "ok"
