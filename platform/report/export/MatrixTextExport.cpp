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
} // namespace

QVector<MatrixPage> MatrixTextExport::layout(const PreparedReport& report) const
{
    const double cw = kCharWidth / (scaleX > 0 ? scaleX : 1.0);
    const double lh = kLineHeight / (scaleY > 0 ? scaleY : 1.0);
    QVector<MatrixPage> pages;
    pages.reserve(report.pages.size());
    for (const PreparedPage& p : report.pages) {
        MatrixPage page;
        for (const TextItem& t : p.texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            const FontSpec f = fontOf(report, t.font);
            const unsigned char attr = (f.bold ? MatrixPage::Bold : 0) | (f.italic ? MatrixPage::Italic : 0) |
                                       (f.underline ? MatrixPage::Underline : 0);
            const int left = qMax(0, int(std::lround(t.rect.left() / cw)));
            const int right = qMax(left + 1, int(std::lround(t.rect.right() / cw)));
            int row = qMax(0, int(std::lround(t.rect.top() / lh)));
            const QStringList lines = t.text.split(QLatin1Char('\n'));
            for (const QString& raw : lines) {
                // Clipped to its frame, as on the printed page.
                const QString s = raw.trimmed().left(right - left);
                if (!s.isEmpty()) {
                    const int len = int(s.size());
                    int col = left;
                    if (t.alignment & Qt::AlignRight)
                        col = right - len;
                    else if (t.alignment & Qt::AlignHCenter)
                        col = left + (right - left - len) / 2;
                    put(page, row, col, s, attr);
                }
                ++row;
            }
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
