/*
 * Builds and owns the report component, its designer settings, every export filter and the e-mail
 * export, registering each filter for the whole process on construction and unregistering it on
 * destruction. The data module's creation steps then wire the report to the connection and to a
 * report dataset over the calling screen's rows, declare the QuotedStr script function, whose
 * calls reach frxReport1UserFunction through the handler set in the constructor, and read the
 * one-shot EMAIL.INI into thirteen held strings. ConfigurarEmail turns those strings into the mail
 * export's fields. If it runs before LerConfiguracaoEmail, it copies the still-empty settings.
 */
#include "data/UntRelatorioComponentes.h"

#include "platform/core/Environment.h"
#include "platform/core/TextDecoding.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSource.h"
#include "platform/report/ClientDataSetReportData.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/script/Declaration.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

using namespace platform::report;

namespace {

const QString kArquivoEmail = QStringLiteral("EMAIL.INI");
const QString kSecaoEmail = QStringLiteral("EMAIL");

// The keys of one section of an ini file, as Windows reads them: section and key names
// without regard to case, the first occurrence wins, the value is the text after the
// first "=" without surrounding blanks (and without one pair of enclosing quotes).
QHash<QString, QString> LerSecaoIni(const QString& texto, const QString& secao)
{
    QHash<QString, QString> valores;
    bool dentro = false;
    // Splits on CRLF, CR or LF alike, so a file saved with any line ending reads the same:
    // "a=1\r\nb=2" gives two lines.
    for (QString linha : texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        linha = linha.trimmed();
        // Blank lines and ';' comment lines are skipped whether or not they fall inside the
        // section.
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')))
            continue;
        if (linha.startsWith(QLatin1Char('['))) {
            const int fim = linha.indexOf(QLatin1Char(']'));
            // Every header line resets the state, so reading stops at the next section. "[ email
            // ]" matches because the name is trimmed and compared without case, while "[EMAIL"
            // with no closing bracket turns reading off.
            dentro = fim > 0 && linha.mid(1, fim - 1).trimmed().compare(secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int igual = linha.indexOf(QLatin1Char('='));
        // Lines outside the section, lines with no "=", and lines starting with "=" (an empty key)
        // are dropped.
        if (!dentro || igual <= 0)
            continue;
        // Keys are upper-cased, so lookups by "MSG_ASSUNTO" find "msg_assunto=" too.
        const QString chave = linha.left(igual).trimmed().toUpper();
        QString valor = linha.mid(igual + 1).trimmed();
        // Only a matching pair is removed: "\"abc\"" gives abc, "\"abc'" stays as written, and a
        // lone quote character (size 1) is kept.
        if (valor.size() >= 2 && (valor.startsWith(QLatin1Char('"')) || valor.startsWith(QLatin1Char('\''))) &&
            valor.endsWith(valor.at(0)))
            valor = valor.mid(1, valor.size() - 2);
        // A key repeated later in the section, or in a second section of the same name, keeps its
        // first value.
        if (!valores.contains(chave))
            valores.insert(chave, valor);
    }
    return valores;
}

// The value as a whole number, or the fallback when it is not one.
int InteiroOuPadrao(const QString& valor, int padrao)
{
    bool ok = false;
    // Base 10 after trimming: " 587 " gives 587, while "25a", an empty text or a value beyond the
    // int range fail and give the fallback.
    const int n = valor.trimmed().toInt(&ok, 10);
    return ok ? n : padrao;
}

// "Lines.Text := valor": an empty text gives no lines.
QStringList Linhas(const QString& valor)
{
    if (valor.isEmpty())
        return {};
    QStringList linhas = valor.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A trailing line break adds no empty last line: "a\r\nb\r\n" gives ["a","b"], while "\r\n"
    // alone gives one empty line.
    if (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

} // namespace

// Pascal-style quoting: O'Brien gives 'O''Brien', and an empty text gives ''.
QString TextoEntreAspas(const QString& texto)
{
    QString s = texto;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

TComponentesRelatorio::TComponentesRelatorio()
{
    frxReport1 = new Report();
    frxReport1->setObjectName(QStringLiteral("frxReport1"));
    frxReport1->printIfEmpty = false;
    frxReport1->clear();

    Designer = new DesignerSettings();
    Designer->defaultScriptLanguage = QStringLiteral("PascalScript");
    Designer->templateExtension = QStringLiteral("fr3");
    // The designer settings object stays owned by this class and is deleted last in the
    // destructor.
    frxReport1->setDesignerSettings(Designer);

    frxPDFExport1 = new PdfExport();
    frxPDFExport1->embedFonts = true;
    frxPDFExport1->background = false;
    frxPDFExport1->author = QStringLiteral("Gerador de Relatórios");
    frxPDFExport1->subject = QStringLiteral("Relatório do Gerador de Relatórios");
    frxPDFExport1->creator = QStringLiteral("Gerador de Relatórios");

    frxHTMLExport1 = new HtmlExport(false);
    frxHTML5DivExport1 = new HtmlExport(true);
    frxCSVExport1 = new CsvExport();
    // The CSV filter separates fields with ';' rather than a comma.
    frxCSVExport1->separator = QStringLiteral(";");
    frxSimpleTextExport1 = new TextExport();
    frxBMPExport1 = new ImageExport(ImageExport::Format::Bmp);
    frxJPEGExport1 = new ImageExport(ImageExport::Format::Jpeg);
    frxTIFFExport1 = new ImageExport(ImageExport::Format::Tiff);
    frxPNGExport1 = new ImageExport(ImageExport::Format::Png);
    frxGIFExport1 = new GifExport();
    frxHTML4DivExport1 = new Html4DivExport();
    frxXMLExport1 = new ExcelXmlExport();
    frxXMLExport1->background = true;
    frxXLSXExport1 = new XlsxExport();
    frxXLSXExport1->pictures = true;
    frxXLSXExport1->openAfterExport = false;
    frxBIFFExport1 = new BiffExport();
    frxBIFFExport1->rowHeightScale = 1.0;
    frxBIFFExport1->inaccuracy = 10.0;
    frxBIFFExport1->fitToPages = false;
    frxBIFFExport1->pictures = true;
    frxBIFFExport1->company = QStringLiteral("Gerador de Relatórios");
    frxDOCXExport1 = new DocxExport();
    frxDOCXExport1->pictures = true;
    frxDOCXExport1->openAfterExport = false;
    frxPPTXExport1 = new PptxExport();
    frxPPTXExport1->pictures = true;
    frxPPTXExport1->openAfterExport = false;
    frxODSExport1 = new OdsExport();
    frxODSExport1->background = true;
    frxODSExport1->language = QStringLiteral("en");
    frxODSExport1->creator = QStringLiteral("Gerador de Relatórios");
    frxODTExport1 = new OdtExport();
    frxODTExport1->pictures = true;
    frxODTExport1->background = true;
    frxODTExport1->language = QStringLiteral("en");
    frxODTExport1->creator = QStringLiteral("Gerador de Relatórios");
    frxRTFExport1 = new RtfExport();
    frxRTFExport1->pictures = true;
    frxDBFExport1 = new DbfExport();
    frxTXTExport1 = new MatrixTextExport();
    frxTXTExport1->scaleX = 1.0;
    frxTXTExport1->scaleY = 1.0;
    frxTXTExport1->pageBreaks = true;
    frxTXTExport1->emptyLines = false;
    frxTXTExport1->leadingBlanks = false;
    frxDotMatrixExport1 = new MatrixPrinterExport();
    frxDotMatrixExport1->model = 0;
    frxDotMatrixExport1->graphicFrames = false;
    frxDotMatrixExport1->toFile = false;

    // The e-mail export's design values; ConfigurarEmail replaces them.
    frxMailExport1 = new MailExport();
    // These values apply only until ConfigurarEmail copies the settings read from EMAIL.INI over
    // every one of them.
    frxMailExport1->showDialog = true;
    frxMailExport1->address = QStringLiteral("relatorios@example.com");
    frxMailExport1->subject = QStringLiteral("Relatório do Sistema");
    frxMailExport1->lines = QStringList{QStringLiteral("Segue o relatório em anexo.")};
    frxMailExport1->confirmReading = false;
    frxMailExport1->fromName = QStringLiteral("Gerador de Relatórios");
    frxMailExport1->fromMail = QStringLiteral("relatorios@example.com");
    frxMailExport1->fromCompany = QStringLiteral("Gerador de Relatórios");
    frxMailExport1->signature = QStringList{QStringLiteral("Gerador de Relatórios")};
    frxMailExport1->smtpHost = QStringLiteral("smtp.example.com");
    frxMailExport1->smtpPort = 587;
    frxMailExport1->login.clear();
    frxMailExport1->password.clear();
    frxMailExport1->timeOut = 60;

    // Every filter serves every preview of the process; a progress window while exporting,
    // an existing file overwritten without asking.
    for (ExportFilter* f : FiltrosExportacao()) {
        f->showProgress = true;
        f->overwritePrompt = false;
        // Only filters listed by FiltrosExportacao get these flags and are registered. The
        // destructor unregisters the same list, so a new filter must be added there as well as
        // created here.
        registerExportFilter(f);
    }

    // The PDF and mail filters are also attached to the report itself, besides being registered.
    frxReport1->setPdfExport(frxPDFExport1);
    frxReport1->setMailExport(frxMailExport1);
    // The handler captures this. The destructor deletes frxReport1 before anything else, so the
    // report never outlives the object the handler calls.
    frxReport1->setUserFunctionHandler(
        [this](const QString& nome, const QVector<platform::script::Value>& parametros) {
            return frxReport1UserFunction(nome, parametros);
        });
}

TComponentesRelatorio::~TComponentesRelatorio()
{
    // Filters are unregistered first, while every pointer in the list is still valid.
    for (ExportFilter* f : FiltrosExportacao())
        unregisterExportFilter(f);
    delete frxReport1; // before the datasets it names
    frxReport1 = nullptr;
    // The report dataset is freed only after the report that received it through addDataSet.
    m_dadosRelatorio.reset();
    DSDadosRelatorio = nullptr;
    // The filters and then Designer are deleted in exactly the reverse of their creation order.
    delete frxMailExport1;
    delete frxDotMatrixExport1;
    delete frxTXTExport1;
    delete frxDBFExport1;
    delete frxRTFExport1;
    delete frxODTExport1;
    delete frxODSExport1;
    delete frxPPTXExport1;
    delete frxDOCXExport1;
    delete frxBIFFExport1;
    delete frxXLSXExport1;
    delete frxXMLExport1;
    delete frxHTML4DivExport1;
    delete frxGIFExport1;
    delete frxPNGExport1;
    delete frxTIFFExport1;
    delete frxJPEGExport1;
    delete frxBMPExport1;
    delete frxSimpleTextExport1;
    delete frxCSVExport1;
    delete frxHTML5DivExport1;
    delete frxHTMLExport1;
    delete frxPDFExport1;
    delete Designer;
}

QList<ExportFilter*> TComponentesRelatorio::FiltrosExportacao() const
{
    // The twenty-three filters the constructor creates, each listed once; the registration loop
    // and the destructor both walk this list.
    return {frxPDFExport1,      frxHTMLExport1,     frxHTML4DivExport1,   frxHTML5DivExport1, frxXMLExport1,
            frxXLSXExport1,     frxBIFFExport1,     frxDOCXExport1,     frxPPTXExport1,       frxODSExport1,      frxODTExport1,
            frxRTFExport1,      frxCSVExport1,      frxSimpleTextExport1, frxTXTExport1,      frxDotMatrixExport1,
            frxDBFExport1,      frxBMPExport1,      frxJPEGExport1,       frxTIFFExport1,     frxPNGExport1,
            frxGIFExport1,      frxMailExport1};
}

void TComponentesRelatorio::LigarComponentesRelatorio(platform::Connection* conexao,
                                                      platform::DataSource* dadosRelatorios)
{
    // The templates' own queries run on the module's connection.
    frxReport1->setDefaultConnection(conexao);
    // The calling screen's rows, seen by the templates as "DadosRelatorio".
    m_dadosRelatorio = std::make_unique<ClientDataSetReportData>(QStringLiteral("DadosRelatorio"),
                                                                 dadosRelatorios ? dadosRelatorios->dataSet() : nullptr);
    // DSDadosRelatorio is a non-owning view of m_dadosRelatorio. With a null data source, the
    // report dataset is built over no dataset.
    DSDadosRelatorio = m_dadosRelatorio.get();
    frxReport1->addDataSet(DSDadosRelatorio);
}

void TComponentesRelatorio::AdicionarFuncaoQuotedStr()
{
    // Declares the signature under the "Minhas Funções" category so templates can call it. The
    // call itself is answered by frxReport1UserFunction.
    frxReport1->addFunction(QStringLiteral("function QuotedStr(const S: string): string"),
                            QStringLiteral("Minhas Funções"), QStringLiteral("Retorna uma String entre aspas."));
}

platform::script::Value TComponentesRelatorio::frxReport1UserFunction(const QString& MethodName,
                                                                      const QVector<platform::script::Value>& Params)
{
    // The name is compared after ASCII upper-casing, so "quotedstr" and "QuotedStr" both match;
    // any other name gives an empty Value.
    if (platform::script::asciiUpper(MethodName) == QStringLiteral("QUOTEDSTR"))
        // A value that cannot be converted to text fails the call (conversion error).
        return platform::script::Value::fromText(TextoEntreAspas(Params.value(0).toText()));
    return platform::script::Value();
}

void TComponentesRelatorio::LerConfiguracaoEmail()
{
    // The file name as the calling program wrote it, whatever its letter case.
    const QDir pasta(platform::programFolder());
    const QStringList achados = pasta.entryList(QStringList{kArquivoEmail}, QDir::Files);
    // With no file, the held settings keep whatever they had before, which is empty on the first
    // call.
    if (achados.isEmpty())
        return;
    // If several names differ only in case, the first one listed is used.
    const QString caminho = pasta.filePath(achados.first());
    QString texto;
    // An unreadable file is left in place, so the next call tries it again.
    if (!platform::readTextFile(caminho, &texto))
        return;
    const QHash<QString, QString> v = LerSecaoIni(texto, kSecaoEmail);
    // A key that is present but empty gives an empty text, not the default. For example,
    // "CONEXAO_PORTA=" stores "", and ConfigurarEmail then falls back to 25 anyway.
    auto ler = [&](const char* chave, const QString& padrao) {
        const QString k = QString::fromLatin1(chave);
        return AparaTexto(v.contains(k) ? v.value(k) : padrao);
    };
    FMsgDestinatario = ler("MSG_DESTINATARIO", QString());
    FMsgAssunto = ler("MSG_ASSUNTO", QString());
    FMsgTexto = ler("MSG_TEXTO", QString());
    // Defaults to "N", so with no key the read receipt stays off.
    FMsgConfirmaLeitura = ler("MSG_CONFIRMA_LEITURA", QStringLiteral("N"));
    FEmitenteNome = ler("EMITENTE_NOME", QString());
    FEmitenteEmail = ler("EMITENTE_EMAIL", QString());
    FEmitenteOrganizacao = ler("EMITENTE_ORGANIZACAO", QString());
    FEmitenteAssinatura = ler("EMITENTE_ASSINATURA", QString());
    FConexaoServidor = ler("CONEXAO_SERVIDOR", QString());
    FConexaoPorta = ler("CONEXAO_PORTA", QStringLiteral("25"));
    FConexaoLogin = ler("CONEXAO_LOGIN", QString());
    FConexaoTimeOut = ler("CONEXAO_TIME_OUT", QStringLiteral("60"));
    FConexaoSenha = ler("CONEXAO_SENHA", QString());
    // A hand-over file: gone once read. When it cannot be deleted it is read again next time.
    QFile::remove(caminho);
}

void TComponentesRelatorio::ConfigurarEmail()
{
    MailExport& m = *frxMailExport1;
    m.address = FMsgDestinatario;
    m.subject = FMsgAssunto;
    // Each line break in the message text starts a new line: "Olá\nSegue" gives two lines, and an
    // empty text gives none.
    m.lines = Linhas(FMsgTexto);
    m.confirmReading = FMsgConfirmaLeitura == QStringLiteral("S");
    m.fromName = FEmitenteNome;
    m.fromMail = FEmitenteEmail;
    m.fromCompany = FEmitenteOrganizacao;
    m.signature = Linhas(FEmitenteAssinatura);
    m.smtpHost = FConexaoServidor;
    // "587" gives 587, while "", "abc" or "25.0" give 25; the time-out below follows the same rule
    // with 60.
    m.smtpPort = InteiroOuPadrao(FConexaoPorta, 25);
    m.login = FConexaoLogin;
    m.timeOut = InteiroOuPadrao(FConexaoTimeOut, 60);
    m.password = FConexaoSenha;
}
