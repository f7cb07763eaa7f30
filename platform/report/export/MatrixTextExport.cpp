#include "platform/report/export/MatrixTextExport.h"

#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QHash>

#include <algorithm>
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
// Text from data as the printer may get it: line ends (CR LF, a lone CR) as line breaks, a tab
// as a blank, and no other control character (ESC and the like would reach the printer as
// commands of its own).
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r') {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                continue;
            out += QLatin1Char('\n');
        } else if (u == '\t') {
            out += QLatin1Char(' ');
        } else if (u == '\n' || (u >= 0x20 && u != 0x7F)) {
            out += text[i];
        }
    }
    return out;
}

// A text of the report on the grid: its lines, first row and the stops of its frame's edges.
struct GridText {
    int page = 0;
    int row = 0;
    QStringList lines;
    int width = 0; // of the longest line
    int alignment = 0;
    unsigned char attr = 0;
    double left = 0, right = 0;
    int leftStop = 0, rightStop = 0;
};

// Columns of the frames' edges. Each edge's column is where the printed page puts it, moved
// right as far as needed for every text to fit its frame whole and to keep a blank between
// neighbours; every edge after a moved one moves as far, so columns stay in line over the report.
class ColumnStops {
public:
    // Right edges sort before left edges at the same place: two frames that touch can be set apart.
    void add(double x, bool leftEdge) { m_keys.append(key(x, leftEdge)); }
    void freeze(double charWidth)
    {
        std::sort(m_keys.begin(), m_keys.end());
        m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
        m_column.resize(m_keys.size());
        for (int i = 0; i < m_keys.size(); ++i)
            m_column[i] = qMax(0, int(std::lround((m_keys[i] >> 1) / 100.0 / charWidth)));
    }
    int stop(double x, bool leftEdge) const
    {
        return int(std::lower_bound(m_keys.begin(), m_keys.end(), key(x, leftEdge)) - m_keys.begin());
    }
    int column(int stop) const { return m_column[stop]; }
    // Moves the stop and every one after it right by `by` columns.
    void push(int stop, int by)
    {
        for (int i = stop; i < m_column.size(); ++i)
            m_column[i] += by;
    }

private:
    static qint64 key(double x, bool leftEdge) { return (qint64(std::llround(qMax(0.0, x) * 100)) << 1) | (leftEdge ? 1 : 0); }
    QVector<qint64> m_keys;
    QVector<int> m_column;
};

// The columns a text's lines take: from its first to past its last character.
QPair<int, int> extent(const GridText& t, const ColumnStops& stops)
{
    const int left = stops.column(t.leftStop), right = stops.column(t.rightStop);
    if (t.alignment & Qt::AlignRight)
        return {right - t.width, right};
    if (t.alignment & Qt::AlignHCenter)
        return {left + (right - left - t.width) / 2, left + (right - left - t.width) / 2 + t.width};
    return {left, left + t.width};
}
} // namespace

QVector<MatrixPage> MatrixTextExport::layout(const PreparedReport& report) const
{
    const double cw = kCharWidth / (scaleX > 0 ? scaleX : 1.0);
    const double lh = kLineHeight / (scaleY > 0 ? scaleY : 1.0);
    // Every text and rich text of the report, cleaned of control characters.
    QVector<GridText> texts;
    ColumnStops stops;
    for (int p = 0; p < report.pages.size(); ++p) {
        auto add = [&](const QRectF& rect, const QString& text, int alignment, unsigned char attr, bool wrap) {
            GridText t;
            t.page = p;
            t.row = qMax(0, int(std::lround(rect.top() / lh)));
            t.left = rect.left();
            t.right = qMax(rect.right(), rect.left());
            const QString clean = printable(text);
            const int natural = qMax(1, int(std::lround(t.right / cw)) - int(std::lround(t.left / cw)));
            t.lines = wrap ? wrappedLines(clean.split(QLatin1Char('\n')), natural) : clean.split(QLatin1Char('\n'));
            for (QString& line : t.lines) {
                line = line.trimmed();
                t.width = qMax(t.width, int(line.size()));
            }
            t.alignment = alignment;
            t.attr = attr;
            stops.add(t.left, true);
            stops.add(t.right, false);
            texts.append(t);
        };
        const PreparedPage& page = report.pages[p];
        for (const TextItem& t : page.texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            const FontSpec f = fontOf(report, t.font);
            const unsigned char attr = (f.bold ? MatrixPage::Bold : 0) | (f.italic ? MatrixPage::Italic : 0) |
                                       (f.underline ? MatrixPage::Underline : 0);
            add(t.rect, t.text, t.alignment, attr, false);
        }
        // Rich texts as plain text, their paragraphs broken at the frame's width.
        for (const RichTextItem& t : page.richTexts) {
            const QString text = richTextCellText(t.html);
            if (!text.trimmed().isEmpty())
                add(t.rect, text, Qt::AlignLeft, 0, true);
        }
    }
    stops.freeze(cw);
    for (GridText& t : texts) {
        t.leftStop = stops.stop(t.left, true);
        t.rightStop = stops.stop(t.right, false);
    }

    // What must hold, by the stop that moves when it does not: each text fits its frame (its
    // right edge moves), and a text keeps a blank before the next one on its rows whose frame
    // starts at or after its frame's end (that one's left edge moves). Taken in the order of
    // those stops, a move only widens what was already settled.
    struct Need {
        int stop;
        int text;
        int before; // -1: the text fits its frame; else the text to its left
    };
    QVector<Need> needs;
    needs.reserve(texts.size() * 2);
    QHash<QPair<int, int>, QVector<int>> byRow; // (page, row) -> texts on it
    for (int i = 0; i < texts.size(); ++i) {
        needs.append(Need{texts[i].rightStop, i, -1});
        for (int r = 0; r < texts[i].lines.size(); ++r)
            byRow[qMakePair(texts[i].page, texts[i].row + r)].append(i);
    }
    for (auto it = byRow.begin(); it != byRow.end(); ++it) {
        QVector<int>& row = it.value();
        std::sort(row.begin(), row.end(), [&](int a, int b) { return texts[a].left < texts[b].left; });
        for (int k = 1; k < row.size(); ++k) {
            const GridText& a = texts[row[k - 1]];
            const GridText& b = texts[row[k]];
            if (b.left >= a.right - 1)
                needs.append(Need{b.leftStop, row[k], row[k - 1]});
        }
    }
    std::sort(needs.begin(), needs.end(), [](const Need& a, const Need& b) { return a.stop < b.stop; });
    for (const Need& n : needs) {
        const GridText& t = texts[n.text];
        int missing = 0;
        if (n.before < 0)
            missing = t.width - (stops.column(t.rightStop) - stops.column(t.leftStop));
        else
            missing = extent(texts[n.before], stops).second + 1 - extent(t, stops).first;
        if (missing > 0)
            stops.push(n.stop, missing);
    }

    QVector<MatrixPage> pages(report.pages.size());
    for (const GridText& t : texts) {
        const QPair<int, int> at = extent(t, stops);
        const int left = stops.column(t.leftStop), right = stops.column(t.rightStop);
        for (int r = 0; r < t.lines.size(); ++r) {
            const QString& s = t.lines[r];
            if (s.isEmpty())
                continue;
            int col = at.first;
            if (t.alignment & Qt::AlignRight)
                col = right - int(s.size());
            else if (t.alignment & Qt::AlignHCenter)
                col = left + (right - left - int(s.size())) / 2;
            put(pages[t.page], t.row + r, qMax(0, col), s, t.attr);
        }
    }

    QVector<MatrixPage> out;
    out.reserve(pages.size());
    for (const MatrixPage& page : pages) {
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
        out.append(tidy);
    }
    return out;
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
