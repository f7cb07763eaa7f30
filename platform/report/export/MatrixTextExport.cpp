#include "platform/report/export/MatrixTextExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

#include <cmath>

namespace platform::report {

namespace {
constexpr double kCharWidth = 72.0 / 10; // points, 10 cpi
constexpr double kLineHeight = 72.0 / 6; // points, 6 lpi

void put(MatrixPage& page, int row, int col, const QString& text, unsigned char attr)
{
    while (page.lines.size() <= row) {
        page.lines.append(QString());
        page.attributes.append(QVector<unsigned char>());
    }
    QString& line = page.lines[row];
    QVector<unsigned char>& attrs = page.attributes[row];
    const int end = col + int(text.size());
    if (line.size() < end) {
        line.append(QString(end - line.size(), QLatin1Char(' ')));
        attrs.resize(end);
    }
    for (int i = 0; i < text.size(); ++i) {
        line[col + i] = text[i];
        attrs[col + i] = attr;
    }
}
// The text's lines broken between words to at most `width` characters (a longer word is cut).
QStringList wrapped(const QString& text, int width)
{
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            while (word.size() > width) {
                if (!line.isEmpty())
                    out << line;
                out << word.left(width);
                word.remove(0, width);
                line.clear();
            }
            if (word.isEmpty())
                continue;
            if (line.isEmpty())
                line = word;
            else if (line.size() + 1 + word.size() <= width)
                line += QLatin1Char(' ') + word;
            else {
                out << line;
                line = word;
            }
        }
        out << line;
    }
    return out;
}
} // namespace

QVector<MatrixPage> MatrixTextExport::layout(const PreparedReport& report) const
{
    const double cw = kCharWidth / (scaleX > 0 ? scaleX : 1.0);
    const double lh = kLineHeight / (scaleY > 0 ? scaleY : 1.0);
    QVector<MatrixPage> pages;
    pages.reserve(report.pages.size());
    for (const PreparedPage& p : report.pages) {
        MatrixPage page;
        auto place = [&](const QRectF& rect, const QString& text, int alignment, unsigned char attr, bool wrap) {
            const int left = qMax(0, int(std::lround(rect.left() / cw)));
            const int right = qMax(left + 1, int(std::lround(rect.right() / cw)));
            int row = qMax(0, int(std::lround(rect.top() / lh)));
            const QStringList lines = wrap ? wrapped(text, right - left) : text.split(QLatin1Char('\n'));
            for (const QString& raw : lines) {
                // Clipped to its frame, as on the printed page.
                const QString s = raw.trimmed().left(right - left);
                if (!s.isEmpty()) {
                    const int len = int(s.size());
                    int col = left;
                    if (alignment & Qt::AlignRight)
                        col = right - len;
                    else if (alignment & Qt::AlignHCenter)
                        col = left + (right - left - len) / 2;
                    put(page, row, col, s, attr);
                }
                ++row;
            }
        };
        for (const TextItem& t : p.texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            const FontSpec f = fontOf(report, t.font);
            const unsigned char attr = (f.bold ? MatrixPage::Bold : 0) | (f.italic ? MatrixPage::Italic : 0) |
                                       (f.underline ? MatrixPage::Underline : 0);
            place(t.rect, t.text, t.alignment, attr, false);
        }
        // Rich texts as plain text, their paragraphs broken at the frame's width.
        for (const RichTextItem& t : p.richTexts) {
            const QString text = richTextCellText(t.html);
            if (!text.trimmed().isEmpty())
                place(t.rect, text, Qt::AlignLeft, 0, true);
        }
        // Trailing blanks off; empty lines out unless kept.
        MatrixPage tidy;
        for (int i = 0; i < page.lines.size(); ++i) {
            QString line = page.lines[i];
            QVector<unsigned char> attrs = page.attributes[i];
            int n = int(line.size());
            while (n > 0 && line[n - 1] == QLatin1Char(' '))
                --n;
            line.truncate(n);
            attrs.resize(n);
            if (n == 0 && !emptyLines)
                continue;
            tidy.lines.append(line);
            tidy.attributes.append(attrs);
        }
        if (!leadingBlanks && !tidy.lines.isEmpty()) {
            int lead = INT_MAX;
            for (const QString& line : tidy.lines) {
                if (line.isEmpty())
                    continue;
                int n = 0;
                while (n < line.size() && line[n] == QLatin1Char(' '))
                    ++n;
                lead = qMin(lead, n);
            }
            if (lead != INT_MAX && lead > 0)
                for (int i = 0; i < tidy.lines.size(); ++i) {
                    tidy.lines[i].remove(0, qMin(lead, int(tidy.lines[i].size())));
                    tidy.attributes[i].remove(0, qMin(lead, int(tidy.attributes[i].size())));
                }
        }
        pages.append(tidy);
    }
    return pages;
}

QByteArray MatrixTextExport::render(const PreparedReport& report) const
{
    QString out;
    for (const MatrixPage& page : layout(report)) {
        for (const QString& line : page.lines) {
            out += line;
            out += QLatin1String("\r\n");
        }
        if (pageBreaks)
            out += QLatin1Char('\f');
    }
    return toWindows1252(out);
}

void MatrixTextExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Texto para impressora (*.prn *.txt)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
