/*
 * Converts formatted text between any HTML and the small subset templates store, measures and
 * splits it for page layout, and draws it. Most entry points build a fresh SafeTextDocument and
 * run it through prepare, so layout uses the report's default font, no margin and a device where
 * one pixel is one point. The document is then read back in one of several ways:
 * richTextFromDocument writes it as the subset, richTextLines reports where its lines sit,
 * richTextHeight gives its laid-out height, and drawRichText paints it. Positions from
 * richTextLines are the cut points richTextPart expects, since both lay out the same HTML the same
 * way.
 */
#include "platform/report/RichText.h"

#include "platform/report/ReportFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace platform::report {

namespace {

// Layout device of 72 dpi: one pixel is one point.
QPaintDevice* pointDevice()
{
    // 2835 dots per meter is 72 dots per inch rounded (72 / 0.0254 ≈ 2834.6); the image is built
    // once and shared by every later layout.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return &device;
}

// Left or unset alignment gives an empty text, so its paragraph is written as a bare <p>.
QString alignText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QString();
}


// Six significant digits with no trailing zeros, e.g. 10.5 gives "10.5" and 12.0 gives "12".
QString numberText(double v) { return QString::number(v, 'g', 6); }

// Fonts are registered before the default font is looked up, and the paint device is set before
// the HTML is loaded so it is laid out in points. A width of zero or less leaves the document's
// own text width unset.
void prepare(QTextDocument& doc, const QString& html, double width)
{
    registerReportFonts();
    doc.documentLayout()->setPaintDevice(pointDevice());
    doc.setDefaultFont(reportFont(FontSpec{QStringLiteral("Arial"), 10, false, false, false, false}));
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    if (width > 0)
        doc.setTextWidth(width);
}

} // namespace

// Returns an empty value for every type and name, so pictures and style sheets named in the HTML
// load as nothing.
QVariant SafeTextDocument::loadResource(int, const QUrl&) { return QVariant(); }

QString richTextFamilyName(const QString& family)
{
    QString out;
    // Any other character is dropped rather than replaced, e.g. "Times;New" becomes "TimesNew";
    // simplified() then trims the ends and collapses runs of blanks.
    for (const QChar c : family)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    return out.simplified();
}

// Writes each block as one <p>, empty blocks included. Size and family are written only where they
// differ from the document's default font, so text in that font carries no span. Tags nest with
// the span innermost, then <s>, <u>, <i>, and <b> outermost.
QString richTextFromDocument(const QTextDocument& document)
{
    const QFont base = document.defaultFont();
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString align = alignText(block.blockFormat().alignment());
        out += align.isEmpty() ? QStringLiteral("<p>") : QStringLiteral("<p align=\"%1\">").arg(align);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat cf = f.charFormat();
            if (cf.isImageFormat())
                continue; // pictures are not part of the subset
            // Escaping happens before <br> and &nbsp; are inserted, so the inserted markup is not
            // escaped itself.
            QString text = f.text().remove(QChar::ObjectReplacementCharacter).toHtmlEscaped();
            text.replace(QChar::LineSeparator, QLatin1String("<br>"));
            text.replace(QChar(QChar::Nbsp), QLatin1String("&nbsp;"));
            QStringList style;
            // A colour is written only when the fragment sets a foreground brush of its own, not
            // for text that inherits one.
            if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
                style << QStringLiteral("color:%1").arg(cf.foreground().color().name(QColor::HexRgb));
            const double size = cf.fontPointSize();
            if (size > 0 && size != base.pointSizeF())
                style << QStringLiteral("font-size:%1pt").arg(numberText(size));
            const QStringList families = cf.fontFamilies().toStringList();
            const QString family = families.isEmpty() ? QString() : richTextFamilyName(families.first());
            if (!family.isEmpty() && family != base.family())
                style << QStringLiteral("font-family:%1").arg(family);
            if (!style.isEmpty())
                text = QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(QLatin1String("; ")), text);
            if (cf.fontStrikeOut())
                text = QStringLiteral("<s>%1</s>").arg(text);
            if (cf.fontUnderline())
                text = QStringLiteral("<u>%1</u>").arg(text);
            if (cf.fontItalic())
                text = QStringLiteral("<i>%1</i>").arg(text);
            // Any weight from bold upward is written as <b>.
            if (cf.fontWeight() >= QFont::Bold)
                text = QStringLiteral("<b>%1</b>").arg(text);
            out += text;
        }
        out += QStringLiteral("</p>");
    }
    return out;
}

// Unlike prepare, this keeps the caller's document's layout device, margin and width, and loads
// into whatever document type the caller passes.
void loadRichText(QTextDocument& document, const QString& html)
{
    registerReportFonts();
    document.setDefaultFont(reportFont(FontSpec{QStringLiteral("Arial"), 10, false, false, false, false}));
    document.setHtml(html);
}

QString normalizeRichText(const QString& html)
{
    SafeTextDocument doc;
    prepare(doc, html, -1);
    return richTextFromDocument(doc);
}

// Skips prepare because only the text is read, not its layout.
QString richTextPlain(const QString& html)
{
    SafeTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// &amp; is replaced last so that "&amp;lt;" becomes "&lt;" and not "<".
QString richTextExpression(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

double richTextHeight(const QString& html, double width)
{
    SafeTextDocument doc;
    prepare(doc, html, width);
    // The size is in points because prepare lays the text out on the 72 dpi device.
    return doc.documentLayout()->documentSize().height();
}

RichTextLines richTextLines(const QString& html, double width)
{
    SafeTextDocument doc;
    prepare(doc, html, width);
    RichTextLines out;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        // Line y positions are relative to their block, so the block's top is added to make them
        // relative to the document.
        const double blockTop = layout->blockBoundingRect(block).top();
        for (int k = 0; k < lines->lineCount(); ++k) {
            const QTextLine line = lines->lineAt(k);
            out.tops << blockTop + line.y();
            out.starts << block.position() + line.textStart();
        }
    }
    const double end = layout->documentSize().height();
    // E.g. tops 0, 12, 24 with a document height of 36 give bottoms 12, 24, 36.
    for (int k = 0; k < out.tops.size(); ++k)
        out.bottoms << (k + 1 < out.tops.size() ? out.tops[k + 1] : end);
    // The character count includes the final paragraph separator, so the last position is one
    // less; qMax keeps an empty document at 0.
    out.end = qMax(0, doc.characterCount() - 1);
    return out;
}

QString richTextPart(const QString& html, int from, int to)
{
    SafeTextDocument doc;
    prepare(doc, html, -1);
    // Positions outside the text are pulled in, e.g. from 50 in a text ending at 40 becomes 40,
    // and `to` is never less than `from`.
    const int end = qMax(0, doc.characterCount() - 1);
    from = qBound(0, from, end);
    to = qBound(from, to, end);
    // The first kept block's format is taken before any text is removed, while the position still
    // points into the original text.
    const QTextBlockFormat first = doc.findBlock(from).blockFormat();
    QTextCursor cursor(&doc);
    // The tail is removed first so that the positions before `to` stay valid for the second cut.
    if (to < end) {
        // A cut at the start of a paragraph takes the paragraph break before it too.
        cursor.setPosition(to > from && doc.findBlock(to).position() == to ? to - 1 : to);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (from > 0) {
        cursor.setPosition(0);
        cursor.setPosition(from, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setPosition(0);
        cursor.setBlockFormat(first); // the merged block took the format of the first one
    }
    return richTextFromDocument(doc);
}

void drawRichText(QPainter& painter, const RichTextItem& item)
{
    // Empty text draws nothing.
    if (item.html.isEmpty())
        return;
    SafeTextDocument doc;
    prepare(doc, item.html, item.rect.width());
    // Save and restore return the painter's transform and clip unchanged; IntersectClip keeps any
    // clip the painter already had.
    painter.save();
    painter.translate(item.rect.topLeft());
    const QRectF clip(0, 0, item.rect.width(), item.rect.height());
    painter.setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Text with no colour of its own draws in black.
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace platform::report
