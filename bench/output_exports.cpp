// Exports a large prepared report (1000 pages of 40 rows by 5 columns, 200 000 texts) to
// every text-based format in memory (GIF: 10 pages, scaled to 1000). The baseline is the floor of any such export: every
// text appended once to one string and encoded.
//
// Then DOCX, ODT, ODS and PPTX against a plain writer of the same parts (their bytes read from files and
// streamed into the zip, compressed as they come), each in processes of its own, alternated:
// time of the export and peak memory of the process (the report itself included).
//
//   output_exports [PAIRS]              everything (5 pairs by default)
//   output_exports --streamed [PAIRS]   only DOCX, ODT, ODS and PPTX against the plain writer
#include "platform/core/TextDecoding.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/DbfExport.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/ExcelXmlExport.h"
#include "platform/report/export/GifExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/MatrixPrinterExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"
#include "platform/report/export/TextExport.h"
#include "platform/report/export/XlsxExport.h"

#include "platform/report/export/ZipPackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

extern char** environ;

using namespace platform::report;

namespace {

PreparedReport salesPages()
{
    PreparedReport r;
    r.title = QStringLiteral("Vendas");
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 9});
    for (int p = 0; p < 1000; ++p) {
        PreparedPage page;
        page.size = QSizeF(595, 842);
        for (int row = 0; row < 40; ++row)
            for (int c = 0; c < 5; ++c) {
                TextItem t;
                t.rect = QRectF(30 + c * 110, 40 + row * 19, 105, 14);
                t.text = c == 0 ? QStringLiteral("Cliente número %1").arg(p * 40 + row)
                                : QString::number((p * 40 + row) * 1.25 + c, 'f', 2);
                t.alignment = c == 0 ? int(Qt::AlignLeft | Qt::AlignTop) : int(Qt::AlignRight | Qt::AlignVCenter);
                page.texts.append(t);
            }
        r.pages.append(page);
    }
    return r;
}

QByteArray documentOf(const QString& format, const PreparedReport& r)
{
    return format == QLatin1String("docx") ? DocxExport().render(r)
           : format == QLatin1String("odt")  ? OdtExport().render(r)
           : format == QLatin1String("pptx") ? PptxExport().render(r)
                                             : OdsExport().render(r);
}

// The parts of a zip file into a folder: "parts" lists them in order, "s" (stored) or "d"
// (compressed) and the name; part N's bytes are in file N.
void extractParts(const QByteArray& zipBytes, const QString& folder)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        std::fprintf(stderr, "cannot read the zip: %s\n", zip_error_strerror(&error));
        std::exit(1);
    }
    QFile list(folder + QStringLiteral("/parts"));
    list.open(QIODevice::WriteOnly);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size)) {
            std::fprintf(stderr, "cannot read %s\n", st.name);
            std::exit(1);
        }
        zip_fclose(f);
        QFile part(folder + QLatin1Char('/') + QString::number(i));
        part.open(QIODevice::WriteOnly);
        part.write(bytes);
        list.write((st.comp_method == ZIP_CM_STORE ? "s " : "d ") + QByteArray(st.name) + '\n');
    }
    zip_close(archive);
}

// The plain writer: the parts' bytes read from their files and streamed into the zip.
QByteArray plainDocument(const QString& folder)
{
    ZipPackage zip;
    QFile list(folder + QStringLiteral("/parts"));
    list.open(QIODevice::ReadOnly);
    int n = 0;
    for (const QByteArray& line : list.readAll().split('\n')) {
        if (line.size() < 3)
            continue;
        const QString name = QString::fromUtf8(line.mid(2));
        QFile part(folder + QLatin1Char('/') + QString::number(n++));
        part.open(QIODevice::ReadOnly);
        if (line[0] == 's') {
            zip.add(name, part.readAll(), true);
            continue;
        }
        const int at = zip.begin(name);
        while (!part.atEnd())
            zip.write(at, part.read(256 * 1024));
    }
    return zip.finish();
}

// One export in a process of its own: "ours FORMAT" or "plain FOLDER"; prints the time in ms.
int child(const QString& what, const QString& arg)
{
    const PreparedReport r = salesPages();
    QElapsedTimer t;
    t.start();
    const qint64 bytes = what == QLatin1String("ours") ? documentOf(arg, r).size() : plainDocument(arg).size();
    const double ms = t.nsecsElapsed() / 1e6;
    // The peak of this process (not of the one that started it, as its resource usage would say).
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    long peakKb = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            peakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    std::printf("%.1f %lld %ld\n", ms, static_cast<long long>(bytes), peakKb);
    return 0;
}

struct Run {
    double ms = 0;
    long peakKb = 0;
};

// Runs this program as a child; its time (from its output) and peak memory.
Run runChild(const char* self, const QByteArray& what, const QByteArray& arg)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QByteArray childFlag("--child");
    char* argv[] = {const_cast<char*>(self), childFlag.data(), const_cast<char*>(what.constData()),
                    const_cast<char*>(arg.constData()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    QByteArray text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the child %s %s failed\n", what.constData(), arg.constData());
        std::exit(1);
    }
    const QList<QByteArray> figures = text.trimmed().split(' ');
    return Run{figures.value(0).toDouble(), figures.value(2).toLong()};
}

template <typename T>
T median(QVector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours against the plain writer of the same parts, `pairs` pairs of processes alternated.
void compareStreamed(const char* self, const PreparedReport& r, int pairs)
{
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("\nDOCX, ODT, ODS and PPTX against a plain writer of the same parts streamed into the zip\n"
                "(processes of their own, %d pairs alternated, medians; load average %s):\n",
                pairs, load.readAll().split(' ').mid(0, 3).join(' ').constData());
    QTemporaryDir dir;
    for (const char* format : {"docx", "odt", "ods", "pptx"}) {
        const QString folder = dir.filePath(QString::fromLatin1(format));
        QDir().mkpath(folder);
        extractParts(documentOf(QString::fromLatin1(format), r), folder);
        QVector<double> oursMs, plainMs;
        QVector<long> oursKb, plainKb;
        for (int i = 0; i < pairs; ++i) {
            const Run ours = runChild(self, "ours", format);
            const Run plain = runChild(self, "plain", folder.toLocal8Bit());
            oursMs << ours.ms;
            oursKb << ours.peakKb;
            plainMs << plain.ms;
            plainKb << plain.peakKb;
        }
        qint64 xml = 0;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
            if (f.fileName() != QLatin1String("parts"))
                xml += f.size();
        std::printf("%-5s ours %7.1f ms %7.1f MB peak | plain %7.1f ms %7.1f MB peak | %.2fx the time, %.2fx the "
                    "peak (%.1f MB in the parts)\n",
                    format, median(oursMs), median(oursKb) / 1024.0, median(plainMs), median(plainKb) / 1024.0,
                    median(oursMs) / median(plainMs), double(median(oursKb)) / double(median(plainKb)), xml / 1e6);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures need the font database of a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    const bool streamedOnly = argc > 1 && qstrcmp(argv[1], "--streamed") == 0;
    const int pairs = argc > 1 + streamedOnly ? qMax(1, atoi(argv[1 + streamedOnly])) : 5;
    const PreparedReport r = salesPages();
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    if (streamedOnly) {
        compareStreamed(self.constData(), r, pairs);
        return 0;
    }

    QElapsedTimer timer;
    timer.start();
    QString all;
    for (const auto& page : r.pages)
        for (const auto& t : page.texts) {
            all += t.text;
            all += QLatin1Char(';');
        }
    const qint64 floorBytes = platform::toWindows1252(all).size();
    const double floorMs = timer.nsecsElapsed() / 1e6;

    auto measure = [&](const char* name, auto&& render) {
        QElapsedTimer t;
        t.start();
        const qint64 bytes = render();
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("%-12s %8.1f ms  %9lld bytes  %5.1fx the floor\n", name, ms, static_cast<long long>(bytes),
                    ms / floorMs);
    };
    std::printf("floor        %8.1f ms  %9lld bytes\n", floorMs, static_cast<long long>(floorBytes));
    measure("CSV", [&] { return CsvExport().render(r).size(); });
    measure("text", [&] { return TextExport().render(r).size(); });
    measure("HTML", [&] { return HtmlExport(true).render(r, QString(), nullptr).size(); });
    measure("HTML 4 div", [&] { return Html4DivExport().render(r, QStringLiteral("vendas")).page.size(); });
    measure("Excel XML", [&] { return ExcelXmlExport().render(r).size(); });
    measure("XLSX", [&] { return XlsxExport().render(r).size(); });
    measure("ODS", [&] { return OdsExport().render(r).size(); });
    measure("ODT", [&] { return OdtExport().render(r).size(); });
    measure("DOCX", [&] { return DocxExport().render(r).size(); });
    measure("PPTX", [&] { return PptxExport().render(r).size(); });
    measure("RTF", [&] { return RtfExport().render(r).size(); });
    measure("DBF", [&] { return DbfExport().render(r).size(); });
    measure("matrix text", [&] { return MatrixTextExport().render(r).size(); });
    measure("matrix ESC/P", [&] { return MatrixPrinterExport().render(r).size(); });
    measure("prepared", [&] { return serializePreparedReport(r).size(); });
    {
        // Pictures: 10 pages, the time scaled to 1000.
        PreparedReport ten = r;
        ten.pages.resize(10);
        QElapsedTimer t;
        t.start();
        qint64 bytes = 0;
        GifExport gif;
        for (int i = 0; i < ten.pages.size(); ++i)
            bytes += gif.renderPage(ten, i).size();
        const double ms = t.nsecsElapsed() / 1e6 * 100;
        std::printf("%-12s %8.1f ms  %9lld bytes  %5.1fx the floor (10 pages, x100)\n", "GIF", ms,
                    static_cast<long long>(bytes * 100), ms / floorMs);
    }
    {
        // Documents of pages with drawings: every row framed and underlined, and a formatted text.
        PreparedReport drawn = r;
        for (PreparedPage& page : drawn.pages) {
            for (int row = 0; row < 40; ++row) {
                page.rects.append(RectItem{QRectF(28, 38 + row * 19, 560, 18), QColor(240, 240, 255), QColor(0, 0, 128), 0.5});
                page.lines.append(LineItem{QPointF(28, 56 + row * 19), QPointF(588, 56 + row * 19), 0.5, Qt::gray});
            }
            page.richTexts.append(RichTextItem{QRectF(30, 800, 500, 30),
                                               QStringLiteral("<p align=\"center\"><b>Total</b> da página "
                                                              "<span style=\"color:#c00000\">1.234,50</span></p>")});
        }
        std::printf("pages with 40 frames, 40 lines and a rich text each:\n");
        measure("ODT", [&] { return OdtExport().render(drawn).size(); });
        measure("DOCX", [&] { return DocxExport().render(drawn).size(); });
        measure("PPTX", [&] { return PptxExport().render(drawn).size(); });
        measure("RTF", [&] { return RtfExport().render(drawn).size(); });
    }
    compareStreamed(self.constData(), r, pairs);
    return 0;
}
