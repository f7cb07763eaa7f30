#include "support/TestSupport.h"

#include "platform/report/ReportFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtTest>

using namespace platform::report;

// The fonts of a process that finds them through the program's own font configuration (the
// report fonts only), as an unattended output does: set before the application starts.
class TestReportFonts : public QObject {
    Q_OBJECT

private slots:
    void reportFontsAndTheFallback()
    {
        const QStringList families = QFontDatabase::families();
        for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"})
            QVERIFY2(families.contains(QLatin1String(family)), family);
        QCOMPARE(QFontInfo(reportFont(FontSpec{QStringLiteral("Arial"), 10})).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(reportFont(FontSpec{QStringLiteral("Courier New"), 10})).family(),
                 QStringLiteral("Liberation Mono"));
        QCOMPARE(QFontInfo(reportFont(FontSpec{QStringLiteral("Fonte Que Não Existe"), 10})).family(),
                 QStringLiteral("DejaVu Sans"));
    }

    // A family the configuration does not hold but the system does (a barcode font, a site's own
    // font) is still the one drawn.
    void anyInstalledFamily()
    {
        const QStringList installed =
            testsupport::programOutput(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString other;
        for (const QString& line : installed) {
            const QString family = line.section(QLatin1Char(','), 0, 0).trimmed();
            if (!family.startsWith(QLatin1String("Liberation")) && !family.startsWith(QLatin1String("DejaVu")) &&
                !family.contains(QLatin1Char('\\'))) {
                other = family;
                break;
            }
        }
        if (other.isEmpty())
            QSKIP("no font installed besides the report fonts");
        QVERIFY2(!QFontDatabase::families().contains(other, Qt::CaseInsensitive), qPrintable(other));
        const QString drawn = QFontInfo(reportFont(FontSpec{other, 10})).family(); // "Family [Foundry]" at times
        QVERIFY2(drawn.startsWith(other), qPrintable(drawn + QStringLiteral(" instead of ") + other));
    }
};

int main(int argc, char** argv)
{
    if (!useFontConfiguration(QStringLiteral(GR_BINARY_DIR "/fontconfig/fonts.conf"))) {
        std::fprintf(stderr, "the program's font configuration was not read\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    TestReportFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_report_fonts.moc"
