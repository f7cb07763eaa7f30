#pragma once
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace platform { class ClientDataSet; }

// What the tree windows (report catalogue, cube catalogue) share: the data protocol of their
// commands, the tree with its id table, the command guards, the reload by id and the key table.

// The data protocol: InstrucaoSQL becomes the text; the dataset is closed, sent it as its data
// request and opened.
void AbrirConsulta(platform::ClientDataSet& dados, const QString& sql);

// Posts a row being edited or inserted and applies the pending changes with no error tolerance.
void SalvarAlteracoes(platform::ClientDataSet& dados);

// Saving rules of a catalogue dataset: `chave` alone finds the row (the database assigns it, so it
// is never sent in an INSERT or UPDATE, but it may be set in the row), the other
// columns are written but never used to find it.
void ConfigurarCamposCatalogo(platform::ClientDataSet& dados, const QString& chave, const QStringList& gravadas);

// The line of one entry in a tree window: one blank per dot of the cleaned code, the code,
// " - " and the name.
QString LinhaCatalogo(const QString& codigoArmazenado, const QString& nome);

// Code of a node's text: its characters up to two before the first "-" (the whole text when none).
QString CodigoDoNo(const QString& textoNo);

// The tree of a catalogue window and its id table (entry i: the id of the node at tree position i,
// parents before children, collapsed nodes included). Every node keeps its position, so a node is
// never mapped to another entry's id.
class TArvoreCatalogo {
public:
    QTreeWidget* arvore = nullptr;
    // Node pictures: 0 open folder, 1 closed folder, 2 page, 3 printer.
    QList<QIcon> imagens;

    // Rebuilds the tree from the rows of `dados` (read from its first row): one line per row whose
    // id passes `aceitar` (every row when empty), with the tree's redrawing suspended. A line the
    // indented-text load refuses throws; the nodes placed before it stay and keep their ids.
    void Montar(platform::ClientDataSet& dados, const QString& colunaId, const QString& colunaCodigo,
                const QString& colunaNome, const std::function<bool(const QString&)>& aceitar = {});

    int Posicao(const QTreeWidgetItem* no) const; // -1 for none
    QString Id(int posicao) const;                // "" beyond the table
    QTreeWidgetItem* Selecionado() const;
    QString IdSelecionado() const;
    bool TemNos() const;
    // A command on an entry runs while the tree has nodes, its button is enabled and a node is selected.
    bool Guarda(const QWidget* botao) const;
    // 1 (folder) for a node with children or at position 0, 3 (printer) otherwise.
    int IndiceImagem(const QTreeWidgetItem* no) const;
    // Finds the first node of that text (a-z case-blind), making it visible; focuses the tree and
    // selects the node when found.
    void Selecionar(const QString& texto);

private:
    void AtualizarNos();
    QStringList m_ids;
};

// One row of a tree window's key table.
struct TeclaCatalogo {
    int tecla;           // Qt::Key
    bool comAlt;         // a letter key: counts only while Alt is held
    const QWidget* botao; // must be enabled and visible
    std::function<void()> comando;
};

// Tests the rows in order and runs the first whose key matches and whose button is available.
// Esc is always taken (nothing happens when its row cannot run) and Alt+F4 is discarded.
// Returns true when the key was taken.
bool TeclaJanelaCatalogo(QKeyEvent* evento, const QList<TeclaCatalogo>& linhas);
