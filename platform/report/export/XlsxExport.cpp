#include "platform/report/export/XlsxExport.h"

#include "platform/core/Exception.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

namespace platform::report {

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellText = 32767;

lxw_color_t rgb(const QColor& c) { return lxw_color_t(c.rgb() & 0xFFFFFF); }

QString sheetName(const PreparedReport& report)
{
    QString name = report.title.trimmed();
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar& c : name)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    name = name.left(31);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Relatorio") : name;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Closes the workbook however the export ends.
struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook()
    {
        if (book)
            workbook_close(book);
    }
};

} // namespace

void XlsxExport::write(const PreparedReport& report, const QString& path) const
{
    const TextGrid grid = buildTextGrid(report);
    int totalRows = 0;
    for (const auto& page : grid.pages)
        totalRows += page.size();
    if (totalRows > kMaxRows || grid.columns > kMaxColumns)
        throw Exception(QStringLiteral("O relatório tem linhas ou colunas demais para uma planilha do Excel "
                                       "(%1 linhas, %2 colunas).")
                            .arg(totalRows)
                            .arg(grid.columns));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw Exception(QStringLiteral("Não foi possível criar uma pasta temporária para a planilha."));
    const QByteArray scratchPath = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(scratchPath.constData());

    const QByteArray target = QFile::encodeName(path);
    Workbook wb;
    wb.book = workbook_new_opt(target.constData(), &options);
    if (!wb.book)
        throw Exception(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(path));
    lxw_workbook* book = wb.book;
    const QByteArray name = sheetName(report).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());

    // Column widths from the distance to the next column (Excel measures in characters of ~5.25 pt).
    for (int c = 0; c < grid.columns; ++c) {
        const double next = c + 1 < grid.columns ? grid.columnLefts[c + 1] : grid.columnLefts[c] + 100;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(1.0, (next - grid.columnLefts[c]) / 5.25),
                             nullptr);
    }

    // One format per look; font names must live until the workbook is written.
    QHash<QString, lxw_format*> formats;
    QList<QByteArray> keep;
    auto formatOf = [&](const TextGrid::Cell& cell) -> lxw_format* {
        const FontSpec f = fontOf(report, cell.font);
        const QString key = lookKey(f, cell.alignment, cell.color, cell.background, cell.text.contains(QLatin1Char('\n')));
        auto it = formats.constFind(key);
        if (it != formats.constEnd())
            return *it;
        lxw_format* fmt = workbook_add_format(book);
        keep.append(f.family.toUtf8());
        format_set_font_name(fmt, keep.last().constData());
        format_set_font_size(fmt, f.pointSize);
        if (f.bold)
            format_set_bold(fmt);
        if (f.italic)
            format_set_italic(fmt);
        if (f.underline)
            format_set_underline(fmt, LXW_UNDERLINE_SINGLE);
        if (f.strikeOut)
            format_set_font_strikeout(fmt);
        if (cell.color.isValid() && (cell.color.rgb() & 0xFFFFFF) != 0)
            format_set_font_color(fmt, rgb(cell.color));
        if (cell.alignment & Qt::AlignRight)
            format_set_align(fmt, LXW_ALIGN_RIGHT);
        else if (cell.alignment & Qt::AlignHCenter)
            format_set_align(fmt, LXW_ALIGN_CENTER);
        else if (cell.alignment & Qt::AlignJustify)
            format_set_align(fmt, LXW_ALIGN_JUSTIFY);
        else
            format_set_align(fmt, LXW_ALIGN_LEFT);
        if (cell.alignment & Qt::AlignVCenter)
            format_set_align(fmt, LXW_ALIGN_VERTICAL_CENTER);
        else if (cell.alignment & Qt::AlignBottom)
            format_set_align(fmt, LXW_ALIGN_VERTICAL_BOTTOM);
        else
            format_set_align(fmt, LXW_ALIGN_VERTICAL_TOP);
        if (cell.text.contains(QLatin1Char('\n')))
            format_set_text_wrap(fmt);
        if (cell.background.isValid()) {
            format_set_pattern(fmt, LXW_PATTERN_SOLID);
            format_set_bg_color(fmt, rgb(cell.background));
        }
        formats.insert(key, fmt);
        return fmt;
    };

    QVector<lxw_row_t> breaks;
    QList<QByteArray> pictureBytes;
    QVector<int> pictureIndex(report.images.size(), -1);
    int row = 0;
    for (int p = 0; p < grid.pages.size(); ++p) {
        const int firstRow = row;
        for (const auto& cells : grid.pages[p]) {
            for (int c = 0; c < cells.size(); ++c) {
                const TextGrid::Cell& cell = cells[c];
                if (cell.text.isEmpty())
                    continue;
                const QByteArray text = cell.text.left(kMaxCellText).toUtf8();
                const lxw_error err = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c), text.constData(),
                                                             formatOf(cell));
                if (err != LXW_NO_ERROR)
                    throw Exception(QStringLiteral("Não foi possível gravar a célula da linha %1: %2")
                                        .arg(row + 1)
                                        .arg(QString::fromLatin1(lxw_strerror(err))));
            }
            ++row;
        }
        if (pictures && grid.columns > 0) {
            const PreparedPage& page = report.pages[p];
            const QVector<double>& tops = grid.rowTops[p];
            for (const ImageItem& item : page.images) {
                if (item.image < 0 || item.image >= report.images.size() || report.images[item.image].isNull())
                    continue;
                if (pictureIndex[item.image] < 0) {
                    pictureIndex[item.image] = pictureBytes.size();
                    pictureBytes.append(pngOf(report.images[item.image]));
                }
                const QByteArray& png = pictureBytes[pictureIndex[item.image]];
                // The cell at or above-left of the picture, the rest as an offset in pixels.
                int col = 0;
                while (col + 1 < grid.columns && grid.columnLefts[col + 1] <= item.rect.left())
                    ++col;
                int r = 0;
                while (r + 1 < tops.size() && tops[r + 1] <= item.rect.top())
                    ++r;
                const QImage& img = report.images[item.image];
                lxw_image_options opt{};
                opt.x_offset = qMax(0, qRound((item.rect.left() - grid.columnLefts[col]) * 96 / 72));
                opt.y_offset = tops.isEmpty() ? qRound(item.rect.top() * 96 / 72)
                                              : qMax(0, qRound((item.rect.top() - tops[r]) * 96 / 72));
                opt.x_scale = item.rect.width() * 96 / 72 / qMax(1, img.width());
                opt.y_scale = item.rect.height() * 96 / 72 / qMax(1, img.height());
                worksheet_insert_image_buffer_opt(sheet, lxw_row_t(tops.isEmpty() ? firstRow : firstRow + r),
                                                  lxw_col_t(col), reinterpret_cast<const unsigned char*>(png.constData()),
                                                  size_t(png.size()), &opt);
            }
        }
        if (p + 1 < grid.pages.size() && row > 0 && breaks.size() < 1022)
            breaks.append(lxw_row_t(row));
    }
    if (!breaks.isEmpty()) {
        breaks.append(0);
        worksheet_set_h_pagebreaks(sheet, breaks.data());
    }

    const lxw_error err = workbook_close(book);
    wb.book = nullptr;
    if (err != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                            .arg(path, QString::fromLatin1(lxw_strerror(err))));
}

QByteArray XlsxExport::render(const PreparedReport& report) const
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Exception(QStringLiteral("Não foi possível criar uma pasta temporária para a planilha."));
    const QString path = dir.filePath(QStringLiteral("planilha.xlsx"));
    write(report, path);
    return readExportFile(path);
}

void XlsxExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Excel (*.xlsx)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
