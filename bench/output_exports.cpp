// Exports a large prepared report (1000 pages of 40 rows by 5 columns, 200 000 texts) to
// CSV, plain text and HTML in memory. The baseline is the floor of any such export: every
// text appended once to one string and encoded.
#include "platform/core/TextDecoding.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/TextExport.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace platform::report;

int main()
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
        std::printf("%-6s %8.1f ms  %9lld bytes  %5.1fx the floor\n", name, ms, static_cast<long long>(bytes),
                    ms / floorMs);
    };
    std::printf("floor  %8.1f ms  %9lld bytes\n", floorMs, static_cast<long long>(floorBytes));
    measure("CSV", [&] { return CsvExport().render(r).size(); });
    measure("text", [&] { return TextExport().render(r).size(); });
    measure("HTML", [&] { return HtmlExport(true).render(r, QString(), nullptr).size(); });
    return 0;
}
