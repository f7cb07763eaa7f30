// The chart object at the designer's default size (80 x 50 mm) with five categories: every
// name, the value axis in the program's locale and the legend entries show whole, in the
// program's PDF and in the layout every other output draws.
#include "support/TestSupport.h"

#include "platform/report/ReportChart.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace platform::report;

namespace {

constexpr double kMm = 72 / 25.4;

const QStringList kProducts{QStringLiteral("Maçã"), QStringLiteral("Banana"), QStringLiteral("Laranja"),
                            QStringLiteral("Abacaxi"), QStringLiteral("Melancia")};

ChartItem chart(int type, const QVector<double>& values, double widthMm = 80, double heightMm = 50)
{
    ChartItem c;
    c.rect = QRectF(40, 60, widthMm * kMm, heightMm * kMm);
    c.type = type;
    c.title = QStringLiteral("Vendas por produto");
    c.categories = kProducts;
    c.series = {QStringLiteral("Valor")};
    c.values = {values};
    return c;
}

QStringList wordsOf(const QStringList& texts)
{
    return texts.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Numbers in the program's locale: group separators and a decimal comma ("15.000", "2,5"), never
// "15000.0" or "0.5".
void checkNumbers(const QStringList& words, const QString& pattern)
{
    static const QRegularExpression unformatted(QStringLiteral("^\\d{4,}|^\\d+\\.\\d{1,2}$"));
    for (const QString& w : words)
        QVERIFY2(!unformatted.match(w).hasMatch(), qPrintable(w));
    if (!pattern.isEmpty()) {
        const QRegularExpression wanted(pattern);
        QVERIFY2(std::any_of(words.begin(), words.end(), [&](const QString& w) { return wanted.match(w).hasMatch(); }),
                 qPrintable(words.join(QLatin1Char(' '))));
    }
}

} // namespace

class TestReportChart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void wholeTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<QStringList>("words"); // shown whole, besides the product names
        QTest::addColumn<QString>("number"); // a number of the value axis looks like this
        QTest::newRow("barras") << 0 << QVector<double>{20000, 12000, 15000, 8000, 4500}
                                << QStringList{QStringLiteral("20.000"), QStringLiteral("Valor"), QStringLiteral("Vendas")}
                                << QStringLiteral("^\\d{1,3}\\.000$");
        QTest::newRow("linhas") << 1 << QVector<double>{1, 0.75, 0.2, 0.4, 0.6}
                                << QStringList{QStringLiteral("Valor")} << QStringLiteral("^0,\\d+$");
        QTest::newRow("pizza") << 2 << QVector<double>{30, 20, 25, 15, 10}
                               << QStringList{QStringLiteral("(30,0%)"), QStringLiteral("(10,0%)"), QStringLiteral("Vendas")}
                               << QString();
    }

    void wholeTexts()
    {
        QFETCH(int, type);
        QFETCH(QVector<double>, values);
        QFETCH(QStringList, words);
        QFETCH(QString, number);
        const ChartItem item = chart(type, values);
        const QStringList expected = kProducts + words;

        // The layout every output draws (screen, printer, pictures of the document exports).
        const QStringList shown = chartShownTexts(item);
        const QStringList shownWords = wordsOf(shown);
        for (const QString& w : expected)
            QVERIFY2(shownWords.contains(w), qPrintable(w + QStringLiteral(" not in: ") + shown.join(QLatin1Char('|'))));
        checkNumbers(shownWords, number);
        for (const QString& t : shown)
            QVERIFY2(!t.endsWith(QLatin1String("...")) && !t.endsWith(QChar(0x2026)), qPrintable(t));
        if (type == 2) // the legend names each slice
            for (const QString& name : kProducts)
                QVERIFY2(std::any_of(shown.begin(), shown.end(),
                                     [&](const QString& t) { return t.startsWith(name + QStringLiteral(" (")); }),
                         qPrintable(name));

        // The program's PDF, read back by pdftotext.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        PreparedReport report;
        PreparedPage page;
        page.size = QSizeF(595, 842);
        page.charts = {item};
        report.pages = {page};
        const QString pdf = testsupport::tempFolder() + QStringLiteral("grafico.pdf");
        PdfExport::write(report, pdf);
        const QString text = testsupport::pdfText(pdf);
        const QStringList pdfWords = wordsOf({text});
        for (const QString& w : expected)
            QVERIFY2(pdfWords.contains(w), qPrintable(w + QStringLiteral(" not in the PDF:\n") + text));
        checkNumbers(pdfWords, number);
        QVERIFY2(!text.contains(QLatin1String("...")) && !text.contains(QChar(0x2026)), qPrintable(text));
    }

    // The picture the document exports embed: its edges are the chart's opaque white background,
    // with no shadow, frame line or transparent strip along them (which readers that scale the
    // picture show as a grey line).
    void edgesAreBackground_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("dpi");
        QTest::newRow("barras") << 0 << 150.0;
        QTest::newRow("linhas") << 1 << 150.0;
        QTest::newRow("pizza") << 2 << 150.0;
        QTest::newRow("barras 96 dpi") << 0 << 96.0;
    }

    void edgesAreBackground()
    {
        QFETCH(int, type);
        QFETCH(double, dpi);
        const QImage picture = itemPicture(chart(type, {20000, 12000, 15000, 8000, 4500}), dpi)
                                   .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(picture.width() > 100 && picture.height() > 100);
        QStringList wrong;
        auto check = [&](int x, int y) {
            const QRgb c = picture.pixel(x, y);
            if (qAlpha(c) < 255 || qRed(c) < 250 || qGreen(c) < 250 || qBlue(c) < 250)
                wrong << QStringLiteral("(%1,%2)=#%3").arg(x).arg(y).arg(c, 8, 16, QLatin1Char('0'));
        };
        // The outermost pixels on every side, within the chart's margin of 2 points.
        const int strip = int(1.5 * dpi / 72);
        for (int d = 0; d < strip; ++d) {
            for (int x = 0; x < picture.width(); ++x) {
                check(x, d);
                check(x, picture.height() - 1 - d);
            }
            for (int y = 0; y < picture.height(); ++y) {
                check(d, y);
                check(picture.width() - 1 - d, y);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + QStringLiteral(" edge pixels not the background: ") +
                                             wrong.mid(0, 12).join(QLatin1Char(' '))));
    }

    // Too small for its texts even at the least size: drawn, with the texts cut short.
    void tinyChart()
    {
        const ChartItem item = chart(0, {1, 2, 3, 4, 5}, 15, 10);
        QVERIFY(!chartShownTexts(item).isEmpty());
        QImage page(200, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        drawChart(painter, item);
    }
};

QTEST_MAIN(TestReportChart)
#include "test_report_chart.moc"
