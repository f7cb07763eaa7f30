#include "reports/UntGerarPDF.h"

#include "common/UCatalogo.h"
#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/ui/UserInteraction.h"
#include "reports/URelatorioComandos.h"
#include "common/URelatorioLayout.h"
#include "shell/UVariaveis.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>

TFormGerarPDF* FormGerarPDF = nullptr;

namespace {

using platform::ClientDataSet;

// The engine shows nothing in silent mode: its error goes to standard error, so that an
// unattended failure leaves a trace while the run keeps its order and exit code.
void RegistrarFalhaMotor()
{
    const QString erro = ModuloDados().frxReport1->lastError();
    RegistrarErroPadrao(QString::fromUtf8("falha ao gerar o relatório: ") + (erro.isEmpty() ? QStringLiteral("?") : erro));
}

// The follow-up program, started directly (no shell, no parsing of the path) and detached.
void IniciarPrograma()
{
    if (ExecutarPrograma != QLatin1String("S") || AparaTexto(CaminhoPrograma).isEmpty())
        return;
    const QString caminho = platform::resolveCaseInsensitive(
        QDir::isAbsolutePath(CaminhoPrograma) ? CaminhoPrograma : platform::programFolder() + CaminhoPrograma);
    if (!platform::fileExistsCaseInsensitive(caminho))
        return;
    if (!QProcess::startDetached(caminho, QStringList()))
        RegistrarErroPadrao(QString::fromUtf8("não foi possível iniciar o programa: ") + caminho);
}

// The window's pictures are drawn here: reading a picture file makes Qt load every image-format
// plugin of the system to learn the file's format, a cost every unattended run would pay.
QPixmap SimboloPdf()
{
    QPixmap figura(48, 48);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath folha;
    folha.moveTo(10, 3);
    folha.lineTo(31, 3);
    folha.lineTo(40, 12);
    folha.lineTo(40, 45);
    folha.lineTo(10, 45);
    folha.closeSubpath();
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    p.setBrush(Qt::white);
    p.drawPath(folha);
    p.drawPolyline(QPolygonF({QPointF(31, 3), QPointF(31, 12), QPointF(40, 12)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC4, 0x1E, 0x1E));
    const QRectF faixa(4, 22, 34, 14);
    p.drawRoundedRect(faixa, 2, 2);
    QFont letras = p.font();
    letras.setBold(true);
    letras.setPixelSize(11);
    p.setFont(letras);
    p.setPen(Qt::white);
    p.drawText(faixa, Qt::AlignCenter, QStringLiteral("PDF"));
    return figura;
}

QPixmap SimboloImpressora()
{
    QPixmap figura(48, 48);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14, 4, 20, 14)); // the sheet going in
    p.setBrush(QColor(0x70, 0x78, 0x80));
    p.drawRoundedRect(QRectF(5, 16, 38, 18), 3, 3); // the body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12, 28, 24, 16)); // the printed sheet
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    for (int y = 33; y <= 41; y += 4)
        p.drawLine(QPointF(16, y), QPointF(32, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xB0, 0x3C));
    p.drawEllipse(QPointF(37, 21), 1.8, 1.8); // the power light
    return figura;
}

} // namespace

TFormGerarPDF::TFormGerarPDF(QWidget* parent) : QDialog(parent)
{
    if (!FormGerarPDF)
        FormGerarPDF = this;
    setObjectName(QStringLiteral("FormGerarPDF"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(paleta);

    auto* raiz = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    raiz->addWidget(GroupBox1);
    auto* linha = new QHBoxLayout(GroupBox1);
    auto* figuras = new QVBoxLayout;
    ImagePDF = new QLabel(GroupBox1);
    ImagePDF->setObjectName(QStringLiteral("ImagePDF"));
    ImagePDF->setPixmap(SimboloPdf());
    ImageImpressora = new QLabel(GroupBox1);
    ImageImpressora->setObjectName(QStringLiteral("ImageImpressora"));
    ImageImpressora->setPixmap(SimboloImpressora());
    figuras->addWidget(ImagePDF);
    figuras->addWidget(ImageImpressora);
    linha->addLayout(figuras);
    auto* textos = new QVBoxLayout;
    QFont negrito = font();
    negrito.setBold(true);
    Label2 = new QLabel(QStringLiteral("Aguarde..."), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(negrito);
    Msg = new QLabel(QString::fromUtf8("Mensagem padrão..."), GroupBox1);
    Msg->setTextFormat(Qt::PlainText);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->setFont(negrito);
    Msg->setWordWrap(true);
    Msg->setMinimumWidth(300);
    textos->addWidget(Label2);
    textos->addWidget(Msg);
    linha->addLayout(textos, 1);
    resize(420, 110);
}

TFormGerarPDF::~TFormGerarPDF()
{
    if (FormGerarPDF == this)
        FormGerarPDF = nullptr;
}

void TFormGerarPDF::MostrarSituacao(const QString& texto)
{
    Msg->setText(texto);
    Msg->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormGerarPDF::EncerrarComAviso(const QString& texto)
{
    DialogoMensagem(QStringLiteral("Aviso"), texto, platform::ui::DialogKind::Information,
                    {platform::ui::ModalResult::Ok}, platform::ui::ModalResult::Ok);
    throw platform::SilentAbort();
}

void TFormGerarPDF::FormShow()
{
    // Every failure closes the window with Cancel through FormClose; the run ends either way.
    try {
        Executar();
        setResult(QDialog::Rejected);
    } catch (const platform::SilentAbort&) {
        FormClose();
        setResult(QDialog::Rejected);
    } catch (const std::exception& e) {
        // A database's failure, say: the caller's log has it too.
        RegistrarErroPadrao(platform::errorText(e));
        platform::ui::current().errorBox(platform::errorText(e));
        FormClose();
        setResult(QDialog::Rejected);
    }
}

void TFormGerarPDF::FormClose()
{
    m_linhasSQL.clear();
    DesligarModulo(true);
}

void TFormGerarPDF::Executar()
{
    ImageImpressora->setVisible(TipoImpressao == QLatin1String("1"));
    ImagePDF->setVisible(TipoImpressao == QLatin1String("2"));
    CaminhoSistema = platform::programFolder();
    CaminhoRelatorios = MontarCaminhoRelatorios();
    platform::pause(500);

    if (!LerArquivoConsulta(m_linhasSQL))
        EncerrarComAviso(QString::fromUtf8("É preciso informar o arquivo com a consulta SQL!"));
    if (m_linhasSQL.isEmpty())
        EncerrarComAviso(QString::fromUtf8("É preciso informar a consulta SQL!"));

    ClientDataSet& relatorios = *ModuloDados().CDConfigRelatorios;
    InstrucaoSQL = ConsultaRelatoriosTela();
    AbrirConsulta(relatorios, InstrucaoSQL);
    if (relatorios.isEmpty()) {
        relatorios.close();
        EncerrarComAviso(QString::fromUtf8("Não existe relatório para essa opção!"));
    }
    relatorios.first();
    const platform::Field* modelo = relatorios.fieldByName(QStringLiteral("CONFR_ARQUIVO"));
    if (modelo->isNull() || modelo->asBytes().isEmpty())
        EncerrarComAviso(QString::fromUtf8("Não existem relatórios gerados!"));

    MostrarSituacao(QStringLiteral("Abrindo consulta SQL!"));
    ClientDataSet& dados = *ModuloDados().CDDadosRelatorios;
    AbrirDadosRelatorio(m_linhasSQL, [this](const QString& erro) {
        const QString texto = QStringLiteral("Erro ao tentar carregar a consulta SQL! ") + erro;
        RegistrarErroPadrao(texto);
        EncerrarComAviso(texto);
    });

    MostrarSituacao(QString::fromUtf8("Gerando relatório!"));
    const QString caminho = CaminhoCopiaTrabalho(relatorios.fieldByName(QStringLiteral("CONFR_NOME_ARQUIVO"))->asString());
    try {
        CriarPastas(CaminhoRelatorios);
    } catch (const std::exception& e) {
        EncerrarComAviso(MensagemErroGravacao(caminho, platform::errorText(e)));
    }
    MotorRelatorio::DefinirApelidosCampos();
    GravarCopiaTrabalho(modelo->asBytes(), caminho);

    // The key filter: only the rows with the first row's key value reach the report.
    TFiltroChave filtro;
    filtro.Aplicar(dados, relatorios.fieldByName(QStringLiteral("CONFR_FILTRAR"))->asString(),
                   relatorios.fieldByName(QStringLiteral("CONFR_CAMPO_CHAVE"))->asString());

    platform::report::Report& relatorio = *ModuloDados().frxReport1;
    MotorRelatorio::ConfigurarEmail();
    // Silent before the load too: nothing may wait for a click in an unattended run.
    relatorio.showPrintDialog = false;
    relatorio.showProgress = false;
    relatorio.silentMode = true;
    const bool carregado = relatorio.loadFromFile(caminho) || relatorio.lastError().isEmpty();

    if (!carregado) {
        RegistrarFalhaMotor();
    } else if (TipoImpressao == QLatin1String("1")) {
        MostrarSituacao(QString::fromUtf8("Imprimindo relatório!"));
        if (!relatorio.prepare() || !relatorio.print())
            RegistrarFalhaMotor();
    } else if (TipoImpressao == QLatin1String("2")) {
        MostrarSituacao(QStringLiteral("Gerando arquivo PDF!"));
        platform::report::PdfExport& pdf = *ModuloDados().frxPDFExport1;
        pdf.embedFonts = true;
        pdf.compressed = false;
        pdf.background = true;
        pdf.showProgress = false;
        pdf.showDialog = false;
        pdf.defaultFolder.clear();
        // Its folders found with their letters' case ignored, an existing file of that name in any
        // case replaced under its own name, a new one written upper-cased; a missing folder is not
        // created.
        pdf.fileName = platform::upperCaseFileName(CaminhoPDF);
        if (!relatorio.prepare() || !relatorio.exportTo(pdf))
            RegistrarFalhaMotor();
    } else if (TipoImpressao == QLatin1String("3")) {
        MostrarSituacao(QString::fromUtf8("Gerando relatório!"));
        if (relatorio.prepare())
            relatorio.showPreparedReport();
        else
            RegistrarFalhaMotor();
    }

    filtro.Desfazer();
    IniciarPrograma();
}

bool GerarRelatorio(const QString& texto)
{
    // The run is the window's show step: the window is shown (modal, on top), works, and is freed.
    FormGerarPDF = new TFormGerarPDF();
    TFormGerarPDF* janela = FormGerarPDF;
    janela->Msg->setText(texto);
    // Where nobody can see it (a run on the offscreen platform) the window is not shown: drawing it
    // would only cost the run its time.
    if (platform::ui::current().showsWindows()) {
        janela->adjustSize();
        if (QScreen* tela = janela->screen())
            janela->move(tela->availableGeometry().center() - janela->rect().center());
        janela->show();
        janela->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    bool ok = false;
    try {
        janela->FormShow();
        ok = janela->result() == QDialog::Accepted;
    } catch (...) {
        delete janela;
        FormGerarPDF = nullptr;
        throw;
    }
    janela->hide();
    delete janela;
    FormGerarPDF = nullptr;
    return ok;
}
