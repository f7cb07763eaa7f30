/*
 * Specialises the catalogue record editor for decision cubes. The Cadastro passed to the base
 * names the cube dataset and its columns, and its two callbacks forward to the cube window when
 * that window exists. The class adds an SQL editor and a query-builder button. FormCreate loads
 * the SQL text and the builder's schema from CGC_SQL and CGC_SQL_SCHEMA; they live in the window
 * while editing and are written back in AntesDeAplicar. TextoEditor and TextoLinhas convert line
 * endings between the stored text and the edited text.
 */
#include "cubes/UntCadGeradorCubo.h"

#include "common/UFerramentas.h"
#include "cubes/UntCuboDecisao.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/querybuilder/QueryBuilderDialog.h"
#include "platform/querybuilder/SqlTextEditor.h"
#include "platform/ui/Command.h"
#include "platform/widgets/DataMemo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFormCadGeradorCubo* FormCadGeradorCubo = nullptr;

QString TextoLinhas(const QString& texto)
{
    // An empty text stays empty rather than becoming a single line break.
    if (texto.isEmpty())
        return texto;
    QString linhas = texto;
    // Only CR LF pairs become LF here; e.g. "SELECT 1\r\nFROM T" becomes "SELECT 1\nFROM T\n" once
    // the final break is added.
    linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!linhas.endsWith(QLatin1Char('\n')))
        linhas += QLatin1Char('\n');
    return linhas;
}

QString TextoEditor(const QString& texto)
{
    QString t = texto;
    // CR LF is replaced first so that a pair becomes one break, not two; e.g. "A\r\nB\rC" becomes
    // "A\nB\nC".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
// Kept for the whole run; the base editor receives its address.
QString UltimoPrefixoGeradorCubo;

TFormCadGeradorCubo::TFormCadGeradorCubo(QWidget* parent)
    : TFormCadGeradorRelatorios(
          Cadastro{QStringLiteral("FormCadGeradorCubo"), QStringLiteral("Cadastro dos Cubos"),
                   ClienteDMGeradorRelatorios->CDGeradorCubo, ClienteDMGeradorRelatorios->DSGeradorCubo,
                   QStringLiteral("CONFIG_GERADOR_CUBO"), QStringLiteral("CGC_CODIGO_ESTRUTURADO"),
                   QStringLiteral("CGC_NIVEL"), QStringLiteral("CGC_NOME_CUBO"), QStringLiteral("CGC_DESCRICAO"),
                   QStringLiteral("cubo"), QString(), &UltimoPrefixoGeradorCubo,
                   [](const QString& texto) {
                       // Both callbacks check the global pointer, so they do nothing when the cube
                       // window is not open.
                       if (FormCuboDecisao)
                           FormCuboDecisao->TextoSelecao = texto;
                   },
                   [] {
                       if (FormCuboDecisao)
                           FormCuboDecisao->MontarMenus();
                   }},
          parent)
{
    auto* linha = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("SQL:"), this);
    rotulo->setAlignment(Qt::AlignTop);
    linha->addWidget(rotulo);
    DBXQueryMemo = new platform::querybuilder::SqlTextEditor(this);
    DBXQueryMemo->setObjectName(QStringLiteral("DBXQueryMemo"));
    DBXQueryMemo->setMinimumHeight(220);
    linha->addWidget(DBXQueryMemo, 1);
    BtnEditarSQL = new QToolButton(this);
    BtnEditarSQL->setObjectName(QStringLiteral("BtnEditarSQL"));
    BtnEditarSQL->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BtnEditarSQL->setToolTip(QStringLiteral("Editar SQL"));
    linha->addWidget(BtnEditarSQL, 0, Qt::AlignTop);
    // Inserted at index 1 of the base layout with stretch factor 2.
    m_raiz->insertLayout(1, linha, 2);
    // Code, name, description, SQL, the buttons; the query-builder button last.
    setTabOrder(DBMemo1, DBXQueryMemo);
    setTabOrder(DBXQueryMemo, BtnSalvar);
    setTabOrder(BtnFechar, BtnEditarSQL);
    resize(720, 560);
    connect(BtnEditarSQL, &QToolButton::clicked, this,
            [this] { platform::ui::runCommand([this] { BtnEditarSQLClick(); }); });
    FormCreate();
}

void TFormCadGeradorCubo::FormCreate()
{
    TFormCadGeradorRelatorios::FormCreate();
    if (!DBXQueryMemo)
        return; // the base's own creation step, before the SQL editor exists
    const platform::ClientDataSet* dados = cadastro().dados;
    // The editor is filled by hand from the field, so its text reaches the record only through
    // AntesDeAplicar.
    DBXQueryMemo->setPlainText(TextoEditor(dados->fieldByName(QStringLiteral("CGC_SQL"))->asString()));
    Schema = dados->fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->asString();
}

void TFormCadGeradorCubo::FormShow()
{
    TFormCadGeradorRelatorios::FormShow();
    PrepararCodigo();
}

void TFormCadGeradorCubo::FormActivate()
{
    // Nothing on activation: the showing step took the opening code.
}

void TFormCadGeradorCubo::BtnEditarSQLClick()
{
    platform::querybuilder::QueryBuilderDialog fqbDialog(ClienteDMGeradorRelatorios->fqbADOEngine1);
    fqbDialog.setSqlText(DBXQueryMemo->toPlainText());
    fqbDialog.setSchema(Schema);
    fqbDialog.execute(this);
    // Confirmed or cancelled, the editor takes what the builder gives back.
    DBXQueryMemo->setPlainText(TextoEditor(fqbDialog.sqlText()));
    Schema = fqbDialog.schema();
}

void TFormCadGeradorCubo::AntesDeAplicar()
{
    platform::ClientDataSet* dados = cadastro().dados;
    // The SQL is stored with LF endings and a closing line break via TextoLinhas.
    dados->fieldByName(QStringLiteral("CGC_SQL"))->setAsString(TextoLinhas(DBXQueryMemo->toPlainText()));
    dados->fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->setAsString(Schema);
}
