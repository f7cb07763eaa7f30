/*
 * Builds the per-screen report record editor over CDConfigRelatorios and drives its save. The
 * data-aware controls read and write the current row through DSConfigRelatorios. Ok stamps the
 * user and screen columns, then posts, applies and commits in one transaction and closes.
 * FormClose, a failed save and the destructor go through DescartarPendencias, so a row left
 * unsaved is cancelled. The buttons and their keyboard shortcuts run their handlers through
 * runCommand.
 */
#include "reports/UntCadRelatorios.h"

#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Command.h"
#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DataCheckBox.h"
#include "platform/widgets/DataEdit.h"
#include "platform/widgets/DataMemo.h"
#include "shell/UVariaveis.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using platform::ClientDataSet;
using platform::DataSetState;

TFormCadRelatorios* FormCadRelatorios = nullptr;

namespace {

// The dataset is looked up on each call rather than kept, and DescartarPendencias tests it for
// null.
ClientDataSet* Dados()
{
    return ClienteDMGeradorRelatorios->CDConfigRelatorios;
}

} // namespace

TFormCadRelatorios::TFormCadRelatorios(QWidget* parent) : TFormMaster(parent)
{
    setObjectName(QStringLiteral("FormCadRelatorios"));
    setWindowTitle(QString::fromUtf8("Cadastro dos Relatórios"));
    CriarControles();
    FormCreate();
}

TFormCadRelatorios::~TFormCadRelatorios()
{
    // However the editor ends, a row it leaves unsaved is not left for a later save to write.
    if (ClienteDMGeradorRelatorios)
        DescartarPendencias();
}

void TFormCadRelatorios::CriarControles()
{
    platform::DataSource* fonte = ClienteDMGeradorRelatorios->DSConfigRelatorios;
    auto* raiz = new QVBoxLayout(this);
    auto* grade = new QGridLayout;

    auto rotulo = [&](const QString& texto, int linha) {
        grade->addWidget(new QLabel(texto, this), linha, 0, Qt::AlignTop);
    };
    auto edit = [&](const char* nome, const char* campo) {
        auto* e = new platform::widgets::DataEdit(this);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(fonte);
        e->setFieldName(QLatin1String(campo));
        return e;
    };

    rotulo(QString::fromUtf8("Código:"), 0);
    dbedit_codigo_id = edit("dbedit_codigo_id", "CONFR_CODIGO_ID");
    // The code is shown but not typed: it is read-only, takes the focus only on a click, and is
    // greyed.
    dbedit_codigo_id->setReadOnly(true);
    dbedit_codigo_id->setFocusPolicy(Qt::ClickFocus);
    dbedit_codigo_id->setStyleSheet(QStringLiteral("background-color: #d4d0c8;"));
    dbedit_codigo_id->setMaximumWidth(120);
    grade->addWidget(dbedit_codigo_id, 0, 1, Qt::AlignLeft);

    rotulo(QString::fromUtf8("Cadastro:"), 1);
    dbedit_dt_cadastro = edit("dbedit_dt_cadastro", "CONFR_DT_CRIACAO");
    dbedit_dt_cadastro->setReadOnly(true);
    dbedit_dt_cadastro->setFocusPolicy(Qt::ClickFocus);
    dbedit_dt_cadastro->setMaximumWidth(160);
    grade->addWidget(dbedit_dt_cadastro, 1, 1, Qt::AlignLeft);

    rotulo(QString::fromUtf8("Nome:"), 2);
    dbedit_nome = edit("dbedit_nome", "CONFR_NOME_RELATORIO");
    dbedit_nome->setUpperCase(true);
    grade->addWidget(dbedit_nome, 2, 1);

    dbcheck_filtrar = new platform::widgets::DataCheckBox(this);
    dbcheck_filtrar->setObjectName(QStringLiteral("dbcheck_filtrar"));
    dbcheck_filtrar->setText(QStringLiteral("Filtrar pelo Campo Chave"));
    // The box stores "S" or "N" in CONFR_FILTRAR, and TFiltroChave::Aplicar filters only on "S".
    dbcheck_filtrar->setValueChecked(QStringLiteral("S"));
    dbcheck_filtrar->setValueUnchecked(QStringLiteral("N"));
    dbcheck_filtrar->setDataSource(fonte);
    dbcheck_filtrar->setFieldName(QStringLiteral("CONFR_FILTRAR"));
    dbcheck_filtrar->setAllowGrayed(true);
    grade->addWidget(dbcheck_filtrar, 3, 1);

    rotulo(QString::fromUtf8("Descrição:"), 4);
    DBMemo1 = new platform::widgets::DataMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    // Tab leaves the description instead of inserting a tab character.
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setDataSource(fonte);
    DBMemo1->setFieldName(QStringLiteral("CONFR_DESCRICAO"));
    grade->addWidget(DBMemo1, 4, 1);
    raiz->addLayout(grade, 1);

    auto* faixa = new QHBoxLayout;
    faixa->addStretch(1);
    // Each button sits in its own named panel, with autoDefault off so that focusing a button does
    // not make it the one that Enter presses.
    auto painel = [&](const char* nome, QPushButton* botao) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1String(nome));
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        botao->setParent(p);
        botao->setAutoDefault(false);
        l->addWidget(botao);
        faixa->addWidget(p);
        return p;
    };
    BtnOk = new QPushButton(QStringLiteral("Ok"));
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setToolTip(QStringLiteral("Ok <Alt + O>"));
    PnNovo = painel("PnNovo", BtnOk);
    BtnFechar = new QPushButton(QStringLiteral("Fechar"));
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    PnFechar = painel("PnFechar", BtnFechar);
    raiz->addLayout(faixa);

    setTabOrder(dbedit_codigo_id, dbedit_dt_cadastro);
    setTabOrder(dbedit_dt_cadastro, dbedit_nome);
    setTabOrder(dbedit_nome, dbcheck_filtrar);
    setTabOrder(dbcheck_filtrar, DBMemo1);
    setTabOrder(DBMemo1, BtnOk);
    setTabOrder(BtnOk, BtnFechar);
    resize(520, 320);

    using platform::ui::runCommand;
    // Clicks go through runCommand just as the shortcuts in FormKeyDown do, so both paths run the
    // handlers the same way.
    connect(BtnOk, &QPushButton::clicked, this, [this] { runCommand([this] { BtnOkClick(); }); });
    connect(BtnFechar, &QPushButton::clicked, this, [this] { runCommand([this] { BtnFecharClick(); }); });
}

void TFormCadRelatorios::FormCreate()
{
    TFormMaster::FormCreate();
}

void TFormCadRelatorios::FormShow()
{
    TFormMaster::FormShow();
    // The name gets the focus because the code and date edits take it only on a click.
    dbedit_nome->setFocus();
}

bool TFormCadRelatorios::FormKeyDown(QKeyEvent* key)
{
    // Escape is consumed even when Fechar is not available, so it never reaches the base handling.
    if (key->key() == Qt::Key_Escape) {
        if (BotaoDisponivel(BtnFechar))
            platform::ui::runCommand([this] { BtnFecharClick(); });
        return true;
    }
    // Alt+O acts only when Ok is available; otherwise the key goes on to the base handling.
    if ((key->modifiers() & Qt::AltModifier) && key->key() == Qt::Key_O && BotaoDisponivel(BtnOk)) {
        platform::ui::runCommand([this] { BtnOkClick(); });
        return true;
    }
    return TFormMaster::FormKeyDown(key);
}

void TFormCadRelatorios::BtnOkClick()
{
    // A blank name, spaces only included, is refused with the focus already on the name, before
    // the transaction starts.
    if (AparaTexto(dbedit_nome->text()).isEmpty()) {
        dbedit_nome->setFocus();
        MsgAviso(QString::fromUtf8("Informe o nome do relatório!"), true);
    }
    TClienteDMGeradorRelatorios* dm = ClienteDMGeradorRelatorios;
    ClientDataSet* dados = Dados();
    try {
        dm->ControlarTransacao(QStringLiteral("A"));
        // When EmEdicao says the row is not being edited, it is put in edit state so that the
        // fields below can be set.
        if (!EmEdicao(dados))
            dados->edit();
        // An insert stamps the creating user and an edit stamps the changing user; CodigoUsuario,
        // CampoChave and NomeTela come from the shared variables.
        if (EmInclusao(dados))
            dados->fieldByName(QStringLiteral("CONFR_USUARIO_CRIACAO_ID"))->setAsString(CodigoUsuario);
        else if (EmAlteracao(dados))
            dados->fieldByName(QStringLiteral("CONFR_USUARIO_ALTERACAO_ID"))->setAsString(CodigoUsuario);
        // An empty code edit leaves CONFR_CODIGO_ID as the row holds it.
        if (!dbedit_codigo_id->text().isEmpty())
            dados->fieldByName(QStringLiteral("CONFR_CODIGO_ID"))->setAsString(dbedit_codigo_id->text());
        dados->fieldByName(QStringLiteral("CONFR_CAMPO_CHAVE"))->setAsString(CampoChave);
        dados->fieldByName(QStringLiteral("CONFR_TELA"))->setAsString(NomeTela);
        dados->post();
        // The posted change is applied inside the open transaction before the commit, and refresh
        // then reloads the dataset.
        dados->applyUpdates(0);
        dm->ControlarTransacao(QStringLiteral("C"));
        dados->refresh();
    } catch (const std::exception& e) {
        Aguarde(QString(), false);
        raise();
        // Errors of the rollback itself are swallowed so that the original error is the one shown.
        try {
            dm->ControlarTransacao(QStringLiteral("R"));
        } catch (...) {
        }
        // A save that failed is not retried: nothing of it may be written by a later save.
        DescartarPendencias();
        platform::ui::current().plainMessage(platform::errorText(e));
    }
    // The window closes after a save and after a failure alike.
    Fechar();
}

void TFormCadRelatorios::BtnFecharClick()
{
    if (BtnFechar->isEnabled())
        Fechar();
}

void TFormCadRelatorios::FormClose()
{
    // Closing without Ok abandons the row: an open insert or edit is cancelled, so that no
    // later save of the window writes it.
    DescartarPendencias();
    TFormMaster::FormClose();
}

void TFormCadRelatorios::DescartarPendencias()
{
    ClientDataSet* dados = Dados();
    if (!dados || !dados->active())
        return;
    // An open edit or insert is cancelled first. Then changes already posted but not applied, as
    // after a failed applyUpdates, are dropped from the change log.
    if (EmEdicao(dados))
        dados->cancel();
    if (dados->changeCount() > 0)
        dados->cancelUpdates();
}
