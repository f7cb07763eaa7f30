// Exports as the programs people open them with show them: check-box ticks in the web page,
// the matrix printer's file, texts laid out on the character grid without a value cut.
#include "support/TestSupport.h"
#include "ReaderSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/GifExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/MatrixPrinterExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/TextExport.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPainter>
#include <QSet>
#include <QtMath>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Alignment defaults to top-left, so callers pass it only for right-aligned values such as the
// amounts below.
TextItem text(const QRectF& rect, const QString& s, int align = Qt::AlignLeft | Qt::AlignTop)
{
    TextItem t;
    t.rect = rect;
    t.text = s;
    t.alignment = align;
    return t;
}

// Builds a report with one empty page of 595×842 pt and one 9 pt font; each test adds its own
// items to pages[0] before exporting.
PreparedReport onePage()
{
    PreparedReport r;
    r.title = QStringLiteral("Vendas");
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 9};
    PreparedPage page;
    page.size = QSizeF(595, 842);
    r.pages << page;
    return r;
}

} // namespace

class TestExportsShown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A check box's tick is two slanted lines: the page keeps both, turned to their angle.
    void html4CheckBoxTick()
    {
        ui::ScriptedInteraction seam;
        PreparedReport r = onePage();
        // A 10×10 pt box with an invalid (unset) fill colour and a 0.5 pt black border, the frame
        // the tick is drawn in.
        r.pages[0].rects << RectItem{QRectF(100, 100, 10, 10), QColor(), Qt::black, 0.5};
        // The two lines meet at (104.2, 107.5): the first runs dx 2.2, dy 2.5 and the second dx
        // 3.8, dy -5.0, which gives the angles checked at the end, about 48.65° and -52.77°.
        r.pages[0].lines << LineItem{QPointF(102, 105), QPointF(104.2, 107.5), 1.25, Qt::black}
                         << LineItem{QPointF(104.2, 107.5), QPointF(108, 102.5), 1.25, Qt::black};
        Html4DivExport html;
        html.fileName = testsupport::tempFolder() + QStringLiteral("marca.html");
        html.showDialog = false;
        html.showProgress = false;
        html.run(r);
        // The reader returns every element of the page with its inline style already split into an
        // object of properties.
        const QJsonArray elements = readExported(QStringLiteral("read_elements.py"), QStringLiteral("html"), html.fileName)
                                        .value(QStringLiteral("elements"))
                                        .toArray();
        QVector<double> angles;
        for (const QJsonValue& v : elements) {
            const QJsonObject style = v.toObject().value(QStringLiteral("style")).toObject();
            const QString transform = style.value(QStringLiteral("transform")).toString();
            // Only rotated elements are counted; the box's border has no transform, so just the
            // two tick lines should remain.
            if (transform.isEmpty())
                continue;
            // An origin at the left end's vertical middle turns each line about its start point,
            // so the start stays where the page put it.
            QCOMPARE(style.value(QStringLiteral("transform-origin")).toString(), QStringLiteral("0 50%"));
            QVERIFY(transform.startsWith(QLatin1String("rotate(")) && transform.endsWith(QLatin1String("deg)")));
            // "rotate(" is 7 characters and "deg)" is 4, so mid(7, size - 11) keeps the number;
            // for example "rotate(48.65deg)" gives 48.65.
            angles << transform.mid(7, transform.size() - 11).toDouble();
            // The element's height carries the line width of 1.25 pt.
            QCOMPARE(style.value(QStringLiteral("height")).toString(), QStringLiteral("1.25pt"));
        }
        QCOMPARE(angles.size(), 2);
        // Page y grows downward, so a line going down to the right has a positive angle; the
        // tolerance is 0.01 degree.
        QVERIFY(qAbs(angles[0] - qRadiansToDegrees(std::atan2(2.5, 2.2))) < 0.01);
        QVERIFY(qAbs(angles[1] - qRadiansToDegrees(std::atan2(-5.0, 3.8))) < 0.01);
    }

    // "Print to file" in the print dialog writes the printer's bytes to that file; nothing goes
    // to the spooler. A printer run never calls lp without a queue.
    void matrixPrintToFile()
    {
        // The seam answers the print dialog below (answerPrintDialogToFile) with a file path.
        ui::ScriptedInteraction seam;
        PreparedReport r = onePage();
        r.pages[0].texts << text(QRectF(20, 20, 200, 14), QStringLiteral("Relação"));
        // A stand-in lp that records its arguments.
        const QString bin = testsupport::tempFolder() + QStringLiteral("bin/");
        QVERIFY(QDir().mkpath(bin));
        const QString log = testsupport::tempFolder() + QStringLiteral("lp.log");
        {
            QFile lp(bin + QStringLiteral("lp"));
            QVERIFY(lp.open(QIODevice::WriteOnly));
            // The script appends each argument on its own line to the log and reads stdin to the
            // end, so any call to lp leaves a log whose first lines are its arguments.
            lp.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\ncat > /dev/null\n").arg(log).toUtf8());
            lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // Putting bin first makes this lp the one found by name; the old PATH is put back after
        // the second run.
        qputenv("PATH", bin.toUtf8() + ':' + path);

        const QString file = testsupport::tempFolder() + QStringLiteral("impresso.prn");
        MatrixPrinterExport prn;
        prn.showProgress = false;
        seam.answerPrintDialogToFile(file);
        prn.run(r);
        QVERIFY(QFile::exists(file));
        const QByteArray bytes = readExportFile(file);
        // The file must begin with the printer's opening bytes, showing that printer output, not
        // plain text, was written.
        QVERIFY(bytes.startsWith("\x1b@"));
        // The printer's text is in Windows-1252, so the word is compared in that encoding.
        QVERIFY(bytes.contains(toWindows1252(QStringLiteral("Relação"))));
        // No log means lp was never started while printing to a file.
        QVERIFY(!QFile::exists(log));

        // To the spooler: always with a queue, the chosen one or the system's default.
        MatrixPrinterExport direct;
        // With no dialog the run goes to the spooler.
        direct.showDialog = false;
        direct.showProgress = false;
        QString error;
        // When no queue can be chosen the run throws an Exception; its message is kept so both
        // outcomes can be checked.
        try {
            direct.run(r);
        } catch (const Exception& e) {
            error = e.message();
        }
        qputenv("PATH", path);
        if (error.isEmpty()) {
            QFile f(log);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            // Without an error lp was called, and its first arguments must be -d and a non-empty
            // queue name.
            QVERIFY2(args.value(0) == QLatin1String("-d") && !args.value(1).isEmpty(), qPrintable(args.join(' ')));
        } else {
            // Otherwise the message names the missing default printer, and lp must not have run.
            QVERIFY2(error.contains(QStringLiteral("impressora padrão")), qPrintable(error));
            QVERIFY(!QFile::exists(log));
        }
    }

    // On the matrix printer's grid no value is cut to another one ("09/07/2024" is not
    // "09/07/20", "22 vendas" not "22") and neighbours keep a blank between them, on every row.
    void matrixValuesWhole()
    {
        PreparedReport r = onePage();
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        for (int row = 0; row < 3; ++row) {
            // Rows are 14 pt apart, the texts' height, so each row of texts lands on its own grid
            // line.
            const double y = 40 + row * 14;
            // In row 1 the second column's name is wider than its 70 pt, the case where a value
            // could be cut or run into its neighbour.
            r.pages[0].texts << text(QRectF(20, y, 60, 14), QStringLiteral("09/07/2024"))
                             << text(QRectF(80, y, 70, 14), row == 1 ? QStringLiteral("Maçã Fuji Argentina") : QStringLiteral("Maçã"))
                             << text(QRectF(150, y, 20, 14), QStringLiteral("22 vendas"), right)
                             << text(QRectF(170, y, 40, 14), QStringLiteral("1.234.567,89"), right);
        }
        for (const bool printer : {false, true}) {
            // The printer output drops its first two bytes, the opening bytes checked above, so
            // its lines split like the text export's.
            const QString out = printer ? fromWindows1252(MatrixPrinterExport().render(r).mid(2))
                                        : fromWindows1252(MatrixTextExport().render(r));
            const QStringList lines = out.split(QStringLiteral("\r\n"));
            int checked = 0;
            QVector<int> ends;
            for (const QString& line : lines) {
                if (!line.contains(QStringLiteral("09/07/2024")))
                    continue;
                ++checked;
                int end = -1;
                QVector<int> starts;
                for (const QString& value : {QStringLiteral("09/07/2024"), QStringLiteral("Maçã"), QStringLiteral("22 vendas"),
                                             QStringLiteral("1.234.567,89")}) {
                    // Each value is looked for from the previous value's end; at > end demands it
                    // is found, in order, with at least one blank before it. For example, with the
                    // date at 0 to 10, the name must start at 11 or later.
                    const int at = int(line.indexOf(value, qMax(0, end)));
                    QVERIFY2(at > end, qPrintable(line));
                    starts << at;
                    end = at + int(value.size());
                }
                // When the long name is shown whole, "22 vendas" must start after the end of
                // "Argentina" (its start plus 9) with at least one blank between them.
                QVERIFY2(!line.contains(QStringLiteral("Maçã Fuji Argentina")) || line.indexOf(QStringLiteral("22 vendas")) >
                                                                                    line.indexOf(QStringLiteral("Argentina")) + 9,
                         qPrintable(line));
                // end now holds where the amount ends on this line.
                ends << end;
            }
            // Each of the three rows must have produced a line with the date.
            QCOMPARE(checked, 3);
            // The columns stay in line: every amount ends where the others do.
            QCOMPARE(ends[0], ends[1]);
            QCOMPARE(ends[1], ends[2]);
        }
    }

    // Plain text: a paragraph across the page in the IDs' column runs over the empty columns and
    // is broken at the table's end; it does not make the IDs' column as wide as itself.
    void plainTextParagraphOverColumns()
    {
        PreparedReport r = onePage();
        QString paragraph;
        // Thirty words of about ten characters each give a paragraph far wider than the table
        // above it.
        for (int i = 0; i < 30; ++i)
            paragraph += QStringLiteral("palavra%1 ").arg(i);
        for (int row = 0; row < 3; ++row) {
            const double y = 40 + row * 14;
            r.pages[0].texts << text(QRectF(20, y, 40, 14), QString::number(17470 + row))
                             << text(QRectF(70, y, 100, 14), QStringLiteral("Cliente %1").arg(row))
                             << text(QRectF(180, y, 60, 14), QStringLiteral("1.234,50"), Qt::AlignRight);
        }
        // The paragraph starts at the IDs' column (left 20) and spans 555 pt, almost the whole
        // page.
        r.pages[0].richTexts << RichTextItem{QRectF(20, 100, 555, 60), QStringLiteral("<p>%1</p>").arg(paragraph)};
        const QString out = fromWindows1252(TextExport().render(r));
        int widest = 0;
        QString joined;
        for (const QString& line : out.split(QStringLiteral("\r\n"))) {
            widest = qMax(widest, int(line.size()));
            joined += line + QLatin1Char(' ');
        }
        // The table's line "17470 Cliente 0 1.234,50" is 24 characters; no line over 40 shows the
        // paragraph was broken near the table's width, not the page's.
        QVERIFY2(widest <= 40, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("17470 Cliente 0 1.234,50")), qPrintable(out));
        // "palavra" occurs once per word, so exactly 30 matches means no word was lost or repeated
        // across the breaks.
        QCOMPARE(joined.simplified().count(QStringLiteral("palavra")), 30);
        // simplified() turns the line breaks into single spaces, so the broken paragraph must read
        // in its original word order.
        QVERIFY(joined.simplified().contains(paragraph.simplified()));
    }

    // A page with a gradient as GIF: a real palette of up to 256 colours, close to the page.
    void gifGradient()
    {
        PreparedReport r = onePage();
        r.pages[0].size = QSizeF(300, 200);
        // The gradient covers the whole 300×200 page, from dark blue to light blue.
        r.pages[0].gradients << GradientItem{QRectF(0, 0, 300, 200), QColor(0, 32, 128), QColor(160, 200, 255), 0};
        GifExport gif;
        // The GIF and the reference page below are both drawn at 96 dpi, so their pixels line up
        // one to one.
        gif.resolution = 96;
        const QByteArray bytes = gif.renderPage(r, 0);
        QImage back;
        QVERIFY(back.loadFromData(bytes, "GIF"));
        QImage page(back.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            PagePainter::beginPage(painter, 96);
            PagePainter().drawPage(painter, r, 0);
        }
        // Converting to RGB32 gives pixel() values that compare directly with the reference page.
        back = back.convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> colours;
        double error = 0;
        int worstBlue = 255;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb a = back.pixel(x, y), b = page.pixel(x, y);
                colours.insert(a);
                error += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
                // A blue gradient stays blue: no teal, purple or grey bands.
                worstBlue = qMin(worstBlue, qBlue(a) - qMax(qRed(a), qGreen(a)));
            }
        // This is the mean absolute difference per channel per pixel, on a 0 to 255 scale.
        error /= 3.0 * back.width() * back.height();
        // More than 100 distinct colours shows a full palette rather than a few flat bands.
        QVERIFY2(colours.size() > 100, qPrintable(QString::number(colours.size())));
        QVERIFY2(error < 2.0, qPrintable(QString::number(error)));
        QVERIFY2(worstBlue > 0, qPrintable(QString::number(worstBlue)));
    }
};

QTEST_MAIN(TestExportsShown)
#include "test_exports_shown.moc"
