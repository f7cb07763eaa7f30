/*
 * Tests the Report class without the data module: loading and clearing templates, preparing over
 * an in-memory dataset with a script function answered by a handler, CSV and PDF export, errors
 * shown or kept silent, empty reports, the preview, printing and the designer hook. customers
 * builds a MemoryData named DadosRelatorio, writeTemplate saves a template with a title band and a
 * data band over that dataset, and addQuoting registers QuotedStr with a handler that quotes its
 * argument. Tests add the function and the dataset to the report, load the template, then prepare
 * or call an output method. PDF files are read back through the external pdftotext tool.
 */
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/Report.h"
#include "platform/report/designer/ReportDesignerSettings.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace platform;
using namespace platform::report;

namespace {

// Rows held in memory.
class MemoryData : public ReportDataSet {
public:
    // Fields and rows are moved in; each row must hold one value per field, in the order of the
    // field names.
    MemoryData(const QString& name, QStringList fields, QVector<QVector<script::Value>> rows)
        : m_fields(std::move(fields)), m_rows(std::move(rows))
    {
        setName(name);
    }
    int fieldCount() const override { return m_fields.size(); }
    // QStringList::value gives an empty name for an index out of range.
    QString fieldName(int i) const override { return m_fields.value(i); }
    int rowCount() const override { return m_rows.size(); }
    // The caller must pass a row below rowCount() and a field below fieldCount(); the vectors are
    // indexed without checks.
    script::Value value(int row, int field) const override { return m_rows[row][field]; }

private:
    QStringList m_fields;
    QVector<QVector<script::Value>> m_rows;
};

// Names repeat every three rows and codes count from 1, so customers(4) ends with O'Brien, code 4;
// customers(0) has no rows.
MemoryData customers(int count = 3)
{
    QVector<QVector<script::Value>> rows;
    // The apostrophe in O'Brien tests the quoting, and the accented names test the output
    // encodings.
    const QStringList names{QStringLiteral("O'Brien"), QStringLiteral("Ana Lúcia"), QStringLiteral("Zé")};
    for (int i = 0; i < count; ++i)
        rows.append({script::Value::fromText(names[i % 3]), script::Value::fromInteger(i + 1)});
    // The dataset is named DadosRelatorio, the name the template's data band and expressions use.
    return MemoryData(QStringLiteral("DadosRelatorio"), {QStringLiteral("NOME"), QStringLiteral("CODIGO")}, rows);
}

// The size is in the template's Length units; the height of 50 fits within both bands.
ReportObject textObject(const QString& text, Length left, Length width = 800)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.text = text;
    o.left = left;
    o.width = width;
    o.height = 50;
    return o;
}

// A title and one line per row: the code and the name quoted by the added function.
QString writeTemplate(const QString& folder, const QString& title = QStringLiteral("Clientes"))
{
    Template t;
    t.settings.title = title;
    Band header;
    // The title band prints once, before the rows.
    header.type = BandType::ReportTitle;
    header.name = QStringLiteral("Titulo");
    header.height = 80;
    header.objects << textObject(QStringLiteral("Relação de clientes"), 0, 1500);
    Band data;
    data.type = BandType::MasterData;
    data.name = QStringLiteral("Dados");
    // The data band repeats for each row of the dataset named here; with no rows it prints
    // nothing.
    data.dataSet = QStringLiteral("DadosRelatorio");
    data.height = 60;
    // The function is written in lower case in the template; prepareWithUserFunction expects the
    // handler to receive it in upper case.
    data.objects << textObject(QStringLiteral("[<DadosRelatorio.\"CODIGO\">]"), 0, 300)
                 << textObject(QStringLiteral("[quotedstr(<DadosRelatorio.\"NOME\">)]"), 400, 1000);
    t.bands << header << data;
    // The file name ends in .FR3, the template extension the reports use.
    const QString path = folder + QStringLiteral("CLIENTES.FR3");
    saveTemplate(t, path);
    return path;
}

QString pdfText(const QString& file)
{
    QProcess p;
    // -layout keeps the page's text positions, and - sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // After 30 s, or when the tool cannot start, the result is empty, so the content checks fail
    // instead of hanging.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The report with the quoting function the data module adds.
void addQuoting(Report& report, QStringList* calls = nullptr)
{
    // Registers the declaration, the category and the description that the data module gives
    // QuotedStr.
    report.addFunction(QStringLiteral("function QuotedStr(const S: string): string"), QStringLiteral("Minhas Funções"),
                       QStringLiteral("Retorna uma String entre aspas."));
    // The handler ignores the function's name and quotes its first argument, doubling the inner
    // quotes: O'Brien becomes 'O''Brien'. When calls is given, the name of each call is recorded
    // there.
    report.setUserFunctionHandler([calls](const QString& name, const QVector<script::Value>& params) {
        if (calls)
            calls->append(name);
        // QVector::value gives a default Value when there is no argument.
        QString s = params.value(0).toText();
        return script::Value::fromText(QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) +
                                       QLatin1Char('\''));
    });
}

} // namespace

class TestOutputReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadClearAndFileName()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        Report report;
        // A missing file returns false, but raises no message and leaves lastError empty.
        QVERIFY(!report.loadFromFile(folder + QStringLiteral("FALTA.FR3"))); // missing: no error
        QVERIFY(seam.messages().isEmpty());
        QVERIFY(report.lastError().isEmpty());
        QVERIFY(report.fileName().isEmpty());

        const QString path = writeTemplate(folder);
        QVERIFY(report.loadFromFile(path));
        QCOMPARE(report.fileName(), path);
        // Two bands: the title band and the data band.
        QCOMPARE(report.reportTemplate().bands.size(), 2);
        // clear empties the template and the file name, and printIfEmpty is expected to be off
        // again afterwards.
        report.clear();
        QVERIFY(report.reportTemplate().bands.isEmpty());
        QVERIFY(report.fileName().isEmpty());
        QVERIFY(!report.reportTemplate().settings.printIfEmpty);
        // setFileName only changes the name; nothing is loaded from it.
        report.setFileName(QStringLiteral("REL_101010.FR3"));
        QCOMPARE(report.fileName(), QStringLiteral("REL_101010.FR3"));
    }

    // Prepared over a dataset, with the added function answered by the handler; CSV export.
    void prepareWithUserFunction()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        MemoryData data = customers();
        Report report;
        QStringList calls;
        addQuoting(report, &calls);
        // The report keeps the dataset's address; data is declared before report, so it is
        // destroyed after it.
        report.addDataSet(&data);
        // Datasets are found by name without regard to letter case.
        QCOMPARE(report.dataSet(QStringLiteral("dadosrelatorio")), &data);
        report.showProgress = false;
        QVERIFY(report.loadFromFile(writeTemplate(folder)));
        QVERIFY2(report.prepare(), qPrintable(report.lastError()));
        // One call per row; the name reaches the handler in upper case although the template
        // writes quotedstr.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0], QStringLiteral("QUOTEDSTR"));
        // The prepared report takes its title from the template's settings.
        QCOMPARE(report.preparedReport().title, QStringLiteral("Clientes"));

        CsvExport csv;
        csv.fileName = folder + QStringLiteral("x.csv");
        csv.showDialog = false;
        csv.showProgress = false;
        QVERIFY(report.exportTo(csv));
        QFile f(csv.fileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString out = fromWindows1252(f.readAll());
        // Each CSV row holds the code and then the quoted name, separated by a semicolon.
        QVERIFY2(out.contains(QStringLiteral("1;'O''Brien'")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("2;'Ana Lúcia'")));
    }

    // The PDF filter writes the prepared pages; pdftotext reads them back.
    void pdfExport()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        MemoryData data = customers();
        Report report;
        addQuoting(report);
        report.addDataSet(&data);
        report.showProgress = false;
        QVERIFY(report.loadFromFile(writeTemplate(folder)));
        QVERIFY(report.prepare());
        PdfExport pdf;
        pdf.fileName = folder + QStringLiteral("CLIENTES.PDF");
        pdf.showDialog = false;
        pdf.showProgress = false;
        // exportTo writes the already prepared pages; on failure the report's lastError is
        // printed.
        QVERIFY2(report.exportTo(pdf), qPrintable(report.lastError()));
        const QString text = pdfText(pdf.fileName);
        QVERIFY2(text.contains(QStringLiteral("Relação de clientes")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("'O''Brien'")));
    }

    // Errors of the engine: a message box, or in silent mode nothing but lastError().
    void errorsAndSilentMode_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("shown") << false;
        QTest::newRow("silent") << true;
    }
    void errorsAndSilentMode()
    {
        QFETCH(bool, silent);
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        Report report;
        // Silent mode decides whether the errors below also produce message boxes.
        report.silentMode = silent;
        report.showProgress = false;
        // A template whose function is unknown fails to prepare.
        Template t;
        // The function called in the title band is not registered, so evaluating the band fails.
        Band b;
        b.type = BandType::ReportTitle;
        b.height = 50;
        b.objects << textObject(QStringLiteral("[FuncaoQueNaoExiste(1)]"), 0);
        t.bands << b;
        saveTemplate(t, folder + QStringLiteral("ERRO.FR3"));
        QVERIFY(report.loadFromFile(folder + QStringLiteral("ERRO.FR3")));
        // A failed prepare leaves an error text and no prepared report.
        QVERIFY(!report.prepare());
        QVERIFY(!report.lastError().isEmpty());
        QVERIFY(!report.isPrepared());
        // An unreadable file.
        QFile bad(folder + QStringLiteral("RUIM.FR3"));
        // Text that is not a template makes loadFromFile fail.
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("isto não é um relatório");
        bad.close();
        QVERIFY(!report.loadFromFile(bad.fileName()));
        QVERIFY(!report.lastError().isEmpty());
        // Shown mode gives one message for the failed prepare and one for the failed load; silent
        // mode gives none.
        QCOMPARE(seam.messages().size(), silent ? 0 : 2);
        if (!silent)
            QVERIFY(seam.messages()[0].kind == ui::DialogKind::Error);
        // Nothing prepared: an export prepares first and fails the same way, writing nothing.
        QVERIFY(report.loadFromFile(folder + QStringLiteral("ERRO.FR3")));
        // The error template is loaded again. Nothing is prepared, so exportTo prepares first,
        // fails the same way and creates no file.
        CsvExport csv;
        csv.fileName = folder + QStringLiteral("ERRO.CSV");
        csv.showDialog = false;
        QVERIFY(!report.exportTo(csv));
        QVERIFY(!QFile::exists(csv.fileName));
    }

    // After a template that cannot be loaded nothing is prepared or output, not even a blank
    // page, until a template is loaded again.
    void failedLoadOutputsNothing()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        MemoryData data = customers();
        Report report;
        addQuoting(report);
        report.addDataSet(&data);
        report.showProgress = false;
        const QString good = writeTemplate(folder);
        QFile bad(folder + QStringLiteral("RUIM.FR3"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        QFile source(good);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The good template cut after 200 bytes, which no longer parses.
        bad.write(source.readAll().left(200)); // truncated
        bad.close();
        // A good load and prepare come first, so a prepared report exists before the failed load.
        QVERIFY(report.loadFromFile(good));
        QVERIFY(report.prepare());
        QVERIFY(!report.loadFromFile(bad.fileName()));
        const QString loadError = report.lastError();
        QVERIFY(!loadError.isEmpty());
        // The failed load shows one message.
        QCOMPARE(seam.messages().size(), 1);

        PdfExport pdf;
        pdf.fileName = folder + QStringLiteral("RUIM.PDF");
        pdf.showDialog = false;
        pdf.showProgress = false;
        // After the failed load, prepare, exportTo, the preview and print all give nothing.
        // lastError keeps the load's text, no further message appears and no window opens.
        QVERIFY(!report.prepare());
        QVERIFY(!report.exportTo(pdf));
        report.showPreparedReport();
        QVERIFY(!report.print());
        QCOMPARE(report.lastError(), loadError);
        QVERIFY(!QFile::exists(pdf.fileName));
        QCOMPARE(seam.messages().size(), 1);
        QVERIFY(seam.modalWindows().isEmpty());

        // A good template again: output as usual.
        QVERIFY(report.loadFromFile(good));
        // Loading the good template again is enough: exportTo prepares on its own and writes the
        // PDF.
        QVERIFY2(report.exportTo(pdf), qPrintable(report.lastError()));
        QVERIFY(pdfText(pdf.fileName).contains(QStringLiteral("Relação de clientes")));
    }

    // No rows and printing of empty reports off: no file; a window tells the user, a silent
    // run leaves the notice in lastError() for its caller, writing nothing itself.
    void emptyReportWritesNoFile_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("window") << false;
        QTest::newRow("silent") << true;
    }
    void emptyReportWritesNoFile()
    {
        QFETCH(bool, silent);
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        // No rows, and printing of empty reports is off in the template.
        MemoryData data = customers(0);
        Report report;
        addQuoting(report);
        report.addDataSet(&data);
        report.showProgress = false;
        report.silentMode = silent;
        QVERIFY(report.loadFromFile(writeTemplate(folder)));
        PdfExport pdf;
        pdf.fileName = folder + QStringLiteral("VAZIO.PDF");
        pdf.showDialog = false;
        pdf.showProgress = false;

        // Standard error of this process goes to a file while the export runs.
        const QString errFile = folder + QStringLiteral("stderr.txt");
        // Flushed before the redirect, so output buffered earlier does not land in the file.
        std::fflush(stderr);
        // The original descriptor 2 is saved so it can be put back after the export.
        const int saved = dup(2);
        FILE* err = std::fopen(QFile::encodeName(errFile).constData(), "w");
        QVERIFY(err);
        // Descriptor 2 now points at the file, which captures whatever the export writes to
        // standard error.
        dup2(fileno(err), 2);
        const bool exported = report.exportTo(pdf);
        // Flushed while still redirected, so anything the export wrote reaches the file and not
        // the terminal.
        std::fflush(stderr);
        // Restores the original standard error and closes the saved copy.
        dup2(saved, 2);
        ::close(saved);
        std::fclose(err);

        // An empty report exports nothing, and lastError holds the empty notice.
        QVERIFY(!exported);
        QVERIFY(!QFile::exists(pdf.fileName));
        const QString empty = QString::fromUtf8("O relatório está vazio.");
        QCOMPARE(report.lastError(), empty);
        QFile errText(errFile);
        QVERIFY(errText.open(QIODevice::ReadOnly));
        const QString written = QString::fromLocal8Bit(errText.readAll());
        if (silent) {
            // The notice is the caller's to write (once), from lastError().
            QVERIFY(seam.messages().isEmpty());
            // In silent mode there is no message box and the notice is not written to standard
            // error either.
            QVERIFY2(!written.contains(empty), qPrintable(written));
        } else {
            // With a window, exactly one message appears, the notice, titled Aviso, and nothing
            // goes to standard error.
            QCOMPARE(seam.texts(), QStringList(empty));
            QCOMPARE(seam.messages().at(0).title, QStringLiteral("Aviso"));
            QVERIFY(!written.contains(empty));
        }
    }

    // The preview: run modally through the seam, driven through its own actions;
    // its PDF button uses the report's PDF export.
    void preview()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        // 120 rows fill more than one page, so the Next action has a page to go to.
        MemoryData data = customers(120); // several pages
        Report report;
        addQuoting(report);
        report.addDataSet(&data);
        report.showProgress = false;
        PdfExport pdf;
        pdf.showProgress = false;
        // The preview's PDF button uses this export; the test expects its own settings to stay
        // unchanged after the preview's run.
        report.setPdfExport(&pdf);
        QVERIFY(report.loadFromFile(writeTemplate(folder)));
        int pages = 0;
        bool found = false;
        // Runs when a modal dialog opens. Dialogs other than the preview are rejected; the preview
        // is driven through its actions, and its result is returned as the dialog's result.
        seam.onModal([&](QDialog* d) {
            auto* w = qobject_cast<PreviewWindow*>(d);
            if (!w)
                return int(QDialog::Rejected);
            pages = w->pageCount();
            w->action(QStringLiteral("actZoomIn"))->trigger();
            w->action(QStringLiteral("actNext"))->trigger();
            // The search is expected to ignore case: ana lúcia finds Ana Lúcia.
            found = w->find(QStringLiteral("ana lúcia"));
            // Registered before actPdf fires. When the PDF dialog opens, its fileName field is
            // filled in and the dialog accepted, so the file is written to the test folder.
            seam.onModalNamed(QStringLiteral("PdfExportDialog"), [&](QDialog* pdfDialog) {
                pdfDialog->findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(folder + QStringLiteral("DA_TELA.PDF"));
                pdfDialog->accept();
                return pdfDialog->result();
            });
            w->action(QStringLiteral("actPdf"))->trigger();
            // Closing the preview ends its modal run; its result is returned to the seam.
            w->action(QStringLiteral("actClose"))->trigger();
            return w->result();
        });
        // showReport prepares the report and opens the preview, which the handler above drives.
        report.showReport();
        QVERIFY(pages > 1);
        QVERIFY(found);
        QCOMPARE(seam.modalWindows().first(), QStringLiteral("PreviewWindow"));
        QVERIFY(pdfText(folder + QStringLiteral("DA_TELA.PDF")).contains(QStringLiteral("Relação de clientes")));
        QVERIFY(pdf.fileName.isEmpty()); // the export's own settings are kept
    }

    // Printing with the report's switches: the dialog, or straight to the printer.
    void print()
    {
        const QString printer = qEnvironmentVariable("GR_TEST_PRINTER");
        const QString out = qEnvironmentVariable("GR_TEST_PRINT_DIR");
        if (printer.isEmpty() || out.isEmpty())
            QSKIP("GR_TEST_PRINTER/GR_TEST_PRINT_DIR not set");
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        // The token becomes the report's title, and the test looks for it in the names of the
        // printer's output files.
        const QString token = QStringLiteral("grrel") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        MemoryData data = customers();
        Report report;
        addQuoting(report);
        report.addDataSet(&data);
        report.printerName = printer;
        report.showProgress = false;
        QVERIFY(report.loadFromFile(writeTemplate(folder, token)));
        QVERIFY(report.prepare());
        // The first print shows the dialog, which is answered with Cancel, so print returns false.
        seam.answerPrintDialog(false);
        QVERIFY(!report.print()); // cancelled in the dialog
        report.showPrintDialog = false;
        // With the dialog off, the job goes straight to the printer named above.
        QVERIFY2(report.print(), qPrintable(report.lastError()));
        QElapsedTimer t;
        t.start();
        bool landed = false;
        // The folder is scanned every 200 ms for up to 60 s, for a file whose name holds the
        // token.
        while (!landed && t.elapsed() < 60000) {
            for (const QString& f : QDir(out).entryList(QDir::Files))
                landed = landed || f.contains(token);
            if (!landed)
                QThread::msleep(200);
        }
        QVERIFY2(landed, "the job did not reach the printer within 60 s");
    }

    void designer()
    {
        ui::ScriptedInteraction seam;
        Report report;
        // With no hook set, design returns false and tells the user that the editor is not
        // available.
        Report::setDesignerHook({});
        QVERIFY(!report.design());
        QCOMPARE(seam.texts(), QStringList{QStringLiteral("O editor de relatórios não está disponível nesta instalação.")});
        DesignerSettings settings;
        settings.saveFolder = QStringLiteral("/tmp/x/");
        // The settings object is passed on to the hook, which is expected to see its saveFolder.
        report.setDesignerSettings(&settings);
        Report* seen = nullptr;
        QString folder;
        // The hook receives the report itself and the settings pointer given to
        // setDesignerSettings.
        Report::setDesignerHook([&](Report& r, DesignerSettings* s) {
            seen = &r;
            folder = s->saveFolder;
        });
        QVERIFY(report.design());
        QCOMPARE(seen, &report);
        QCOMPARE(folder, QStringLiteral("/tmp/x/"));
        // The hook is set through a static function, so it is cleared again to keep it from
        // reaching later tests.
        Report::setDesignerHook({});
    }
};

// QTEST_MAIN supplies main() and the application object; the moc include is needed for the
// Q_OBJECT class in this file.
QTEST_MAIN(TestOutputReport)
#include "test_output_report.moc"
