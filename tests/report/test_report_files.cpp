// Template files stored compressed and encrypted, and prepared report files.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/TemplateFile.h"
#include "BandFixture.h"
#include "platform/report/TemplatePasswordDialog.h"
#include "platform/report/TemplateProtection.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QtEndian>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Builds the template used by the stored-form and password tests; the memo text contains
// "confidencial", which storedForms searches the raw file for to tell whether texts are readable
// on disk.
Template sampleTemplate()
{
    Template t;
    t.settings.title = QStringLiteral("Vendas Sigilosas");
    t.page.width = 2100;
    t.page.height = 2970;
    t.queries << QueryDef{QStringLiteral("Vendas"), QStringLiteral("SELECT * FROM VENDAS")};
    Band title = makeBand(BandType::ReportTitle, QStringLiteral("Titulo"), 120);
    ReportObject text;
    text.name = QStringLiteral("Memo1");
    text.width = 1000;
    text.height = 60;
    text.text = QStringLiteral("Relatório de vendas confidencial");
    title.objects << text;
    t.bands << title;
    return t;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, so a later startsWith check fails
    // instead of the test crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY returns only from this helper, so a failed open is recorded but the caller still
    // goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Answers the password questions from a list, recording the retry flags.
struct Passwords {
    // Consumed front to back, one entry per password question.
    QStringList answers;
    // One entry per question, holding the retry flag the loader passed, so tests can count how
    // often and in which order they were asked.
    QList<bool> retries;
    Passwords()
    {
        // The lambda captures this, so the object must outlive every load that can reach the
        // provider. Once the answers run out it returns an empty string, which the loader treats
        // as no password given.
        setTemplatePasswordProvider([this](const QString&, bool retry) {
            retries << retry;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // Clearing the provider here lets later loads fall back to the dialog, which passwordDialog
    // relies on.
    ~Passwords() { setTemplatePasswordProvider(nullptr); }
};

// Returns an empty string when the load succeeds, so callers can match the refusal message
// directly.
QString loadError(const QString& path)
{
    try {
        loadTemplate(path);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// Declared ahead so hostilePreparedGeometry can start from the sample report defined below it.
PreparedReport samplePrepared();

// A prepared report file around a body written by hand.
QByteArray preparedFile(const QByteArray& body)
{
    // The length 10 is passed explicitly because the header holds a zero byte, at which a plain
    // C-string constructor would stop. The byte at index 9 is the one preparedDamaged_data
    // overwrites to fake a newer format version.
    QByteArray out("GRPREP\r\n\0\x01", 10);
    return out + gzipCompress(body);
}

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    // Counts in the prepared body are written little-endian, while keyRounds reads the template
    // key rounds big-endian.
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray hostilePreparedBomb()
{
    QByteArray body;
    // 80 << 20 is 83,886,080 bytes, more than the 64 MB limit named in the expected message. A run
    // of one letter gzips to a small fraction of that.
    const quint32 title = 80u << 20;
    // The title is written as a length followed by that many bytes, and the zero counts after it
    // close an otherwise empty report.
    putU32(body, title);
    body += QByteArray(title, 'a');
    putU32(body, 0); // fonts
    putU32(body, 0); // pictures
    putU32(body, 0); // pages
    return preparedFile(body);
}

QByteArray hostilePreparedPictures()
{
    // A mono image filled with zeros packs into a small PNG. It is 5,600 × 5,600 = 31,360,000
    // pixels once decoded.
    QImage picture(5600, 5600, QImage::Format_Mono);
    picture.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QByteArray body;
    putU32(body, 0); // title
    putU32(body, 0); // fonts
    // 24 pictures of 31,360,000 pixels come to 752,640,000 pixels in total, past the 128 million
    // cap, though no single picture is refused.
    putU32(body, 24);
    for (int i = 0; i < 24; ++i) {
        putU32(body, quint32(png.size()));
        body += png;
    }
    putU32(body, 0); // pages
    return preparedFile(body);
}

QByteArray hostilePreparedGeometry()
{
    PreparedReport r = samplePrepared();
    // A single page is kept so the test knows which page to inspect; its size is 595 × 842.
    r.pages.resize(1);
    PreparedPage& p = r.pages[0];
    // Prepended, so this hostile frame becomes rects[0] and the two sample frames move to indexes
    // 1 and 2.
    p.rects.prepend(RectItem{QRectF(-900000, 10, 1000000, 900000), QColor(Qt::yellow), QColor(Qt::black), 900000});
    p.lines[0] = LineItem{QPointF(-999999, 5), QPointF(999999, 800000), 999999, QColor(Qt::blue)};
    p.texts[0].rect = QRectF(10, 10, 999999, 999999);
    p.texts[0].wordWrap = true;
    return serializePreparedReport(r);
}

PreparedReport samplePrepared()
{
    PreparedReport r;
    r.title = QStringLiteral("Vendas/2026");
    // Two fonts, so text font indexes 0 and 1 are valid and 7 is not.
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 10} << FontSpec{QStringLiteral("Liberation Serif"), 12.5, true, true, true, true};
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30, 128));
    r.images << img;
    for (int n = 0; n < 3; ++n) {
        PreparedPage p;
        // The third page is landscape, so a round trip must keep page sizes per page.
        p.size = n == 2 ? QSizeF(842, 595) : QSizeF(595, 842);
        // The second frame has an invalid fill colour and a fractional frame width, both of which
        // must survive the round trip.
        p.rects << RectItem{QRectF(10, 20.5, 100, 40), QColor(255, 255, 0), QColor(), 0.5}
                << RectItem{QRectF(0, 0, 1, 1), QColor(), QColor(1, 2, 3, 4), 2.25};
        p.images << ImageItem{QRectF(5, 5, 30, 20), 0};
        p.lines << LineItem{QPointF(1, 2), QPointF(300.25, 2), 1.5, QColor(Qt::blue)};
        TextItem t;
        t.rect = QRectF(20, 30 + n, 200, 14);
        // Accented letters, an em dash, a newline and quotes exercise text encoding in the file.
        t.text = QStringLiteral("Página %1 — ção\n\"linha\" 2").arg(n + 1);
        // Pages alternate between the two fonts.
        t.font = n % 2;
        t.color = QColor(200, 0, 0);
        t.alignment = Qt::AlignRight | Qt::AlignVCenter;
        t.wordWrap = n == 1;
        p.texts << t;
        r.pages << p;
    }
    return r;
}

void comparePrepared(const PreparedReport& a, const PreparedReport& b)
{
    QCOMPARE(a.title, b.title);
    QCOMPARE(a.fonts.size(), b.fonts.size());
    for (int i = 0; i < a.fonts.size(); ++i)
        QVERIFY(a.fonts[i] == b.fonts[i]);
    QCOMPARE(a.images.size(), b.images.size());
    for (int i = 0; i < a.images.size(); ++i)
        QCOMPARE(a.images[i].convertToFormat(QImage::Format_ARGB32), b.images[i].convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(a.pages.size(), b.pages.size());
    for (int n = 0; n < a.pages.size(); ++n) {
        const PreparedPage &p = a.pages[n], &q = b.pages[n];
        QCOMPARE(p.size, q.size);
        QCOMPARE(p.rects.size(), q.rects.size());
        for (int i = 0; i < p.rects.size(); ++i) {
            QCOMPARE(p.rects[i].rect, q.rects[i].rect);
            QCOMPARE(p.rects[i].fill, q.rects[i].fill);
            QCOMPARE(p.rects[i].frame, q.rects[i].frame);
            QCOMPARE(p.rects[i].frameWidth, q.rects[i].frameWidth);
        }
        QCOMPARE(p.images.size(), q.images.size());
        // Only the first image and line are compared; samplePrepared gives every page exactly one
        // of each, and an empty report has no pages to reach this.
        QCOMPARE(p.images[0].rect, q.images[0].rect);
        QCOMPARE(p.lines.size(), q.lines.size());
        QCOMPARE(p.lines[0].from, q.lines[0].from);
        QCOMPARE(p.lines[0].to, q.lines[0].to);
        QCOMPARE(p.lines[0].width, q.lines[0].width);
        QCOMPARE(p.lines[0].color, q.lines[0].color);
        QCOMPARE(p.texts.size(), q.texts.size());
        for (int i = 0; i < p.texts.size(); ++i) {
            QCOMPARE(p.texts[i].rect, q.texts[i].rect);
            QCOMPARE(p.texts[i].text, q.texts[i].text);
            QCOMPARE(p.texts[i].font, q.texts[i].font);
            QCOMPARE(p.texts[i].color, q.texts[i].color);
            QCOMPARE(p.texts[i].alignment, q.texts[i].alignment);
            QCOMPARE(p.texts[i].wordWrap, q.texts[i].wordWrap);
        }
    }
}

} // namespace

// Qt Test slots covering templates saved plain, gzipped or password-encrypted, prepared report
// files, hostile input, and the preview's open and save actions.
class TestReportFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every stored form reads back as the same template and remembers how it was stored.
    void storedForms_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("plain") << false << QString() << QByteArray("<?xml");
        // The two gzip magic bytes.
        QTest::newRow("gzip") << true << QString() << QByteArray("\x1f\x8b");
        QTest::newRow("encrypted") << false << QStringLiteral("s3nh@ çõ") << QByteArray("GRCRYPT1");
        // A file both gzipped and encrypted still begins with the encryption header, so encryption
        // wraps the compressed bytes.
        QTest::newRow("gzip, encrypted") << true << QStringLiteral("x") << QByteArray("GRCRYPT1");
    }
    void storedForms()
    {
        QFETCH(bool, compressed);
        QFETCH(QString, password);
        QFETCH(QByteArray, head);
        Passwords asked;
        asked.answers << password;
        Template t = sampleTemplate();
        t.storage.compressed = compressed;
        t.storage.password = password;
        const QString path = testsupport::tempFolder() + QStringLiteral("protegido.fr3");
        saveTemplate(t, path);
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith(head));
        // Neither compressed nor encrypted files show the texts.
        QCOMPARE(bytes.contains("confidencial"), !compressed && password.isEmpty());
        const Template back = loadTemplate(path);
        QVERIFY(back == t);
        QCOMPARE(back.storage.compressed, compressed);
        QCOMPARE(back.storage.password, password);
        // An encrypted file asks once, with no retry flag set; an unprotected one never asks.
        QCOMPARE(asked.retries.size(), password.isEmpty() ? 0 : 1);
        // Saved again as loaded: still stored the same way.
        saveTemplate(back, path);
        QVERIFY(readAll(path).startsWith(head));
    }

    // New files derive their key in 600,000 rounds; files of the older 200,000 still open.
    void keyRounds()
    {
        const QByteArray fresh = encryptTemplateBytes("x", QStringLiteral("p"));
        // After the 8-byte header and one more byte, offset 9 holds the key rounds as a big-endian
        // 32-bit count.
        QCOMPARE(qFromBigEndian<quint32>(fresh.constData() + 9), 600000u);
        // The explicit third argument writes a file with the older round count.
        const QByteArray older = encryptTemplateBytes("y", QStringLiteral("p"), 200000);
        bool ok = false;
        QCOMPARE(decryptTemplateBytes(older, QStringLiteral("p"), &ok), QByteArray("y"));
        QVERIFY(ok);
    }

    void passwords()
    {
        Template t = sampleTemplate();
        t.storage.password = QStringLiteral("certa");
        const QString path = testsupport::tempFolder() + QStringLiteral("senha.fr3");
        saveTemplate(t, path);
        {
            // A wrong password, then the right one.
            Passwords asked;
            asked.answers << QStringLiteral("errada") << QStringLiteral("certa");
            QVERIFY(loadTemplate(path) == t);
            // The first question comes with retry false; the second, after the wrong answer, with
            // retry true.
            QCOMPARE(asked.retries, (QList<bool>{false, true}));
        }
        {
            // Three wrong passwords: refused.
            Passwords asked;
            // A fourth, correct answer is queued but never asked for, which shows the loader stops
            // after three tries.
            asked.answers << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c") << QStringLiteral("certa");
            QVERIFY(loadError(path).startsWith(QStringLiteral("Senha incorreta")));
            QCOMPARE(asked.retries.size(), 3);
        }
        {
            // No password given: refused, naming the file.
            Passwords asked;
            // No answers are queued, so the provider returns an empty string and the error names
            // the file's path.
            QCOMPARE(loadError(path), QStringLiteral("O relatório \"%1\" é protegido por senha.").arg(path));
        }
        {
            // A changed byte is caught even with the right password.
            QByteArray bytes = readAll(path);
            // Flips the lowest bit of a byte near the end. The loader reports it as a wrong
            // password even when the right one is given three times.
            bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 1);
            const QString changed = testsupport::tempFolder() + QStringLiteral("alterado.fr3");
            writeAll(changed, bytes);
            Passwords asked;
            asked.answers << QStringLiteral("certa") << QStringLiteral("certa") << QStringLiteral("certa");
            QVERIFY(loadError(changed).startsWith(QStringLiteral("Senha incorreta")));
        }
    }

    // Without a provider the password is asked in a dialog through the interaction seam.
    void passwordDialog()
    {
        Template t = sampleTemplate();
        t.storage.password = QStringLiteral("certa");
        const QString path = testsupport::tempFolder() + QStringLiteral("dialogo.fr3");
        saveTemplate(t, path);
        ui::ScriptedInteraction seam;
        seam.onModal([](QDialog* d) {
            // The dialog's line edit is found by its object name; if the name is missing,
            // findChild returns null and this line crashes.
            d->findChild<QLineEdit*>(QStringLiteral("edtSenha"))->setText(QStringLiteral("certa"));
            return int(QDialog::Accepted);
        });
        QVERIFY(loadTemplate(path) == t);
        // Exactly one modal window was shown, and it was the password dialog.
        QCOMPARE(seam.modalWindows(), QStringList{QStringLiteral("TemplatePasswordDialog")});
        // Cancelled: refused.
        seam.onModal([](QDialog*) { return int(QDialog::Rejected); });
        // The dialog is rejected and no provider is installed, so the load is refused as
        // protected.
        QVERIFY(loadError(path).contains(QStringLiteral("protegido por senha")));
    }

    void damagedStoredForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray gz = gzipCompress(serializeTemplate(sampleTemplate()));
        // Half the gzip stream is reported as incomplete, not as damaged.
        QTest::newRow("gzip cut") << gz.left(gz.size() / 2) << QStringLiteral("incompleto");
        QByteArray bad = gz;
        // Index 12 lies past gzip's fixed 10-byte header, inside the compressed data, so the
        // stream is corrupt while its magic is intact.
        bad[12] = char(bad[12] ^ 0x55);
        QTest::newRow("gzip damaged") << bad << QStringLiteral("Erro ao ler o relatório \"x.fr3\": O arquivo compactado está danificado");
        // Only the magic and one byte remain, too short to hold the round count at offset 9.
        QTest::newRow("encrypted cut") << QByteArray("GRCRYPT1\x01", 9) << QStringLiteral("incompleto");
        QByteArray rounds = encryptTemplateBytes("x", QStringLiteral("p"));
        // Setting the top byte of the big-endian count to 0x7F makes the rounds at least
        // 0x7F000000, about 2.13 billion.
        rounds[9] = char(0x7F);
        QTest::newRow("absurd key rounds") << rounds << QStringLiteral("danificado");
        // Just past the cap: each wrong try would take seconds.
        QTest::newRow("key rounds past the cap")
            << encryptTemplateBytes("x", QStringLiteral("p"), maxTemplateKeyRounds + 1) << QStringLiteral("danificado");
    }
    void damagedStoredForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Passwords asked;
        // Answers with the password these rows were encrypted with, so a refusal comes from the
        // damage and not from a missing password.
        asked.answers << QStringLiteral("p");
        try {
            // The given name "x.fr3" is what the "gzip damaged" row expects inside the message.
            parseTemplate(bytes, QStringLiteral("x.fr3"));
            QFAIL("accepted");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // A compressed file that would unpack to more than the limit is refused, not unpacked.
    void gzipLimit()
    {
        // 4 MiB of one letter packs below 64 KB, far out of proportion to its unpacked size.
        const QByteArray big = gzipCompress(QByteArray(4 * 1024 * 1024, 'a'));
        QVERIFY(big.size() < 64 * 1024);
        // A limit equal to the unpacked size is allowed; the 1 MiB limit below makes the call
        // throw.
        QCOMPARE(gzipDecompress(big, 4 * 1024 * 1024).size(), 4 * 1024 * 1024);
        QVERIFY_THROWS_EXCEPTION(Exception, gzipDecompress(big, 1024 * 1024));
    }

    void preparedRoundTrip()
    {
        const PreparedReport r = samplePrepared();
        const QString path = testsupport::tempFolder() + QStringLiteral("vendas.rpp");
        savePreparedReport(r, path);
        QVERIFY(readAll(path).startsWith("GRPREP\r\n"));
        comparePrepared(r, loadPreparedReport(path));
        // An empty report too.
        PreparedReport empty;
        // A report with no title, fonts, images or pages must also serialize and parse.
        comparePrepared(empty, parsePreparedReport(serializePreparedReport(empty), QStringLiteral("x")));
    }

    void preparedDamaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = serializePreparedReport(samplePrepared());
        QTest::newRow("not ours") << QByteArray("<?xml version=\"1.0\"?>") << QStringLiteral("não é um relatório preparado");
        QByteArray newer = good;
        // Byte 9 of the header carries the format version; one above the supported value is
        // refused as newer.
        newer[9] = char(preparedReportFormatVersion + 1);
        QTest::newRow("newer version") << newer << QStringLiteral("versão mais nova");
        // Dropping the last 10 bytes leaves the compressed body truncated.
        QTest::newRow("cut") << good.left(good.size() - 10) << QStringLiteral("danificado");
        // A text naming a font the file does not have.
        PreparedReport wrongFont = samplePrepared();
        wrongFont.pages[0].texts[0].font = 7;
        QTest::newRow("font index") << serializePreparedReport(wrongFont) << QStringLiteral("danificado");
        PreparedReport wrongImage = samplePrepared();
        // Index 3 points past the report's single image.
        wrongImage.pages[1].images[0].image = 3;
        QTest::newRow("picture index") << serializePreparedReport(wrongImage) << QStringLiteral("danificado");
        PreparedReport nan = samplePrepared();
        // A NaN line width is refused rather than loaded.
        nan.pages[0].lines[0].width = qQNaN();
        QTest::newRow("not a number") << serializePreparedReport(nan) << QStringLiteral("danificado");
        // Hostile files that would cost memory or time.
        // 80 MB of text packed into about 80 KB: far more than the program's own files unpack to.
        QTest::newRow("unpacks too far") << hostilePreparedBomb()
                                         << QStringLiteral("foi recusado: descompactado, ele passaria de 64 MB");
        // 24 pictures of 5,600 x 5,600 in a few kilobytes: each allowed, together 750 million pixels.
        QTest::newRow("too many pixels") << hostilePreparedPictures()
                                         << QStringLiteral("foi recusado: as suas figuras passam de 128 milhões");
        // A page larger than any page the program prepares.
        PreparedReport huge = samplePrepared();
        // 500,000 units on each side, far beyond the 595 × 842 and 842 × 595 pages samplePrepared
        // produces.
        huge.pages[0].size = QSizeF(500000, 500000);
        QTest::newRow("page too large") << serializePreparedReport(huge) << QStringLiteral("danificado");
    }
    // Frames, lines and texts far past the page are read within a page's size of it.
    void preparedGeometryClamped()
    {
        const PreparedReport back = parsePreparedReport(hostilePreparedGeometry(), QStringLiteral("x.rpp"));
        const PreparedPage& p = back.pages[0];
        // The page grown by one page size on every side: for 595 × 842 that is from (−595, −842),
        // 1,785 wide and 2,526 high.
        const QRectF bounds(-p.size.width(), -p.size.height(), 3 * p.size.width(), 3 * p.size.height());
        // rects[0] is the prepended hostile frame, which must come back pulled inside those
        // bounds.
        QVERIFY(bounds.contains(p.rects[0].rect));
        QVERIFY(p.rects[0].frameWidth <= p.size.width());
        QVERIFY(bounds.contains(p.lines[0].from) && bounds.contains(p.lines[0].to));
        QVERIFY(p.lines[0].width <= p.size.width());
        QVERIFY(bounds.contains(p.texts[0].rect));
        // What lies on the page is kept as it was.
        QCOMPARE(p.rects[1].rect, QRectF(10, 20.5, 100, 40));
        QCOMPARE(p.rects[2].frameWidth, 2.25);
        // Drawn in a moment.
        QImage page(p.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&page);
        // No assertion follows: the check is that painting the clamped page finishes, since
        // unclamped sizes would make it slow.
        PagePainter().drawPage(painter, back, 0);
    }

    void preparedDamaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            parsePreparedReport(bytes, QStringLiteral("x.rpp"));
            QFAIL("accepted");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // The preview's open and save buttons.
    void previewOpenSave()
    {
        ui::ScriptedInteraction seam;
        PreparedReport one;
        one.title = QStringLiteral("Um");
        // A blank portrait page with every item list empty.
        one.pages << PreparedPage{QSizeF(595, 842), {}, {}, {}, {}, {}, {}, {}, {}};
        PreviewWindow preview(one);
        QCOMPARE(preview.pageCount(), 1);

        // Save: the dialog proposes the title as name.
        const QString path = testsupport::tempFolder() + QStringLiteral("salvo.rpp");
        PreviewWindow other(samplePrepared());
        seam.pickFile(path);
        other.action(QStringLiteral("actSave"))->trigger();
        // The proposed name is the title "Vendas/2026" with its slash replaced by an underscore,
        // plus the extension.
        QCOMPARE(seam.fileRequests().last().fileName, QStringLiteral("Vendas_2026.rpp"));
        comparePrepared(samplePrepared(), loadPreparedReport(path));

        // Open: the pages shown are the file's.
        seam.pickFile(path);
        // Opened into the first window, which showed one page, so a count of three proves the
        // file's pages replaced it.
        preview.action(QStringLiteral("actOpen"))->trigger();
        QCOMPARE(preview.pageCount(), 3);
        QCOMPARE(preview.currentPage(), 0);
        QCOMPARE(preview.windowTitle(), QStringLiteral("Vendas/2026"));
        QVERIFY(preview.openedFromFile());
        QVERIFY(seam.messages().isEmpty());

        // A damaged file: an error box, the pages stay.
        const QString bad = testsupport::tempFolder() + QStringLiteral("ruim.rpp");
        // A valid 10-byte header followed by 7 bytes that are not a gzip stream.
        writeAll(bad, QByteArray("GRPREP\r\n\x00\x01garbage", 17));
        seam.pickFile(bad);
        preview.action(QStringLiteral("actOpen"))->trigger();
        // The failed open leaves the three pages loaded before.
        QCOMPARE(preview.pageCount(), 3);
        QCOMPARE(seam.messages().size(), 1);
        QVERIFY(seam.messages()[0].text.contains(QStringLiteral("danificado")));

        // Cancelled dialogs do nothing.
        seam.pickFile(QString());
        QVERIFY(!preview.openPreparedReport());
    }
};

// QTEST_MAIN creates the application object and runs every private slot of the class.
QTEST_MAIN(TestReportFiles)
#include "test_report_files.moc"
