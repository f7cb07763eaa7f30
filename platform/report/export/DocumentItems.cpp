/*
 * Prepares a page's painted items for document-style exporters. documentItems walks the paint
 * sequence, drops items that draw nothing, folds runs of barcode-like bars into one item, and
 * marks drawings that lie over texts. Its state is aboveSoFar: the rects of the texts, and of the
 * drawings already in front of them, met so far. joinTextRows then merges single-line texts that
 * share a line into one item, and rowStops gives that row's tab stops in twips. richParagraphs and
 * hexRgb convert rich text and colours.
 */
#include "platform/report/export/DocumentItems.h"

#include "platform/report/RichText.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QFont>
#include <QTextBlock>
#include <QTextFragment>

#include <algorithm>

namespace platform::report {

// Uppercase, with no '#' and no alpha. For example, red 255, green 128, blue 0 gives "FF8000".
QString hexRgb(const QColor& color)
{
    static const char digits[] = "0123456789ABCDEF";
    const QRgb rgb = color.rgb();
    QString out(6, QLatin1Char('0'));
    const int parts[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
    for (int i = 0; i < 3; ++i) {
        out[i * 2] = QLatin1Char(digits[parts[i] >> 4]);
        out[i * 2 + 1] = QLatin1Char(digits[parts[i] & 15]);
    }
    return out;
}

QVector<RichParagraph> richParagraphs(const QString& html)
{
    SafeTextDocument doc;
    loadRichText(doc, html);
    const QFont base = doc.defaultFont();
    QVector<RichParagraph> paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        RichParagraph paragraph;
        // Only horizontal alignment is kept. When several flags are set, center wins over right
        // and right over justify; anything else leaves the paragraph's default.
        const Qt::Alignment a = block.blockFormat().alignment();
        if (a & Qt::AlignHCenter)
            paragraph.alignment = Qt::AlignHCenter;
        else if (a & Qt::AlignRight)
            paragraph.alignment = Qt::AlignRight;
        else if (a & Qt::AlignJustify)
            paragraph.alignment = Qt::AlignJustify;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat cf = fragment.charFormat();
            // Inline images are skipped, and object replacement characters are removed from the
            // text.
            if (cf.isImageFormat())
                continue;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            if (text.isEmpty())
                continue;
            // Properties the fragment leaves unset come from the document's default font. A point
            // size that is zero or negative becomes 10.
            const QFont font = cf.font().resolve(base);
            RichRun run;
            run.text = text;
            run.font.family = font.family();
            run.font.pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
            // Only Bold weight or heavier counts as bold, so DemiBold does not.
            run.font.bold = font.weight() >= QFont::Bold;
            run.font.italic = font.italic();
            run.font.underline = font.underline();
            run.font.strikeOut = font.strikeOut();
            // A colour is set only when the fragment gives one explicitly.
            if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
                run.color = cf.foreground().color();
            // Adjacent fragments with the same font and colour merge into one run.
            if (!paragraph.runs.isEmpty() && paragraph.runs.last().font == run.font &&
                paragraph.runs.last().color == run.color)
                paragraph.runs.last().text += run.text;
            else
                paragraph.runs.append(run);
        }
        // Blocks with no runs are still added, which keeps empty paragraphs.
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

namespace {

QRectF lineBounds(const LineItem& l)
{
    // Widens by half the pen (at least 1 point) so hairlines still have area. A 0.5-point line
    // from (0,10) to (100,10) gives (-0.5,9.5) to (100.5,10.5).
    const double half = qMax(l.width, 1.0) / 2;
    return QRectF(l.from, l.to).normalized().adjusted(-half, -half, half, half);
}

// A frame that may be a barcode's bar or module: filled, without an outline, narrow or small.
bool barLike(const RectItem& r)
{
    // A bar's narrower side is at most 6 points, and a zero-size rect is never a bar.
    constexpr double kThin = 6; // points
    return r.fill.isValid() && r.fill.alpha() > 0 && !r.frame.isValid() &&
           qMin(r.rect.width(), r.rect.height()) <= kThin && r.rect.width() > 0 && r.rect.height() > 0;
}

// How many frames of the sequence from `at` on form one barcode: frames in a row of the page's
// list, like `barLike`, of the first one's colour, each within a few points of those before it,
// all on the same side of the texts. Fewer than 3: none.
int barRun(const PreparedPage& page, const QVector<PaintedItem>& sequence, int at, const QVector<QRectF>& aboveSoFar)
{
    // Bars must be consecutive both in the sequence and in the rects list, and each must come
    // within 6 points of the union before it. Two bars alone give 0.
    constexpr double kNear = 6; // points
    const PaintedItem& first = sequence[at];
    if (first.list != ItemList::Rects || !barLike(page.rects[first.index]))
        return 0;
    auto over = [&](const QRectF& r) {
        for (const QRectF& t : aboveSoFar)
            if (t.intersects(r))
                return true;
        return false;
    };
    const QColor color = page.rects[first.index].fill;
    // The whole run takes the side of the first bar; a bar on the other side ends the run.
    const bool front = over(page.rects[first.index].rect);
    QRectF bounds = page.rects[first.index].rect;
    int n = 1;
    while (at + n < sequence.size()) {
        const PaintedItem& next = sequence[at + n];
        if (next.list != ItemList::Rects || next.index != first.index + n)
            break;
        const RectItem& r = page.rects[next.index];
        if (!barLike(r) || r.fill != color || !bounds.adjusted(-kNear, -kNear, kNear, kNear).intersects(r.rect) ||
            over(r.rect) != front)
            break;
        bounds |= r.rect;
        ++n;
    }
    return n >= 3 ? n : 0;
}

bool validImage(const PreparedReport& report, int image)
{
    return image >= 0 && image < report.images.size() && !report.images[image].isNull();
}

} // namespace

QVector<DocumentItem> documentItems(const PreparedReport& report, const PreparedPage& page, bool pictures)
{
    const QVector<PaintedItem> sequence = paintSequence(page);
    QVector<DocumentItem> items;
    items.reserve(sequence.size());
    QVector<QRectF> aboveSoFar; // texts and the drawings in front of them
    for (int k = 0; k < sequence.size(); ++k) {
        const PaintedItem& painted = sequence[k];
        DocumentItem d;
        d.item = painted;
        const int at = painted.index;
        if (pictures) {
            // Bars are looked for only when pictures are on; otherwise each bar passes as a plain
            // rect.
            const int bars = barRun(page, sequence, k, aboveSoFar);
            if (bars > 0) {
                d.bars = bars;
                for (int i = 0; i < bars; ++i)
                    d.rect |= page.rects[at + i].rect;
                // As in barRun, only the first bar decides whether the run goes in front of the
                // texts.
                for (const QRectF& t : aboveSoFar)
                    if (t.intersects(page.rects[at].rect)) {
                        d.overText = true;
                        break;
                    }
                // Bars in front join aboveSoFar, so later drawings over them go in front too.
                if (d.overText)
                    for (int i = 0; i < bars; ++i)
                        aboveSoFar.append(page.rects[at + i].rect);
                items.append(d);
                // Skips the run's other bars; the loop's ++k passes the last one.
                k += bars - 1;
                continue;
            }
        }
        switch (painted.list) {
        case ItemList::Texts:
            // Empty plain texts are dropped, while rich texts are kept as they are.
            if (page.texts[at].text.isEmpty())
                continue;
            d.rect = page.texts[at].rect;
            d.text = true;
            break;
        case ItemList::RichTexts:
            d.rect = page.richTexts[at].rect;
            d.text = true;
            break;
        case ItemList::Rects: {
            const RectItem& r = page.rects[at];
            // A rect with neither a visible fill nor a frame draws nothing.
            if (!(r.fill.isValid() && r.fill.alpha() > 0) && !r.frame.isValid())
                continue;
            d.rect = r.rect;
            break;
        }
        case ItemList::Lines: d.rect = lineBounds(page.lines[at]); break;
        // Images, charts and gradients appear only when pictures are on; lines always do.
        case ItemList::Images:
            if (!pictures || !validImage(report, page.images[at].image))
                continue;
            d.rect = page.images[at].rect;
            break;
        case ItemList::Charts:
            if (!pictures)
                continue;
            d.rect = page.charts[at].rect;
            break;
        case ItemList::Gradients:
            if (!pictures)
                continue;
            d.rect = page.gradients[at].rect;
            break;
        }
        // A drawing over a text, or over a drawing already in front of the texts, goes in front.
        if (!d.text)
            for (const QRectF& t : aboveSoFar)
                if (t.intersects(d.rect)) {
                    d.overText = true;
                    break;
                }
        if (d.text || d.overText)
            aboveSoFar.append(d.rect);
        items.append(d);
    }
    return items;
}

namespace {

// A text that may share a line with others: one line with a point to spare in its frame.
bool joinable(const PreparedReport& report, const TextItem& t)
{
    // Texts with tabs are never joined. The text's width, measured without wrapping, must be one
    // line and leave a point to spare in its frame.
    constexpr double kSpare = 1; // points
    if (t.text.contains(QLatin1Char('\t')) || t.rect.width() <= kSpare)
        return false;
    const TextLayoutCache::Layout& layout =
        TextLayoutCache::shared().layout(t.text, fontOf(report, t.font), -1);
    return layout.lines.size() == 1 && layout.width <= t.rect.width() - kSpare;
}

bool sameLine(const PreparedReport& report, const TextItem& a, const TextItem& b)
{
    // Tops and heights must agree within 0.01 points, with the same vertical alignment and point
    // size; the font family may differ.
    constexpr double kSame = 0.01; // points
    return qAbs(a.rect.top() - b.rect.top()) < kSame && qAbs(a.rect.height() - b.rect.height()) < kSame &&
           (a.alignment & Qt::AlignVertical_Mask) == (b.alignment & Qt::AlignVertical_Mask) &&
           fontOf(report, a.font).pointSize == fontOf(report, b.font).pointSize;
}

} // namespace

void joinTextRows(const PreparedReport& report, const PreparedPage& page, QVector<DocumentItem>& items)
{
    QVector<DocumentItem> out;
    out.reserve(items.size());
    for (int k = 0; k < items.size(); ++k) {
        DocumentItem d = items[k];
        // Items other than texts, and texts that are not joinable, pass through unchanged.
        if (d.kind() != ItemList::Texts || !joinable(report, page.texts[d.item.index])) {
            out.append(d);
            continue;
        }
        const TextItem& first = page.texts[d.item.index];
        QVector<int> row{d.item.index};
        // Only the texts that come right after in order can join; any other item in between ends
        // the row.
        while (k + 1 < items.size() && items[k + 1].kind() == ItemList::Texts) {
            const TextItem& next = page.texts[items[k + 1].item.index];
            // The next text must not overlap any text already in the row horizontally; touching
            // edges are allowed.
            const bool apart = std::all_of(row.begin(), row.end(), [&](int i) {
                const QRectF& r = page.texts[i].rect;
                return next.rect.left() >= r.right() || next.rect.right() <= r.left();
            });
            // Each candidate is compared with the row's first text, not the last one.
            if (!apart || !sameLine(report, first, next) || !joinable(report, next))
                break;
            row.append(items[k + 1].item.index);
            d.rect |= next.rect;
            ++k;
        }
        // A lone text keeps an empty row. A joined row is sorted left to right, while d.item
        // remains the first text in paint order.
        if (row.size() > 1) {
            std::sort(row.begin(), row.end(),
                      [&](int a, int b) { return page.texts[a].rect.left() < page.texts[b].rect.left(); });
            d.row = row;
        }
        out.append(d);
    }
    items = out;
}

// Positions are in twentieths of a point from `left`; a text 36 points right of `left` gives 720.
// Each stop is at least one past the previous stop of the whole row, so stops keep increasing even
// where texts overlap or round to the same value.
QVector<QVector<RowStop>> rowStops(const PreparedPage& page, const QVector<int>& row, double left)
{
    QVector<QVector<RowStop>> out;
    int last = 0;
    auto stop = [&](QVector<RowStop>& stops, const char* kind, double points) {
        last = std::max(last + 1, qRound((points - left) * 20));
        stops.append(RowStop{kind, last});
    };
    for (int i : row) {
        const TextItem& t = page.texts[i];
        QVector<RowStop> stops;
        // The left stop is added only when the text starts more than 0.025 points (half a twip)
        // right of `left`.
        if (t.rect.left() - left > 0.025)
            stop(stops, "left", t.rect.left());
        // Right and centered texts add a stop at their right edge or centre; left and justified
        // texts add none.
        if (const char* aligned = byHorizontalAlignment<const char*>(t.alignment, nullptr, "right", "center", nullptr))
            stop(stops, aligned, byHorizontalAlignment(t.alignment, 0.0, t.rect.right(), t.rect.center().x(), 0.0));
        out.append(stops);
    }
    return out;
}

} // namespace platform::report
