/*
 * Helpers for catalogue windows built on a ClientDataSet: reopening it with new SQL, saving
 * pending edits and marking which columns form the key and which are written back. TArvoreCatalogo
 * fills a tree widget with indented "code - name" lines from the accepted rows and keeps their ids
 * in m_ids, in the same order. AtualizarNos numbers the nodes in tree order, and Id looks up m_ids
 * by that number, so a selected node maps to the id of the accepted row with the same index.
 * TeclaJanelaCatalogo dispatches key presses to the commands of available buttons.
 */
#include "common/UCatalogo.h"

#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/widgets/IndentedTree.h"
#include "shell/UVariaveis.h"

#include <QKeyEvent>
#include <QTreeWidget>

namespace {
const int PapelPosicao = Qt::UserRole + 1;
}

void AbrirConsulta(platform::ClientDataSet& dados, const QString& sql)
{
    // The SQL is stored in the global InstrucaoSQL before the dataset is closed, re-requested and
    // reopened.
    InstrucaoSQL = sql;
    dados.close();
    dados.dataRequest(InstrucaoSQL);
    dados.open();
}

void SalvarAlteracoes(platform::ClientDataSet& dados)
{
    // A pending edit is posted first so that applyUpdates includes it.
    if (EmEdicao(&dados))
        dados.post();
    dados.applyUpdates(0);
}

void ConfigurarCamposCatalogo(platform::ClientDataSet& dados, const QString& chave, const QStringList& gravadas)
{
    // The key column goes into WHERE and key matching and is made writable. Only the listed
    // columns are flagged for update, names not found are skipped silently, and all other fields
    // keep their flags.
    if (platform::Field* id = dados.findField(chave)) {
        id->setProviderFlags(platform::InWhere | platform::InKey);
        id->setReadOnly(false);
    }
    for (const QString& nome : gravadas)
        if (platform::Field* f = dados.findField(nome))
            f->setProviderFlags(platform::InUpdate);
}

QString LinhaCatalogo(const QString& codigoArmazenado, const QString& nome)
{
    const QString codigo = CortarCodigo(RemoverNaoImprimiveis(codigoArmazenado), QStringLiteral("."));
    // The line starts with one space for each dot ContarPontos counts in the code, and that
    // indentation is what makes the tree nest.
    return QString(ContarPontos(codigo), QLatin1Char(' ')) + codigo + QStringLiteral(" - ") + nome;
}

QString CodigoDoNo(const QString& textoNo)
{
    // Returns the text before the " - " that LinhaCatalogo inserts, dropping the space before the
    // first dash and keeping any indentation. For example, "  1.2 - Tintas" has its dash at 6 and
    // gives left(5) = "  1.2". Text with no dash is returned whole.
    const int traco = textoNo.indexOf(QLatin1Char('-'));
    if (traco < 0)
        return textoNo;
    return textoNo.left(qMax(0, traco - 1));
}

void TArvoreCatalogo::Montar(platform::ClientDataSet& dados, const QString& colunaId, const QString& colunaCodigo,
                             const QString& colunaNome, const std::function<bool(const QString&)>& aceitar)
{
    QStringList linhas;
    QStringList ids;
    const platform::Field* id = dados.fieldByName(colunaId);
    const platform::Field* codigo = dados.fieldByName(colunaCodigo);
    const platform::Field* nome = dados.fieldByName(colunaNome);
    // Rows rejected by aceitar are skipped, and an empty aceitar accepts every row. The loop
    // leaves the dataset positioned at eof.
    for (dados.first(); !dados.eof(); dados.next()) {
        const QString valorId = id->asString();
        if (aceitar && !aceitar(valorId))
            continue;
        linhas << LinhaCatalogo(codigo->asString(), nome->asString());
        ids << valorId;
    }
    arvore->setUpdatesEnabled(false);
    arvore->clear();
    m_ids = ids;
    try {
        platform::widgets::loadIndentedLines(*arvore, linhas);
    } catch (...) {
        AtualizarNos();
        arvore->setUpdatesEnabled(true);
        throw;
    }
    AtualizarNos();
    arvore->setUpdatesEnabled(true);
}

void TArvoreCatalogo::AtualizarNos()
{
    // Positions in tree order, bold parents and the node pictures.
    int posicao = 0;
    // Numbers every node in pre-order from 0 across all top-level items, and stores the number
    // under PapelPosicao.
    std::function<void(QTreeWidgetItem*)> numerar = [&](QTreeWidgetItem* no) {
        no->setData(0, PapelPosicao, posicao++);
        for (int i = 0; i < no->childCount(); ++i)
            numerar(no->child(i));
    };
    for (int i = 0; i < arvore->topLevelItemCount(); ++i)
        numerar(arvore->topLevelItem(i));
    QFont normal = arvore->font();
    QFont negrito = normal;
    negrito.setBold(true);
    std::function<void(QTreeWidgetItem*)> desenhar = [&](QTreeWidgetItem* no) {
        no->setFont(0, no->childCount() > 0 ? negrito : normal);
        // Parents are shown in bold. An image index with no entry in imagens yields its default
        // value.
        no->setIcon(0, imagens.value(IndiceImagem(no)));
        for (int i = 0; i < no->childCount(); ++i)
            desenhar(no->child(i));
    };
    for (int i = 0; i < arvore->topLevelItemCount(); ++i)
        desenhar(arvore->topLevelItem(i));
}

int TArvoreCatalogo::Posicao(const QTreeWidgetItem* no) const
{
    if (!no)
        return -1;
    const QVariant v = no->data(0, PapelPosicao);
    // Returns -1 for a null node or a node that has no stored position.
    return v.isValid() ? v.toInt() : -1;
}

QString TArvoreCatalogo::Id(int posicao) const
{
    // A position outside m_ids, including -1, gives an empty string.
    return m_ids.value(posicao);
}

QTreeWidgetItem* TArvoreCatalogo::Selecionado() const
{
    const QList<QTreeWidgetItem*> nos = arvore->selectedItems();
    return nos.isEmpty() ? nullptr : nos.first();
}

QString TArvoreCatalogo::IdSelecionado() const
{
    return Id(Posicao(Selecionado()));
}

bool TArvoreCatalogo::TemNos() const
{
    return arvore->topLevelItemCount() > 0;
}

bool TArvoreCatalogo::Guarda(const QWidget* botao) const
{
    // True only when the tree has nodes, the button is enabled and a node is selected.
    return TemNos() && botao->isEnabled() && Selecionado();
}

int TArvoreCatalogo::IndiceImagem(const QTreeWidgetItem* no) const
{
    // Parents and the first node in tree order get image 1; every other node gets image 3.
    if (no->childCount() > 0 || Posicao(no) == 0)
        return 1;
    return 3;
}

void TArvoreCatalogo::Selecionar(const QString& texto)
{
    QTreeWidgetItem* no = LocalizarNo(arvore, texto, true);
    // Focus moves to the tree even when no node matches; the current item changes only when a node
    // was found.
    arvore->setFocus();
    if (no)
        arvore->setCurrentItem(no);
}

bool TeclaJanelaCatalogo(QKeyEvent* evento, const QList<TeclaCatalogo>& linhas)
{
    const int k = evento->key();
    const bool alt = evento->modifiers() & Qt::AltModifier;
    // The first matching entry wins. Entries with comAlt need Alt held, while the others fire with
    // or without Alt, and only when their button is available.
    for (const TeclaCatalogo& l : linhas)
        if (l.tecla == k && (!l.comAlt || alt) && BotaoDisponivel(l.botao)) {
            l.comando();
            return true;
        }
    if (k == Qt::Key_Escape)
        return true; // Esc without an available "Fechar" does nothing
    if (alt && k == Qt::Key_F4)
        return true; // swallowed: Alt+F4 never closes the window
    return false;
}
