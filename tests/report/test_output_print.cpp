/*
 * Tests printing through PrintJob and the export of pages as image files. The printer tests need a
 * real printer queue named by GR_TEST_PRINTER, and the checks of output need GR_TEST_PRINT_DIR,
 * the folder where that queue writes its files; without them the tests skip. A job is recognised
 * in that folder by a random token in its title. The image tests export twoPages, one portrait and
 * one landscape page, each with a blue box and a caption, and check the file names, the pixel
 * sizes and the colours; cancelledPagesAreRemoved calls writePageFiles directly with a callback
 * that cancels the active progress.
 */
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/export/ImageExport.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/PrintJob.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <QUuid>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

PreparedReport twoPages(const QString& title)
{
    PreparedReport r;
    r.title = title;
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 14});
    for (int i = 0; i < 2; ++i) {
        PreparedPage p;
        p.size = i == 0 ? QSizeF(595, 842) : QSizeF(842, 595); // second page landscape
        // A blue box with a black border, 72 by 36 points at (36, 36); its centre, (72, 54), is
        // the point the images test samples.
        p.rects << RectItem{QRectF(36, 36, 72, 36), QColor(Qt::blue), QColor(Qt::black), 1};
        TextItem t;
        t.rect = QRectF(36, 100, 300, 24);
        // The caption gives each page a different text: Página 1, Página 2.
        t.text = QStringLiteral("Página %1").arg(i + 1);
        p.texts << t;
        r.pages << p;
    }
    return r;
}

// Waits up to 60 s for a file in the printer's output folder whose name holds the token.
QString waitForPrintedFile(const QString& folder, const QString& token)
{
    // Polls the folder every 200 ms for up to 60 s. A file counts only once it holds the token and
    // is not empty; on timeout the result is an empty string, which the caller checks.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        for (const QString& f : files)
            if (f.contains(token) && QFileInfo(QDir(folder).filePath(f)).size() > 0) {
                QThread::msleep(300); // let the writer finish the file
                return QDir(folder).filePath(f);
            }
        // Sleeps between scans of the folder, so the loop does not spin while waiting.
        QThread::msleep(200);
    }
    return QString();
}

} // namespace

class TestOutputPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The job reaches the CUPS printer: its PDF lands in the printer's folder.
    void printsToCups()
    {
        const QString printer = qEnvironmentVariable("GR_TEST_PRINTER");
        const QString folder = qEnvironmentVariable("GR_TEST_PRINT_DIR");
        // Both variables are needed; an unset one skips the test instead of failing it.
        if (printer.isEmpty() || folder.isEmpty())
            QSKIP("GR_TEST_PRINTER/GR_TEST_PRINT_DIR not set");
        ui::ScriptedInteraction seam;
        // The token is grjob plus the first 12 characters of a new UUID, so a file left by an
        // earlier run cannot match this job.
        const QString token = QStringLiteral("grjob") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        PrintOptions o;
        o.printerName = printer;
        o.showDialog = false;
        o.showProgress = false;
        // The job title carries the token; the test expects the printer to put the title into the
        // output file's name.
        o.jobTitle = token;
        QVERIFY(PrintJob::print(twoPages(QStringLiteral("Vendas")), o));
        const QString file = waitForPrintedFile(folder, token);
        QVERIFY2(!file.isEmpty(), "no printed file within 60 s");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The output is expected to be PDF, whose first bytes are %PDF.
        QVERIFY(f.read(5).startsWith("%PDF"));
    }

    void printDialog()
    {
        const QString printer = qEnvironmentVariable("GR_TEST_PRINTER");
        if (printer.isEmpty())
            QSKIP("GR_TEST_PRINTER not set");
        ui::ScriptedInteraction seam;
        // showDialog keeps its default, so the print dialog appears, and the seam answers it with
        // Cancel.
        seam.answerPrintDialog(false);
        PrintOptions o;
        o.printerName = printer;
        o.showProgress = false;
        QVERIFY(!PrintJob::print(twoPages(QStringLiteral("x")), o)); // cancelled: nothing printed
    }

    void unknownPrinter()
    {
        ui::ScriptedInteraction seam;
        PrintOptions o;
        // A printer name that no queue has; the test expects an exception whose message names it,
        // compared exactly.
        o.printerName = QStringLiteral("Impressora-Que-Nao-Existe");
        o.showDialog = false;
        try {
            PrintJob::print(twoPages(QStringLiteral("x")), o);
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.message(), QStringLiteral("A impressora \"Impressora-Que-Nao-Existe\" não foi encontrada."));
        }
    }

    void images_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        // The format enum is stored as int in the data column and cast back in images().
        QTest::newRow("png") << int(ImageExport::Format::Png) << "png";
        QTest::newRow("jpeg") << int(ImageExport::Format::Jpeg) << "jpg";
        QTest::newRow("bmp") << int(ImageExport::Format::Bmp) << "bmp";
        QTest::newRow("tiff") << int(ImageExport::Format::Tiff) << "tif";
    }
    // One picture per page, at the page's size and resolution, with what the page draws.
    void images()
    {
        QFETCH(int, format);
        QFETCH(QString, suffix);
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        ImageExport img(static_cast<ImageExport::Format>(format));
        // With more than one page, the export puts the page number before the suffix: vendas.png
        // becomes vendas.1.png and vendas.2.png.
        img.fileName = folder + QStringLiteral("vendas.") + suffix;
        img.showDialog = false;
        img.showProgress = false;
        img.run(twoPages(QStringLiteral("Vendas")));
        QCOMPARE(img.writtenFiles(),
                 (QStringList{folder + QStringLiteral("vendas.1.") + suffix, folder + QStringLiteral("vendas.2.") + suffix}));
        QImage first(img.writtenFiles()[0]);
        QImage second(img.writtenFiles()[1]);
        QVERIFY(!first.isNull() && !second.isNull());
        // Pixels are points times 96/72: 595 points give 793.3, rounded to 793, and 842 give
        // 1122.7, rounded to 1123. The landscape page swaps the two.
        QCOMPARE(first.size(), QSize(qRound(595 * 96 / 72.0), qRound(842 * 96 / 72.0)));
        QCOMPARE(second.size(), QSize(qRound(842 * 96 / 72.0), qRound(595 * 96 / 72.0)));
        // The box centre (72, 54) points lands at pixel (96, 72); it must be mostly blue there.
        const QColor box = first.pixelColor(qRound(72 * 96 / 72.0), qRound(54 * 96 / 72.0));
        QVERIFY2(box.blue() > 200 && box.red() < 60, qPrintable(box.name()));
        // Pixel (500, 900) lies far below the caption, which ends near pixel 165, and outside the
        // box, so only the white page shows there.
        QCOMPARE(first.pixelColor(500, 900).lightness(), 255); // white paper
    }

    void singlePageKeepsTheName()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        PreparedReport r = twoPages(QStringLiteral("x"));
        // With one page left, the file keeps its given name with no page number.
        r.pages.removeLast();
        ImageExport img(ImageExport::Format::Png);
        img.fileName = folder + QStringLiteral("capa.png");
        img.showDialog = false;
        img.showProgress = false;
        img.run(r);
        QCOMPARE(img.writtenFiles(), QStringList{folder + QStringLiteral("capa.png")});
        // The image's format is detected from its content, so this checks that the file really is
        // PNG.
        QCOMPARE(QImageReader(folder + QStringLiteral("capa.png")).format(), QByteArray("png"));
    }

    // Cancelling in the progress window stops the export and takes away the pages written so far.
    void cancelledPagesAreRemoved()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        PreparedReport r = twoPages(QStringLiteral("x"));
        // A third page, copied from the first, so a page remains that cancellation must prevent.
        r.pages << r.pages.first();
        ImageExport img(ImageExport::Format::Png);
        // Progress on, so Progress::active() returns a progress object for the callback to cancel.
        img.showProgress = true;
        QStringList written;
        int asked = 0;
        // Called once per page for its bytes; it counts the calls and cancels when asked for page
        // 1, the second page, since the count below shows that pages are numbered from 0.
        auto pageBytes = [&](int page) {
            ++asked;
            if (page == 1)
                Progress::active()->cancel();
            return QByteArray("pagina");
        };
        // Cancelling makes writePageFiles throw SilentAbort. The test expects the page already
        // written to be deleted and the written list emptied.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, writePageFiles(img, r, folder + QStringLiteral("vendas.png"),
                                                             QStringLiteral("png"), pageBytes, written));
        // Two calls: the third page is never asked for after the cancel.
        QCOMPARE(asked, 2);
        QVERIFY(written.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }
};

// QTEST_MAIN supplies main() and the application object; the moc include is needed for the
// Q_OBJECT class in this file.
QTEST_MAIN(TestOutputPrint)
#include "test_output_print.moc"
