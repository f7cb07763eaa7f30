#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;

// The unattended output (mode "ID"): the small stay-on-top "Aguarde..." window that runs the
// screen's first report over the screen's query and prints it, writes it as a PDF or previews
// it, then starts the follow-up program.
class TFormGerarPDF : public QDialog {
    Q_OBJECT
public:
    explicit TFormGerarPDF(QWidget* parent = nullptr);
    ~TFormGerarPDF() override;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;          // "Aguarde..."
    QLabel* Msg = nullptr;             // the current step
    QLabel* ImagePDF = nullptr;        // print type "2"
    QLabel* ImageImpressora = nullptr; // print type "1"

    // The run: every step in order. A failure message ends it (the window then closes with Cancel).
    void FormShow();
    // Closing after a failure: frees the SQL lines, disconnects and closes every query.
    void FormClose();
    // Shows the text in the "Aviso" box, then ends the run.
    [[noreturn]] void EncerrarComAviso(const QString& texto);
    // Shows the step's text at once.
    void MostrarSituacao(const QString& texto);

private:
    void Executar();
    QStringList m_linhasSQL;
};

extern TFormGerarPDF* FormGerarPDF;

// Creates the window with its first text, runs it and frees it; true only when it ended with OK
// (it never does: both ends of the run close it otherwise).
bool GerarRelatorio(const QString& texto);
