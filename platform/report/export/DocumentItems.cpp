#include "platform/report/export/DocumentItems.h"

#include "platform/report/RichText.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QFont>
#include <QTextBlock>
#include <QTextFragment>

namespace platform::report {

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
            if (cf.isImageFormat())
                continue;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            if (text.isEmpty())
                continue;
            const QFont font = cf.font().resolve(base);
            RichRun run;
            run.text = text;
            run.font.family = font.family();
            run.font.pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
            run.font.bold = font.weight() >= QFont::Bold;
            run.font.italic = font.italic();
            run.font.underline = font.underline();
            run.font.strikeOut = font.strikeOut();
            if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
                run.color = cf.foreground().color();
            if (!paragraph.runs.isEmpty() && paragraph.runs.last().font == run.font &&
                paragraph.runs.last().color == run.color)
                paragraph.runs.last().text += run.text;
            else
                paragraph.runs.append(run);
        }
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

namespace {

QRectF lineBounds(const LineItem& l)
{
    const double half = qMax(l.width, 1.0) / 2;
    return QRectF(l.from, l.to).normalized().adjusted(-half, -half, half, half);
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
    for (const PaintedItem& painted : sequence) {
        DocumentItem d;
        d.item = painted;
        const int at = painted.index;
        switch (painted.list) {
        case ItemList::Texts:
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
            if (!(r.fill.isValid() && r.fill.alpha() > 0) && !r.frame.isValid())
                continue;
            d.rect = r.rect;
            break;
        }
        case ItemList::Lines: d.rect = lineBounds(page.lines[at]); break;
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

} // namespace platform::report
