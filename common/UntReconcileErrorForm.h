#pragma once
#include <QDialog>
#include <QVariant>
#include <QVector>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QGroupBox;
class QTableWidget;
class QFrame;

// One field of the failed row, as the dialog receives it. A value that is not assigned
// (nothing changed there, or no current value in the database) is an empty optional.
struct TCampoConflito {
    QString nome;          // field name
    QString nomeExibicao;  // display name
    bool binario = false;  // bytes or blob (a memo is text)
    bool dados = true;     // a data field (calculated and lookup fields are passed over)
    std::optional<QVariant> novo;
    std::optional<QVariant> antigo;
    std::optional<QVariant> atual;
};

enum class TTipoAtualizacao { Modificado, Inserido, Excluido };
enum class TAcaoReconciliacao { Skip, Cancel, Correct, Refresh, Merge, Abort };

struct TFieldData {
    int campo = 0;         // index into the fields given to the dialog
    QString novoTexto;
    QString antigoTexto;
    QString conflitoTexto;
    QString textoEditado;
    bool editado = false;
};

// The update-conflict dialog: the error, the kind of change and the row's values;
// the user picks the action and, under Correct, may edit the new values.
class TReconcileErrorForm : public QDialog {
    Q_OBJECT
public:
    TReconcileErrorForm(const QString& nomeDataSet, TTipoAtualizacao tipo, const QString& mensagem,
                        const QString& contexto, const QVector<TCampoConflito>& campos, QWidget* parent = nullptr);

    // The action of the selected item.
    TAcaoReconciliacao AcaoSelecionada() const;
    const QVector<TFieldData>& Registros() const { return m_registros; }

    // Controls, by their names.
    QLabel* Label1;
    QLabel* UpdateType;
    QLabel* Label3;
    QPlainTextEdit* ErrorMsg;
    QGroupBox* ActionGroup;
    QButtonGroup* Acoes;
    QPushButton* BtnDetalhes;
    QPushButton* BtnSalvarImage;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* RxSplitter1;
    QTableWidget* UpdateData;
    QCheckBox* ConflictsOnly;
    QCheckBox* ChangedOnly;

    void DisplayFieldValues();
    void BtnDetalhesClick();
    void BtnSalvarImageClick();
    void UpdateDataSelectCell(int coluna, int linha);
    void UpdateDataSetEditText(int coluna, int linha, const QString& texto);

    int ColunaNovo() const { return m_colNovo; }
    int ColunaConflito() const { return m_colConflito; }
    int ColunaAntigo() const { return m_colAntigo; }

    static QString NomeTipo(TTipoAtualizacao tipo);
    static QString NomeAcao(TAcaoReconciliacao acao);
    // Text of a value for the grid: "<Unchanged>", "(Binary)" or the value as text.
    static QString TextoValor(const TCampoConflito& campo, const std::optional<QVariant>& valor);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void AjustarColunas();

    QString m_nomeDataSet;
    TTipoAtualizacao m_tipo;
    QString m_mensagem;
    QString m_contexto;
    QVector<TCampoConflito> m_campos;
    QVector<TFieldData> m_registros;
    QVector<int> m_linhaRegistro; // grid row (1-based) -> record index, -1 for none
    int m_colNovo = 0;
    int m_colConflito = 0;
    int m_colAntigo = 0;
    bool m_preenchendo = false;
};
