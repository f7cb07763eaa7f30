#include "platform/report/export/ReportExportSupport.h"

#include "platform/core/Exception.h"
#include "platform/ui/UserInteraction.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>

namespace platform::report {

QString reportBaseName(const PreparedReport& report)
{
    QString name = report.title.trimmed();
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("Relatorio") : name;
}

QString exportTarget(const ExportFilter& filter, const PreparedReport& report, const QString& filterText)
{
    if (!filter.showDialog) {
        if (filter.fileName.trimmed().isEmpty())
            throw Exception(QStringLiteral("Informe o nome do arquivo para exportar o relatório (%1).")
                                .arg(filter.caption()));
        return filter.fileName;
    }
    ui::FileRequest request;
    request.title = filter.caption();
    if (filter.fileName.trimmed().isEmpty()) {
        request.fileName = reportBaseName(report) + QLatin1Char('.') + filter.defaultExtension();
    } else {
        const QFileInfo fi(filter.fileName);
        request.folder = fi.path();
        request.fileName = fi.fileName();
    }
    request.filters << filterText;
    request.defaultSuffix = filter.defaultExtension();
    request.confirmOverwrite = filter.overwritePrompt;
    return ui::current().saveFileName(request);
}

void writeExportFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, file.errorString()));
}

namespace {
// Positions within this distance (points) count as the same column or row.
constexpr double kTolerance = 2.0;

// Maps sorted positions to cluster indexes.
QVector<double> clusterStarts(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    QVector<double> starts;
    for (double v : values)
        if (starts.isEmpty() || v - starts.last() > kTolerance)
            starts.append(v);
    return starts;
}

int clusterOf(const QVector<double>& starts, double v)
{
    // the last start at or before v
    auto it = std::upper_bound(starts.begin(), starts.end(), v);
    return it == starts.begin() ? 0 : int(it - starts.begin()) - 1;
}
} // namespace

TextGrid buildTextGrid(const PreparedReport& report)
{
    TextGrid grid;
    QVector<double> lefts;
    for (const PreparedPage& p : report.pages)
        for (const TextItem& t : p.texts)
            if (!t.text.trimmed().isEmpty())
                lefts.append(t.rect.left());
    const QVector<double> columns = clusterStarts(lefts);
    grid.columns = columns.size();

    for (const PreparedPage& p : report.pages) {
        QVector<const TextItem*> items;
        QVector<double> tops;
        for (const TextItem& t : p.texts)
            if (!t.text.trimmed().isEmpty()) {
                items.append(&t);
                tops.append(t.rect.top());
            }
        const QVector<double> rows = clusterStarts(tops);
        QVector<QVector<TextGrid::Cell>> page(rows.size(), QVector<TextGrid::Cell>(grid.columns));
        // Left to right inside a cell when two texts share it.
        std::stable_sort(items.begin(), items.end(),
                         [](const TextItem* a, const TextItem* b) { return a->rect.left() < b->rect.left(); });
        for (const TextItem* t : items) {
            TextGrid::Cell& cell = page[clusterOf(rows, t->rect.top())][clusterOf(columns, t->rect.left())];
            const QString text = t->text.trimmed();
            if (cell.text.isEmpty()) {
                cell.text = text;
                cell.alignment = t->alignment;
            } else {
                cell.text += QLatin1Char(' ') + text;
            }
        }
        grid.pages.append(page);
    }
    return grid;
}

} // namespace platform::report
