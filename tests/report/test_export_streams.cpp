// The office documents' zip container with parts written piece by piece as they are made,
// and the XML bytes they are written with.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/XmlBytes.h"
#include "platform/report/export/ZipPackage.h"

#include <QtTest>

#include <zip.h>

using namespace platform::report;

namespace {

struct Part {
    QString name;
    QByteArray bytes;
    bool stored = false;
};

// The parts of a zip file, in order, read back with their checksums checked.
QList<Part> partsOf(const QByteArray& file)
{
    QList<Part> parts;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(file.constData(), zip_uint64_t(file.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        qWarning("not a zip file: %s", zip_error_strerror(&error));
        zip_source_free(source);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        Part part{QString::fromUtf8(st.name), QByteArray(qsizetype(st.size), Qt::Uninitialized),
                  st.comp_method == ZIP_CM_STORE};
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // reading to the end checks the CRC
        char extra;
        if (!f || zip_fread(f, part.bytes.data(), st.size) != zip_int64_t(st.size) || zip_fread(f, &extra, 1) != 0) {
            qWarning("cannot read %s", st.name);
            part.bytes = "(unreadable)";
        }
        if (f)
            zip_fclose(f);
        parts.append(part);
    }
    zip_discard(archive);
    return parts;
}

// The local header of the entry at `offset`: the version needed to extract and the length of
// its extra field.
QPair<int, int> localHeader(const QByteArray& file, qsizetype offset)
{
    auto u16 = [&](qsizetype at) { return int(uchar(file[at])) | int(uchar(file[at + 1])) << 8; };
    return {u16(offset + 4), u16(offset + 28)};
}

} // namespace

class TestExportStreams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A part written in pieces (empty ones, small ones, one larger than the compressor's
    // buffers, text that is not ASCII) reads back as the pieces one after another, among parts
    // added whole before and after it, in the order they were added; one part is written at a
    // time.
    void writtenPart()
    {
        QByteArray large;
        for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
            large += "<w:t>linha " + QByteArray::number(i * 7919 % 100003) + "</w:t>\n";
        const QList<QByteArray> pieces{QByteArray(), "<?xml version=\"1.0\"?>\n<doc>", QByteArray(), large,
                                       QStringLiteral("<p>Relatório de preços: ação 1ª</p>").toUtf8(), "</doc>\n"};
        ZipPackage zip;
        zip.add(QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.text"), true);
        const int part = zip.begin(QStringLiteral("content.xml"));
        QByteArray whole;
        for (const QByteArray& piece : pieces) {
            zip.write(part, piece);
            whole += piece;
        }
        zip.begin(QStringLiteral("vazio.xml"));
        // the part begun ends the one before: more of it is refused, not lost
        QVERIFY_THROWS_EXCEPTION(platform::Exception, zip.write(part, QByteArray("<mais/>")));
        zip.add(QStringLiteral("styles.xml"), QStringLiteral("<estilos/>"));
        const QByteArray file = zip.finish();

        const QList<Part> parts = partsOf(file);
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0].name, QStringLiteral("mimetype"));
        QVERIFY(parts[0].stored);
        QCOMPARE(parts[1].name, QStringLiteral("content.xml"));
        QVERIFY(!parts[1].stored);
        QVERIFY(parts[1].bytes == whole);
        QCOMPARE(parts[2].name, QStringLiteral("vazio.xml"));
        QCOMPARE(parts[2].bytes, QByteArray());
        QCOMPARE(parts[3].bytes, QByteArray("<estilos/>"));
        // compressed: the file is a small part of the text
        QVERIFY2(file.size() < whole.size() / 5, qPrintable(QString::number(file.size())));

        // The written part's local header is a plain one (no Zip64 record), as in the parts
        // added whole: what every office suite reads.
        const qsizetype second = file.indexOf(QByteArray("PK\x03\x04", 4), 1);
        QVERIFY(second > 0);
        QCOMPARE(file.mid(second + 30, 11), QByteArray("content.xml"));
        QCOMPARE(localHeader(file, second), qMakePair(20, 0));
    }

    // XML bytes of texts are those of the escaped text in UTF-8, whatever the text holds.
    void xmlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Cliente número 12");
        QTest::newRow("ascii") << QStringLiteral("Cliente 12 a 3,50");
        QTest::newRow("markup") << QStringLiteral("<b>\"A\" & 'B'</b> > c");
        QTest::newRow("controls") << QStringLiteral("a\tb\nc\rd") + QChar(0) + QChar(1) + QChar(0x1F) + QStringLiteral("e");
        QTest::newRow("not characters") << QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("y");
        QTest::newRow("surrogate pair") << QStringLiteral("emoji ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" <");
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b&");
        QTest::newRow("empty") << QString();
    }
    void xmlText()
    {
        QFETCH(QString, text);
        QByteArray out("<t>");
        XmlBytes(out).text(text) << "</t>";
        QCOMPARE(out, "<t>" + xmlEscaped(text).toUtf8() + "</t>");
    }

    void xmlNumbers()
    {
        QByteArray out;
        XmlBytes x(out);
        x << 0 << " " << -17 << " " << Q_INT64_C(9223372036854775807) << " " << qint64(-12700 * 595);
        QCOMPARE(out, QByteArray("0 -17 9223372036854775807 -7556500"));
    }
};

QTEST_MAIN(TestExportStreams)
#include "test_export_streams.moc"
