/*
 * Edits the per-user access letters of the current catalogue entry. It shows a grid of users, a
 * check list of five options each tied to one letter, and a combo that applies one letter, or
 * clears all letters, for every user at once. At creation the permission column of the entry's
 * dataset is read into m_linhas as KEY=LETTERS lines. Every change edits those lines and then
 * writes the whole text back and applies it. m_letrasAtuais mirrors the current user's letters and
 * is refreshed with the ticks whenever the user cursor moves, a grid cell is clicked or the search
 * box loses focus. Subclasses pass another dataset and other columns through Entrada and may
 * override the save.
 */
#include "common/catalogo/UntCadNivelAcessoGeradorRel.h"

#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Command.h"
#include "platform/widgets/CheckList.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataLabel.h"
#include "platform/widgets/IncrementalFindEdit.h"
#include "common/UPermissoes.h"
#include "shell/UVariaveis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using platform::ClientDataSet;
using platform::DataSetState;

namespace {

// One check-list item: its caption and the permission letter it stands for; each caption starts
// with its own letter, which CL_OpcoesClick relies on.
struct Opcao {
    const char* texto;
    QChar letra;
};

// Order matches the check-list items, so item i carries kOpcoes[i].letra; combo entries 2 to 6 of
// kNiveis map to kOpcoes[0] to kOpcoes[4].
const Opcao kOpcoes[] = {
    {"Alterar", u'A'},
    {"Caminho do Relatório", u'C'},
    {"Extrair Relatório", u'E'},
    {"Limpar Relatório", u'L'},
    {"Visualizar / Imprimir", u'V'},
};

// Letter of each entry of the level combo; index 1 clears, index 0 does nothing.
const char* const kNiveis[] = {
    "Nenhuma Opção",   "Limpar Todos as Opções", "Alterar", "Caminho do Relatório", "Extrair Relatório",
    "Limpar Relatório", "Visualizar / Imprimir",
};

const QString kTodasLetras = QStringLiteral("ACELV");

} // namespace

// Starts null and is not assigned in this file.
TFormCadNivelAcessoGeradorRel* FormCadNivelAcessoGeradorRel = nullptr;

// Default entry: the report catalogue dataset, its permission column CGR_ACESSOS_USUARIO and its
// name column CGR_NOME_RELATORIO.
TFormCadNivelAcessoGeradorRel::TFormCadNivelAcessoGeradorRel(QWidget* parent)
    : TFormCadNivelAcessoGeradorRel(
          Entrada{QStringLiteral("FormCadNivelAcessoGeradorRel"), ClienteDMGeradorRelatorios->CDGeradorRelatorios,
                  ClienteDMGeradorRelatorios->DSGeradorRelatorios, QStringLiteral("CGR_ACESSOS_USUARIO"),
                  QStringLiteral("CGR_NOME_RELATORIO")},
          parent)
{
}

TFormCadNivelAcessoGeradorRel::TFormCadNivelAcessoGeradorRel(const Entrada& entrada, QWidget* parent)
    : TFormMaster(parent), m_entrada(entrada)
{
    setObjectName(entrada.nomeForm);
    setWindowTitle(QStringLiteral("Permissões dos Relatórios"));
    // Order matters: the controls must exist before data is bound, FormCreate then loads m_linhas
    // from the dataset, and only after that can AtualizarOpcoes tick the current user's letters.
    CriarControles();
    VincularDados();
    FormCreate();
    AtualizarOpcoes();
}

TFormCadNivelAcessoGeradorRel::~TFormCadNivelAcessoGeradorRel() = default;

void TFormCadNivelAcessoGeradorRel::CriarControles()
{
    auto* raiz = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Tipo Nível:"), this));
    combo_nivel = new QComboBox(this);
    combo_nivel->setObjectName(QStringLiteral("combo_nivel"));
    // Combo index equals kNiveis index, which BtnExecutarClick relies on when it turns the index
    // into a letter.
    for (const char* nivel : kNiveis)
        combo_nivel->addItem(QString::fromUtf8(nivel));
    combo_nivel->setCurrentIndex(0);
    topo->addWidget(combo_nivel);
    BtnExecutar = new QToolButton(this);
    BtnExecutar->setObjectName(QStringLiteral("BtnExecutar"));
    BtnExecutar->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BtnExecutar->setToolTip(QStringLiteral("Marcar o nível selecionado para todos os usuários do grid."));
    topo->addWidget(BtnExecutar);
    topo->addSpacing(12);
    topo->addWidget(new QLabel(QStringLiteral("Usuário:"), this));
    CriarBusca(topo);
    BtnResetar = new QToolButton(this);
    BtnResetar->setObjectName(QStringLiteral("BtnResetar"));
    BtnResetar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    topo->addWidget(BtnResetar);
    CheckBox2 = new QCheckBox(QStringLiteral("Qualquer Posição"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    topo->addWidget(CheckBox2);
    raiz->addLayout(topo);

    auto* meio = new QHBoxLayout;
    CriarGrade(meio);
    PCNivel_Acesso = new QTabWidget(this);
    PCNivel_Acesso->setObjectName(QStringLiteral("PCNivel_Acesso"));
    TabSheet1 = new QWidget(PCNivel_Acesso);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* aba = new QVBoxLayout(TabSheet1);
    LabelRelatorio = new platform::widgets::DataLabel(TabSheet1);
    LabelRelatorio->setObjectName(QStringLiteral("LabelRelatorio"));
    LabelRelatorio->setAlignment(Qt::AlignCenter);
    LabelRelatorio->setWordWrap(true);
    QFont negrito = LabelRelatorio->font();
    negrito.setBold(true);
    LabelRelatorio->setFont(negrito);
    aba->addWidget(LabelRelatorio);
    CL_Opcoes = new platform::widgets::CheckList(TabSheet1);
    CL_Opcoes->setObjectName(QStringLiteral("CL_Opcoes"));
    QStringList itens;
    for (const Opcao& opcao : kOpcoes)
        itens << QString::fromUtf8(opcao.texto);
    // Items come from kOpcoes in order, so there are five items and MarcarItens can index kOpcoes
    // by item position.
    CL_Opcoes->setItems(itens);
    aba->addWidget(CL_Opcoes, 1);
    PCNivel_Acesso->addTab(TabSheet1, QString::fromUtf8("Nível Relatório"));
    meio->addWidget(PCNivel_Acesso, 1);
    raiz->addLayout(meio, 1);

    auto* base = new QHBoxLayout;
    Btn_Marcar_Cadastros = new QPushButton(QStringLiteral("Marcar Todos"), this);
    Btn_Marcar_Cadastros->setObjectName(QStringLiteral("Btn_Marcar_Cadastros"));
    Btn_Marcar_Cadastros->setToolTip(QStringLiteral("Marca todas as opções dos cadastros"));
    Btn_Marcar_Cadastros->setAutoDefault(false);
    base->addWidget(Btn_Marcar_Cadastros);
    base->addStretch(1);
    BtnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    BtnFechar->setToolTip(QStringLiteral("Fechar <Esc>"));
    BtnFechar->setAutoDefault(false);
    base->addWidget(BtnFechar);
    raiz->addLayout(base);
    resize(640, 440);

    using platform::ui::runCommand;
    connect(BtnExecutar, &QToolButton::clicked, this, [this] { runCommand([this] { BtnExecutarClick(); }); });
    connect(BtnResetar, &QToolButton::clicked, this, [this] { runCommand([this] { BtnResetarClick(); }); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { runCommand([this] { CheckBox2Click(); }); });
    // A tick changed by the user (mouse or space bar) is one click on that item; a click that
    // leaves the tick as it was changes nothing.
    connect(CL_Opcoes, &platform::widgets::CheckList::checkToggled, this,
            [this](int indice) { runCommand([this, indice] { CL_OpcoesClick(indice); }); });
    connect(Btn_Marcar_Cadastros, &QPushButton::clicked, this,
            [this] { runCommand([this] { Btn_Marcar_CadastrosClick(); }); });
    connect(BtnFechar, &QPushButton::clicked, this, [this] { runCommand([this] { BtnFecharClick(); }); });
}

void TFormCadNivelAcessoGeradorRel::CriarGrade(QBoxLayout* layout)
{
    dbgrid_usuarios_relatorios = new platform::widgets::DataGrid(this);
    dbgrid_usuarios_relatorios->setObjectName(QStringLiteral("dbgrid_usuarios_relatorios"));
    // One column, NOME, over the users' data source bound in VincularDados.
    dbgrid_usuarios_relatorios->setColumns({{QStringLiteral("NOME"), QStringLiteral("Nome")}});
    dbgrid_usuarios_relatorios->horizontalHeader()->setStretchLastSection(true);
    dbgrid_usuarios_relatorios->verticalHeader()->hide();
    layout->addWidget(dbgrid_usuarios_relatorios, 1);
}

void TFormCadNivelAcessoGeradorRel::CriarBusca(QBoxLayout* layout)
{
    edit_filtro = new platform::widgets::IncrementalFindEdit(this);
    edit_filtro->setObjectName(QStringLiteral("edit_filtro"));
    layout->addWidget(edit_filtro, 1);
}

void TFormCadNivelAcessoGeradorRel::VincularDados()
{
    platform::DataSource* usuarios = ClienteDMGeradorRelatorios->DSUsuarios;
    // The grid and the incremental search share the users' data source, so a search moves the same
    // cursor the grid shows and, through scrolled, also moves the ticks.
    dbgrid_usuarios_relatorios->setDataSource(usuarios);
    edit_filtro->setDataSource(usuarios);
    edit_filtro->setFieldName(QStringLiteral("NOME"));
    // The label reads the entry's name from the entry's own data source, not from the users'
    // source.
    LabelRelatorio->setDataSource(m_entrada.fonte);
    LabelRelatorio->setFieldName(m_entrada.colunaNome);
    using platform::ui::runCommand;
    connect(dbgrid_usuarios_relatorios, &platform::widgets::DataGrid::cellClicked, this,
            [this] { runCommand([this] { dbgrid_usuarios_relatoriosCellClick(); }); });
    // The ticks follow the current user wherever it moves (grid, keyboard, search), so that a
    // tick always acts on the letters of the user the grid shows.
    connect(usuarios, &platform::DataSource::scrolled, this, [this] { runCommand([this] { AtualizarOpcoes(); }); });
}

bool TFormCadNivelAcessoGeradorRel::eventFilter(QObject* watched, QEvent* event)
{
    // The base form sees every event of the application (key preview).
    if (watched == edit_filtro && event->type() == QEvent::FocusOut)
        platform::ui::runCommand([this] { edit_filtroExit(); });
    // Always passes the event on, so the base form's key handling still sees it.
    return TFormMaster::eventFilter(watched, event);
}

void TFormCadNivelAcessoGeradorRel::FormCreate()
{
    TFormMaster::FormCreate();
    // Reads the permission text once; m_linhas then holds the lines until the window closes, and
    // every save writes all of them back.
    m_linhas = LinhasPermissao(m_entrada.dados->fieldByName(m_entrada.colunaPermissao)->asString());
}

bool TFormCadNivelAcessoGeradorRel::HaUsuarios() const
{
    ClientDataSet* usuarios = ClienteDMGeradorRelatorios->CDUsuarios;
    // False when the users dataset is closed or has no rows; every user-dependent action then does
    // nothing.
    return usuarios->active() && !usuarios->isEmpty();
}

QString TFormCadNivelAcessoGeradorRel::ChaveUsuarioAtual() const
{
    // An empty key means no user; callers treat it as nothing to act on.
    if (!HaUsuarios())
        return QString();
    return ChaveUsuario(ClienteDMGeradorRelatorios->CDUsuarios->fieldByName(QStringLiteral("CODIGO"))->asString(),
                        QString());
}

void TFormCadNivelAcessoGeradorRel::MarcarItens(const QString& letras)
{
    // Ticks exactly the items whose letter appears in letras, e.g. "AV" ticks Alterar and
    // Visualizar / Imprimir and unticks the other three; matching is case-sensitive, so callers
    // pass upper-case text.
    for (int i = 0; i < CL_Opcoes->count(); ++i)
        CL_Opcoes->setChecked(i, letras.contains(kOpcoes[i].letra));
}

void TFormCadNivelAcessoGeradorRel::MarcarOpcoes()
{
    // Reads the letters back from m_linhas rather than from m_letrasAtuais, so the ticks show what
    // is stored.
    MarcarItens(MaiusculasAscii(LetrasUsuario(m_linhas, ChaveUsuarioAtual())));
}

void TFormCadNivelAcessoGeradorRel::AtualizarOpcoes()
{
    // Clearing first leaves every item unticked when no key or no letters are found.
    MarcarItens(QString());
    // Keeps the current user's stored letters, upper-cased, for CL_OpcoesClick to edit.
    m_letrasAtuais = MaiusculasAscii(LetrasUsuario(m_linhas, ChaveUsuarioAtual()));
    MarcarOpcoes();
}

void TFormCadNivelAcessoGeradorRel::dbgrid_usuarios_relatoriosCellClick()
{
    AtualizarOpcoes();
}

void TFormCadNivelAcessoGeradorRel::edit_filtroExit()
{
    AtualizarOpcoes();
}

void TFormCadNivelAcessoGeradorRel::CL_OpcoesClick(int indice)
{
    // Indices outside the five items are ignored.
    if (indice < 0 || indice >= CL_Opcoes->count())
        return;
    const QString chave = ChaveUsuarioAtual();
    if (chave.isEmpty()) {
        // No user, or a user without a usable key: nothing to change; the ticks show the truth again.
        MarcarOpcoes();
        return;
    }
    // The item's first character is its letter, e.g. "Extrair Relatório" gives E.
    const QChar letra = CL_Opcoes->item(indice)->text().at(0);
    if (CL_Opcoes->isChecked(indice)) {
        // The tick has just been switched on, so the letter is appended once.
        m_letrasAtuais += letra;
    } else {
        // Only the first occurrence is removed; the lookup uses the upper-cased letter because
        // m_letrasAtuais is kept in upper case.
        const int pos = m_letrasAtuais.indexOf(MaiusculasAscii(QString(letra)));
        if (pos >= 0)
            m_letrasAtuais.remove(pos, 1);
    }
    // Stores the edited letters in this user's line, re-ticks from the stored lines, then saves
    // the whole text.
    DefinirLetrasUsuario(m_linhas, chave, MaiusculasAscii(m_letrasAtuais));
    MarcarOpcoes();
    SalvarAlteracao();
}

void TFormCadNivelAcessoGeradorRel::Btn_Marcar_CadastrosClick()
{
    const QString chave = ChaveUsuarioAtual();
    if (chave.isEmpty())
        return;
    // Ticks all five items and stores ACELV for the current user, replacing any letters held
    // before, then saves.
    MarcarItens(kTodasLetras);
    DefinirLetrasUsuario(m_linhas, chave, kTodasLetras);
    m_letrasAtuais = kTodasLetras;
    SalvarAlteracao();
}

void TFormCadNivelAcessoGeradorRel::BtnExecutarClick()
{
    const int nivel = combo_nivel->currentIndex();
    // Index 0 (Nenhuma Opção), or a users dataset with no rows, does nothing.
    if (!HaUsuarios() || nivel <= 0)
        return;
    const bool limpar = nivel == 1;
    // Indices 2 to 6 pick kOpcoes[nivel - 2], e.g. index 4 (Extrair Relatório) gives E; clearing
    // needs no letter.
    const QChar letra = limpar ? QChar() : kOpcoes[nivel - 2].letra;

    // Walk the users on a second cursor, so that the grid does not follow the walk. The new letters
    // are gathered by key and written into the lines in one pass afterwards.
    ClientDataSet* usuarios = ClienteDMGeradorRelatorios->CDUsuarios;
    std::unique_ptr<ClientDataSet> percurso = usuarios->cloneCursor(false);
    // Only the first line of each key is indexed; lines without '=' and lines with an empty key
    // are skipped.
    QHash<QString, int> indices; // key (upper-case) -> index of the user's line
    for (int i = 0; i < m_linhas.size(); ++i) {
        const QString& linha = m_linhas.at(i);
        const int igual = linha.indexOf(u'=');
        if (igual < 0)
            continue;
        const QString chave = MaiusculasAscii(linha.left(igual));
        if (!chave.isEmpty() && !indices.contains(chave))
            indices.insert(chave, i);
    }
    QHash<QString, QString> novas; // key -> letters after the command
    QStringList semLinha;          // keys without a line, in list order
    platform::Field* campoCodigo = percurso->fieldByName(QStringLiteral("CODIGO"));
    // Example: with lines joao=A and MARIA=CV, command V, and users keyed JOAO, MARIA and PEDRO,
    // novas becomes JOAO=AV, MARIA=CV (V was already there) and PEDRO=V, and PEDRO goes into
    // semLinha.
    for (percurso->first(); !percurso->eof(); percurso->next()) {
        const QString chave = MaiusculasAscii(ChaveUsuario(campoCodigo->asString(), QString()));
        if (chave.isEmpty())
            continue;
        QString letras;
        if (!limpar) {
            // A key met twice on the cursor keeps building on its first result instead of going
            // back to the stored line.
            if (novas.contains(chave))
                letras = novas.value(chave);
            else if (const int i = indices.value(chave, -1); i >= 0)
                letras = MaiusculasAscii(m_linhas.at(i).mid(m_linhas.at(i).indexOf(u'=') + 1));
            if (!letras.contains(letra))
                letras += letra;
        }
        // A key is listed once, the first time it is seen without a line.
        if (!indices.contains(chave) && !novas.contains(chave))
            semLinha.append(chave);
        novas.insert(chave, letras);
    }
    QStringList linhas;
    linhas.reserve(m_linhas.size() + semLinha.size());
    for (int i = 0; i < m_linhas.size(); ++i) {
        const QString& linha = m_linhas.at(i);
        const int igual = linha.indexOf(u'=');
        const QString chave = igual < 0 ? QString() : MaiusculasAscii(linha.left(igual));
        // Lines kept as they are: those without '=', later lines repeating an indexed key, and
        // lines whose key no user on the cursor had.
        if (igual < 0 || indices.value(chave, -1) != i || !novas.contains(chave)) {
            linhas.append(linha);
            continue;
        }
        const QString letras = novas.value(chave);
        // A rewritten line carries the upper-cased key; an empty result, which is always the case
        // when clearing, drops the line.
        if (!letras.isEmpty())
            linhas.append(chave + u'=' + letras);
    }
    // New lines go after all old ones, in cursor order; continuing the example, the result is
    // JOAO=AV, MARIA=CV, PEDRO=V.
    for (const QString& chave : semLinha)
        if (!novas.value(chave).isEmpty())
            linhas.append(chave + u'=' + novas.value(chave));
    m_linhas = linhas;

    // One save for the whole command rather than one per user.
    GravarPermissoes();

    // Returns the grid to the first user and refreshes the ticks from the new lines.
    usuarios->first();
    AtualizarOpcoes();
}

void TFormCadNivelAcessoGeradorRel::LimparBusca()
{
    edit_filtro->clearSearch();
}

void TFormCadNivelAcessoGeradorRel::BtnResetarClick()
{
    LimparBusca();
    edit_filtro->setFocus();
}

void TFormCadNivelAcessoGeradorRel::CheckBox2Click()
{
    // Switches the search between matching at the start of NOME and matching anywhere in it, then
    // restarts the search in the new mode.
    edit_filtro->setMatchAnywhere(CheckBox2->isChecked());
    LimparBusca();
    edit_filtro->setFocus();
}

bool TFormCadNivelAcessoGeradorRel::FormKeyDown(QKeyEvent* key)
{
    // Esc closes the window only when the close button is available; otherwise the key goes to the
    // base form.
    if (key->key() == Qt::Key_Escape && BotaoDisponivel(BtnFechar)) {
        platform::ui::runCommand([this] { BtnFecharClick(); });
        return true;
    }
    return TFormMaster::FormKeyDown(key);
}

void TFormCadNivelAcessoGeradorRel::BtnFecharClick()
{
    // The close button's enabled state is checked here as well, so the same rule holds for Esc and
    // for the click.
    if (BtnFechar->isEnabled())
        Fechar();
}

void TFormCadNivelAcessoGeradorRel::FormClose()
{
    // Drops the loaded lines and removes the search and any filter from the shared users dataset
    // before closing it, so none of this session's search or filter stays on it.
    m_linhas.clear();
    LimparBusca();
    ClientDataSet* usuarios = ClienteDMGeradorRelatorios->CDUsuarios;
    usuarios->setFilter(QString());
    usuarios->setFiltered(false);
    usuarios->close();
    TFormMaster::FormClose();
}

void TFormCadNivelAcessoGeradorRel::SalvarAlteracao()
{
    // Base behaviour: write and apply at once; subclasses may override it.
    GravarPermissoes();
}

void TFormCadNivelAcessoGeradorRel::GravarPermissoes()
{
    ClientDataSet* dados = m_entrada.dados;
    // The dataset is put into edit only when it is not already editing.
    if (dados->state() != DataSetState::Edit)
        dados->edit();
    // The whole permission text is rebuilt from m_linhas by TextoPermissao on every save.
    dados->fieldByName(m_entrada.colunaPermissao)->setAsString(TextoPermissao(m_linhas));
    dados->applyUpdates(0);
}
