/*
 * Record editor for one entry of a catalogue keyed by a structured code. The protected constructor
 * takes a Cadastro naming the dataset, table and columns, builds the controls, applies the code
 * mask and binds the edits; the public constructor fills that Cadastro for the report catalogue.
 * While the code is typed in edit or insert state, the "Último:" panel shows the greatest stored
 * code under the typed prefix, searched through CDGeral only when the prefix changes. Leaving the
 * code edit in insert state refuses a code that is already stored and sets the level column.
 * Saving checks the parent code and duplicates, stores the code compact, applies and closes the
 * dataset, then reports the selection text and the rebuild to the catalogue window and closes.
 */
#include "common/catalogo/UntCadGeradorRelatorios.h"

#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Command.h"
#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DataEdit.h"
#include "platform/widgets/DataMemo.h"
#include "platform/widgets/MaskedEdit.h"
#include "shell/UVariaveis.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using platform::ClientDataSet;
using platform::DataSetState;

TFormCadGeradorRelatorios* FormCadGeradorRelatorios = nullptr;
// Every editor's Cadastro::ultimoPrefixo points here, so a prefix searched in one opening is not
// searched again in the next until a different prefix is typed.
QString UltimoPrefixoGeradorRelatorios;
std::function<void(const QString&)> SelecaoCatalogoRelatorios;
std::function<void()> ReconstrucaoCatalogoRelatorios;

namespace {

// A text value as an SQL literal: single quotes, inner quotes doubled.
QString Literal(const QString& texto)
{
    // Every value this file puts into SQL goes through here: O'BRIEN becomes 'O''BRIEN'.
    QString t = texto;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

// Sends the SQL text as the dataset's data request and opens it.
void Consultar(ClientDataSet* dados, const QString& sql)
{
    // The text is kept in the shared InstrucaoSQL before it is sent. Closing first lets the same
    // dataset serve consecutive queries, and each caller closes it after reading.
    InstrucaoSQL = sql;
    dados->close();
    dados->dataRequest(InstrucaoSQL);
    dados->open();
}

} // namespace

// Describes the report catalogue: CONFIG_GERADOR_RELATORIO and its CGR_ columns on
// CDGeradorRelatorios, with the run-wide prefix store.
TFormCadGeradorRelatorios::TFormCadGeradorRelatorios(QWidget* parent)
    : TFormCadGeradorRelatorios(
          Cadastro{QStringLiteral("FormCadGeradorRelatorios"), QString::fromUtf8("Cadastro dos Relatórios"),
                   ClienteDMGeradorRelatorios->CDGeradorRelatorios, ClienteDMGeradorRelatorios->DSGeradorRelatorios,
                   QStringLiteral("CONFIG_GERADOR_RELATORIO"), QStringLiteral("CGR_CODIGO_ESTRUTURADO"),
                   QStringLiteral("CGR_NIVEL"), QStringLiteral("CGR_NOME_RELATORIO"), QStringLiteral("CGR_DESCRICAO"),
                   QString::fromUtf8("relatório"), QString::fromUtf8("Salvando relatório!"),
                   &UltimoPrefixoGeradorRelatorios,
                   // The catalogue window that opened the editor: the node to select afterwards
                   // and the tree rebuild.
                   [](const QString& texto) {
                       // The hook is checked when it is called, not when the editor is built, so a
                       // hook the catalogue window sets or clears later still applies, and an
                       // unset hook is skipped.
                       if (SelecaoCatalogoRelatorios)
                           SelecaoCatalogoRelatorios(texto);
                   },
                   [] {
                       if (ReconstrucaoCatalogoRelatorios)
                           ReconstrucaoCatalogoRelatorios();
                   }},
          parent)
{
}

TFormCadGeradorRelatorios::TFormCadGeradorRelatorios(const Cadastro& cadastro, QWidget* parent)
    : TFormMaster(parent), m_cadastro(cadastro)
{
    // Order matters: the controls must exist before FormCreate applies the mask to the code edit
    // and before VincularDados binds them to the dataset's fields.
    setObjectName(cadastro.nomeForm);
    setWindowTitle(cadastro.legenda);
    CriarControles();
    FormCreate();
    VincularDados();
}

TFormCadGeradorRelatorios::~TFormCadGeradorRelatorios() = default;

void TFormCadGeradorRelatorios::CriarControles()
{
    auto* raiz = new QVBoxLayout(this);
    m_raiz = raiz;
    auto* grade = new QGridLayout;
    grade->addWidget(new QLabel(QString::fromUtf8("Código:"), this), 0, 0);
    auto* linhaCodigo = new QHBoxLayout;
    dbedit_codigo_id = new platform::widgets::DataEdit(this);
    dbedit_codigo_id->setObjectName(QStringLiteral("dbedit_codigo_id"));
    dbedit_codigo_id->setUpperCase(true);
    linhaCodigo->addWidget(dbedit_codigo_id);
    PanelUltimo = new QLabel(this);
    PanelUltimo->setTextFormat(Qt::PlainText);
    PanelUltimo->setObjectName(QStringLiteral("PanelUltimo"));
    PanelUltimo->setFrameShape(QFrame::Panel);
    PanelUltimo->setFrameShadow(QFrame::Sunken);
    PanelUltimo->setMinimumWidth(160);
    linhaCodigo->addWidget(PanelUltimo);
    linhaCodigo->addStretch(1);
    grade->addLayout(linhaCodigo, 0, 1);
    grade->addWidget(new QLabel(QString::fromUtf8("Descrição:"), this), 1, 0);
    dbedit_descricao = new platform::widgets::DataEdit(this);
    dbedit_descricao->setObjectName(QStringLiteral("dbedit_descricao"));
    dbedit_descricao->setUpperCase(true);
    grade->addWidget(dbedit_descricao, 1, 1);
    grade->addWidget(new QLabel(QString::fromUtf8("Observação:"), this), 2, 0, Qt::AlignTop);
    DBMemo1 = new platform::widgets::DataMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setTabChangesFocus(true);
    grade->addWidget(DBMemo1, 2, 1);
    raiz->addLayout(grade, 1);

    auto* faixa = new QHBoxLayout;
    faixa->addStretch(1);
    BtnSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    BtnSalvar->setObjectName(QStringLiteral("BtnSalvar"));
    BtnSalvar->setToolTip(QStringLiteral("Salvar <Alt + S>"));
    // Auto-default is off on both buttons, so neither becomes the default button when it takes
    // focus; saving goes through the button or Alt+S.
    BtnSalvar->setAutoDefault(false);
    faixa->addWidget(BtnSalvar);
    BtnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    BtnFechar->setToolTip(QStringLiteral("Fechar <Esc>"));
    BtnFechar->setAutoDefault(false);
    faixa->addWidget(BtnFechar);
    raiz->addLayout(faixa);
    setTabOrder(dbedit_codigo_id, dbedit_descricao);
    setTabOrder(dbedit_descricao, DBMemo1);
    setTabOrder(DBMemo1, BtnSalvar);
    setTabOrder(BtnSalvar, BtnFechar);
    resize(520, 300);

    using platform::ui::runCommand;
    // Both handlers run inside runCommand, the same wrapper that FormKeyDown and the code edit's
    // signals use.
    connect(BtnSalvar, &QPushButton::clicked, this, [this] { runCommand([this] { BtnSalvarClick(); }); });
    connect(BtnFechar, &QPushButton::clicked, this, [this] { runCommand([this] { BtnFecharClick(); }); });
}

void TFormCadGeradorRelatorios::VincularDados()
{
    platform::DataSource* fonte = m_cadastro.fonte;
    dbedit_codigo_id->setDataSource(fonte);
    dbedit_codigo_id->setFieldName(m_cadastro.colunaCodigo);
    dbedit_descricao->setDataSource(fonte);
    dbedit_descricao->setFieldName(m_cadastro.colunaNome);
    DBMemo1->setDataSource(fonte);
    DBMemo1->setFieldName(m_cadastro.colunaDescricao);
    using platform::ui::runCommand;
    // Every text change in the code edit may refresh the "Último:" panel; the search itself runs
    // only when the prefix differs from the last one searched.
    connect(dbedit_codigo_id, &QLineEdit::textChanged, this,
            [this] { runCommand([this] { dbedit_codigo_idChange(); }); });
    connect(dbedit_codigo_id, &platform::widgets::DataEdit::exited, this,
            [this] { runCommand([this] { dbedit_codigo_idExit(); }); });
    dbedit_codigo_id->showField();
}

void TFormCadGeradorRelatorios::FormCreate()
{
    TFormMaster::FormCreate();
    AplicarMascaraCodigo(*dbedit_codigo_id, QStringLiteral("1"));
}

void TFormCadGeradorRelatorios::FormActivate()
{
    TFormMaster::FormActivate();
    PrepararCodigo();
}

void TFormCadGeradorRelatorios::PrepararCodigo()
{
    if (m_cadastro.dados->state() == DataSetState::Insert)
        dbedit_codigo_id->setFocus();
    // Taken at the first activation only, so the duplicate test in BtnSalvarClick compares against
    // the code the window opened with, not the code it held at a later activation.
    if (!m_codigoInicialTomado) {
        m_codigoInicialTomado = true;
        m_codigoInicial = dbedit_codigo_id->value();
    }
}

bool TFormCadGeradorRelatorios::FormKeyDown(QKeyEvent* key)
{
    // Alt+S saves only while the Salvar button is available; otherwise the key goes to the base
    // handler. Escape is always consumed here, and BtnFecharClick closes only when Fechar is
    // enabled.
    if ((key->modifiers() & Qt::AltModifier) && key->key() == Qt::Key_S) {
        if (BotaoDisponivel(BtnSalvar)) {
            platform::ui::runCommand([this] { BtnSalvarClick(); });
            return true;
        }
        return TFormMaster::FormKeyDown(key);
    }
    if (key->key() == Qt::Key_Escape) {
        platform::ui::runCommand([this] { BtnFecharClick(); });
        return true;
    }
    return TFormMaster::FormKeyDown(key);
}

void TFormCadGeradorRelatorios::BtnFecharClick()
{
    if (BtnFechar->isEnabled())
        Fechar();
}

void TFormCadGeradorRelatorios::dbedit_codigo_idChange()
{
    const DataSetState estado = m_cadastro.dados->state();
    // This runs only while the panel is shown and the dataset accepts changes; a text change in
    // browse state leaves the panel as it was.
    if (!PanelUltimo->isHidden() && (estado == DataSetState::Edit || estado == DataSetState::Insert))
        MostrarUltimoCodigo();
}

void TFormCadGeradorRelatorios::MostrarUltimoCodigo()
{
    const std::optional<QString> resultado = BuscarUltimoCodigo(dbedit_codigo_id);
    // No result means the prefix is the one last searched, so the panel keeps its text.
    if (!resultado)
        return;
    m_ultimoResultado = *resultado;
    PanelUltimo->setText(QString::fromUtf8("Último: ") + FormatarComMascara(m_ultimoResultado));
}

QString TFormCadGeradorRelatorios::FormatarComMascara(const QString& codigo) const
{
    const QString mascara = dbedit_codigo_id->editMask();
    // Without a mask the code is shown as it came from the query.
    if (mascara.isEmpty())
        return codigo;
    platform::widgets::MaskedEdit formatador; // lays the result out without showing it
    formatador.setEditMask(mascara);
    formatador.setValue(codigo);
    return formatador.value();
}

std::optional<QString> TFormCadGeradorRelatorios::BuscarUltimoCodigo(platform::widgets::DataEdit* edit)
{
    // The compact text laid out by the mask keeps its first two characters as the first group.
    const QString compacto = CodigoCompacto(edit->text());
    // Only the first two characters of the compact code shape the prefix, padded with a space when
    // shorter. For "0102" the layout is "01.  .  .  " and the prefix is "01". For "0" it is "0 .
    // .  .  " and the prefix is "0". An empty code gives an empty prefix, whose LIKE '%' matches
    // every stored code.
    const QString layout = compacto.left(2).leftJustified(2, u' ') + QStringLiteral(".  .  .  ");
    const QString prefixo = PrefixoCodigo(layout);
    // The prefix is recorded before the query runs. A repeat of the one last recorded, even from
    // an earlier opening of the editor, skips the search.
    if (prefixo == *m_cadastro.ultimoPrefixo)
        return std::nullopt;
    *m_cadastro.ultimoPrefixo = prefixo;

    ClientDataSet* geral = ClienteDMGeradorRelatorios->CDGeral;
    QString resultado;
    try {
        Consultar(geral, QStringLiteral("select MAX(") + m_cadastro.colunaCodigo + QStringLiteral(") ") +
                             QStringLiteral("from ") + m_cadastro.tabela + u' ' + QStringLiteral("where ") +
                             m_cadastro.colunaCodigo +
                             QStringLiteral(" LIKE ") + Literal(prefixo + u'%'));
        // A missing row leaves resultado empty, and that empty text is still returned as a value,
        // not as nothing.
        if (!geral->isEmpty() && geral->fieldCount() > 0)
            resultado = geral->field(0)->asString();
    } catch (...) {
        // On failure the dataset is closed before rethrowing, so this search does not leave
        // CDGeral open for the next query.
        geral->close();
        throw;
    }
    geral->close();
    return resultado;
}

QString TFormCadGeradorRelatorios::PrefixoCodigo(const QString& texto)
{
    QString resultado;
    int ponto = 0; // 1-based position of the last dot seen
    // Digits and upper-case letters are kept, and dots and other characters are skipped. A space
    // stops the scan and cancels any dot cut. Without a space, the result is cut to one less than
    // the last dot's 1-based position: "01.02" gathers "0102", its last dot is at 3, and the
    // result is "01".
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) {
            resultado += c;
        } else if (c == u'.') {
            ponto = i + 1;
        } else if (c == u' ') {
            ponto = 0;
            break;
        }
    }
    if (ponto > 0)
        resultado.truncate(ponto - 1);
    return resultado;
}

bool TFormCadGeradorRelatorios::CodigoExiste(platform::widgets::DataEdit* edit)
{
    Q_UNUSED(edit);
    // The edit argument is ignored, and the code comes from the dataset's field, which
    // dbedit_codigo_idExit has just updated. A null or empty code counts as new without any query.
    platform::Field* campo = m_cadastro.dados->fieldByName(m_cadastro.colunaCodigo);
    if (campo->isNull() || campo->asString().isEmpty())
        return false;
    const QString valor = campo->asString();
    ClientDataSet* geral2 = ClienteDMGeradorRelatorios->CDGeral2;
    bool existe = false;
    try {
        Consultar(geral2, QStringLiteral("select ") + m_cadastro.colunaCodigo + QStringLiteral(" from ") +
                              m_cadastro.tabela + QStringLiteral(" where ") + m_cadastro.colunaCodigo +
                              QStringLiteral(" = ") + Literal(valor));
        // The returned text is also compared with the value, so a row that comes back with a
        // different code does not count.
        existe = !geral2->isEmpty() && geral2->fieldCount() > 0 && geral2->field(0)->asString() == valor;
    } catch (...) {
        geral2->close();
        throw;
    }
    geral2->close();
    return existe;
}

void TFormCadGeradorRelatorios::dbedit_codigo_idExit()
{
    ClientDataSet* dados = m_cadastro.dados;
    platform::Field* campo = dados->fieldByName(m_cadastro.colunaCodigo);
    const QString texto = dbedit_codigo_id->value();
    // The edit's text goes into the field only while the dataset is neither browsing nor inactive,
    // and only when it differs.
    if (dados->state() != DataSetState::Browse && dados->state() != DataSetState::Inactive &&
        campo->asString() != texto)
        campo->setAsString(texto);
    // Only an insert is checked for a stored duplicate and gets its level; an edit keeps its code
    // unchecked here.
    if (dados->state() != DataSetState::Insert)
        return;
    if (CodigoExiste(dbedit_codigo_id)) {
        platform::ui::current().plainMessage(QString::fromUtf8("Código já cadastrado!"));
        campo->clear();
        // Queued, so focus returns to the code edit once control is back in the event loop, after
        // this exit has finished; the SilentAbort then ends the command.
        QMetaObject::invokeMethod(dbedit_codigo_id, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        throw platform::SilentAbort();
    }
    // The level is computed from the edit's text, the same text just copied into the field.
    dados->fieldByName(m_cadastro.colunaNivel)->setAsInteger(NivelCodigo(dbedit_codigo_id->value()));
}

void TFormCadGeradorRelatorios::BtnSalvarClick()
{
    ClientDataSet* dados = m_cadastro.dados;
    // The notice is shown only when the description has one, and it is hidden again after the
    // save.
    if (!m_cadastro.avisoSalvar.isEmpty())
        Aguarde(m_cadastro.avisoSalvar, true);

    // Parent test.
    platform::Field* campo = dados->fieldByName(m_cadastro.colunaCodigo);
    const QString valor = campo->asString();
    // A code of the mask's full length is measured as it stands, and a shorter one with a space
    // appended. Level 9 takes its parent at level 4; any other level takes it at that same level.
    const int nivel = valor.size() == MascaraCodigo.size() ? NivelCodigo(valor) : NivelCodigo(valor + u' ');
    const QString pai = nivel == 9 ? CodigoAteNivel(valor, 4) : CodigoAteNivel(valor, nivel);
    ClientDataSet* geral = ClienteDMGeradorRelatorios->CDGeral;
    // An empty parent skips the query. Otherwise a count below 1 puts focus on the code edit and
    // shows the warning.
    if (!pai.isEmpty()) {
        Consultar(geral, QStringLiteral("SELECT COUNT(*) AS QTD   FROM ") + m_cadastro.tabela +
                             QStringLiteral("  WHERE ") + m_cadastro.colunaCodigo + QStringLiteral(" = ") +
                             Literal(pai));
        const int quantidade = geral->fieldByName(QStringLiteral("QTD"))->asInteger();
        geral->close();
        if (quantidade < 1) {
            dbedit_codigo_id->setFocus();
            MsgAviso(QString::fromUtf8("O código do ") + m_cadastro.palavra + QStringLiteral(" [ ") + pai +
                         QString::fromUtf8(" ] não existe. Informe um existente!"),
                     true);
        }
    }

    // Duplicate test, only when the code was changed in this window.
    if (dbedit_codigo_id->value() != m_codigoInicial) {
        // This test runs only when the edit's text differs from the one taken at activation, so
        // saving an unchanged code in Alter does not count the entry's own row as a duplicate.
        const QString preenchido = CodigoPreenchido(valor);
        Consultar(geral, QStringLiteral("SELECT COUNT(*) AS QTD FROM ") + m_cadastro.tabela +
                             QStringLiteral(" WHERE ") + m_cadastro.colunaCodigo + QStringLiteral(" = ") +
                             Literal(preenchido));
        const int quantidade = geral->fieldByName(QStringLiteral("QTD"))->asInteger();
        geral->close();
        if (quantidade > 0) {
            dbedit_codigo_id->setFocus();
            MsgAviso(QString::fromUtf8("O código do ") + m_cadastro.palavra + QStringLiteral(" [ ") + preenchido +
                         QString::fromUtf8(" ] já existe!"),
                     true);
        }
    }

    // Stored compact.
    if (dados->state() == DataSetState::Browse)
        dados->edit();
    // The field is first put into edit state when browsing. It then stores the code filled by
    // CodigoPreenchido and passed through CortarCodigo with ".", and that same text starts the
    // selection text.
    const QString compacto = CortarCodigo(CodigoPreenchido(campo->asString()), QStringLiteral("."));
    campo->setAsString(compacto);
    AntesDeAplicar();
    // The selection text is built before applyUpdates and close, while the name column can still
    // be read from the open dataset.
    if (m_cadastro.definirSelecao)
        m_cadastro.definirSelecao(compacto + QStringLiteral(" - ") +
                                  dados->fieldByName(m_cadastro.colunaNome)->asString());

    // The dataset is applied, refreshed and closed before the notice is hidden, the tree is
    // rebuilt and the window closes.
    dados->applyUpdates(0);
    dados->refresh();
    dados->close();

    if (!m_cadastro.avisoSalvar.isEmpty())
        Aguarde(QString(), false);
    if (m_cadastro.reconstruir)
        m_cadastro.reconstruir();
    Fechar();
}
