/*
 * Serializes a report Template into an XML byte array. serializeTemplate writes the root element
 * with the format name and a version from formatVersionFor, then the settings, the page, optional
 * queries, optional dialogs, and the bands with their objects. writeObject dispatches on
 * ObjectKind: text, line, rectangle and picture are written inline, and the kinds that need
 * version 3 go through writeNewKindAttributes and then writeNewKindChildren. Small helpers turn
 * colors, numbers, booleans and enums into attribute text. Most optional values are written only
 * when set, so a template using only older features produces no newer markup.
 */
#include "platform/report/TemplateFile.h"
#include "platform/report/TemplateFileXml.h"

#include <QLocale>
#include <QXmlStreamWriter>

namespace platform::report {

namespace {

using detail::formatName;
using detail::rootName;

QString colorText(const QColor& c)
{
    // Opaque colors become #rrggbb; any alpha below 255 switches to #aarrggbb, so red at alpha 128
    // is written as "#80ff0000".
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// The shortest-precision 'g' format gives the shortest text that reads back to the same double,
// e.g. 10.5 gives "10.5" and 12.0 gives "12".
QString numberText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
// Text content that keeps carriage returns (a reader turns a literal CR LF into LF).
void writeTextElement(QXmlStreamWriter& w, const QString& element, const QString& text)
{
    w.writeStartElement(element);
    // Each CR becomes a split point and is written back as the character reference &#13; between
    // the parts. For example, "a\r\nb" splits into "a" and "\nb" and is written as "a&#13;\nb".
    const QStringList parts = text.split(QLatin1Char('\r'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        // Empty parts come from leading, trailing or consecutive CRs; for those only the reference
        // is written.
        if (!parts[i].isEmpty())
            w.writeCharacters(parts[i]);
    }
    w.writeEndElement();
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString hAlignText(HAlign a)
{
    switch (a) {
    case HAlign::Left: return QStringLiteral("left");
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Right: return QStringLiteral("right");
    case HAlign::Justify: return QStringLiteral("justify");
    }
    // Reached only for a value outside the listed enumerators; the caller then writes an empty
    // attribute. The same holds for the other enum-to-text helpers below.
    return QString();
}

QString vAlignText(VAlign a)
{
    switch (a) {
    case VAlign::Top: return QStringLiteral("top");
    case VAlign::Center: return QStringLiteral("center");
    case VAlign::Bottom: return QStringLiteral("bottom");
    }
    return QString();
}

QString formatKindText(DisplayFormat::Kind k)
{
    switch (k) {
    case DisplayFormat::None: return QStringLiteral("none");
    case DisplayFormat::Number: return QStringLiteral("number");
    case DisplayFormat::Date: return QStringLiteral("date");
    case DisplayFormat::Time: return QStringLiteral("time");
    case DisplayFormat::DateTime: return QStringLiteral("dateTime");
    }
    return QString();
}

QString objectElement(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("text");
    case ObjectKind::Line: return QStringLiteral("line");
    case ObjectKind::Rectangle: return QStringLiteral("rectangle");
    case ObjectKind::Picture: return QStringLiteral("picture");
    case ObjectKind::CheckBox: return QStringLiteral("checkBox");
    case ObjectKind::RichText: return QStringLiteral("richText");
    case ObjectKind::Barcode: return QStringLiteral("barcode");
    case ObjectKind::Chart: return QStringLiteral("chart");
    case ObjectKind::CrossTab: return QStringLiteral("crossTab");
    }
    return QString();
}

// The kinds added in version 3 (and the gradient fill).
bool needsVersion3(const ReportObject& o)
{
    // Text, Line and Picture never need version 3. A Rectangle needs it only when a gradient is
    // set. The default branch covers every other kind: CheckBox, RichText, Barcode, Chart and
    // CrossTab.
    switch (o.kind) {
    case ObjectKind::Text:
    case ObjectKind::Line:
    case ObjectKind::Picture: return false;
    case ObjectKind::Rectangle: return o.gradient.isSet();
    default: return true;
    }
}


QString gradientDirectionText(Gradient::Direction d)
{
    switch (d) {
    case Gradient::Horizontal: return QStringLiteral("horizontal");
    case Gradient::Vertical: return QStringLiteral("vertical");
    case Gradient::Diagonal: return QStringLiteral("diagonal");
    case Gradient::Radial: return QStringLiteral("radial");
    }
    return QString();
}

QString chartTypeText(ChartSettings::Type t)
{
    switch (t) {
    case ChartSettings::Bar: return QStringLiteral("bar");
    case ChartSettings::Line: return QStringLiteral("line");
    case ChartSettings::Pie: return QStringLiteral("pie");
    }
    return QString();
}

QString aggregateText(CrossTabSettings::Aggregate a)
{
    switch (a) {
    case CrossTabSettings::Sum: return QStringLiteral("sum");
    case CrossTabSettings::Count: return QStringLiteral("count");
    case CrossTabSettings::Average: return QStringLiteral("average");
    case CrossTabSettings::Min: return QStringLiteral("min");
    case CrossTabSettings::Max: return QStringLiteral("max");
    }
    return QString();
}

// Joins with ';', so {"a","b"} becomes "a;b" and an empty list becomes an empty attribute.
QString listText(const QStringList& l) { return l.join(QLatin1Char(';')); }

void writeFrame(QXmlStreamWriter& w, const Frame& f, const QString& element, bool withSides)
{
    // The same Frame is written as a "frame" with sides or as a "pen" without them. Sides appear
    // in left, top, right, bottom order separated by spaces. A frame with no sides set gets an
    // empty "sides" attribute.
    w.writeStartElement(element);
    if (withSides) {
        QStringList sides;
        if (f.left) sides << QStringLiteral("left");
        if (f.top) sides << QStringLiteral("top");
        if (f.right) sides << QStringLiteral("right");
        if (f.bottom) sides << QStringLiteral("bottom");
        w.writeAttribute(QStringLiteral("sides"), sides.join(QLatin1Char(' ')));
    }
    w.writeAttribute(QStringLiteral("width"), QString::number(f.width));
    w.writeAttribute(QStringLiteral("color"), colorText(f.color));
    w.writeEndElement();
}

void writeFont(QXmlStreamWriter& w, const Font& f)
{
    // Family, size and color are always written. The four style flags appear only when true, so a
    // missing flag means false.
    w.writeStartElement(QStringLiteral("font"));
    w.writeAttribute(QStringLiteral("family"), f.family);
    w.writeAttribute(QStringLiteral("size"), numberText(f.size));
    if (f.bold) w.writeAttribute(QStringLiteral("bold"), boolText(true));
    if (f.italic) w.writeAttribute(QStringLiteral("italic"), boolText(true));
    if (f.underline) w.writeAttribute(QStringLiteral("underline"), boolText(true));
    if (f.strikeOut) w.writeAttribute(QStringLiteral("strikeOut"), boolText(true));
    w.writeAttribute(QStringLiteral("color"), colorText(f.color));
    w.writeEndElement();
}

void writeFrameAndFill(QXmlStreamWriter& w, const ReportObject& o)
{
    // The frame is skipped when it equals a default Frame, and the fill only when its color is
    // valid. Rectangle does not use this helper, because it always writes its frame.
    if (o.frame != Frame())
        writeFrame(w, o.frame, QStringLiteral("frame"), true);
    if (o.fill.isValid()) {
        w.writeEmptyElement(QStringLiteral("fill"));
        w.writeAttribute(QStringLiteral("color"), colorText(o.fill));
    }
}

// The settings of the kinds added in version 3: attributes first, then children.
void writeNewKindAttributes(QXmlStreamWriter& w, const ReportObject& o)
{
    // Writes attributes only. It must run before writeNewKindChildren, because the writer can add
    // attributes only while the start tag is still open, before any child is written.
    switch (o.kind) {
    case ObjectKind::CheckBox:
        w.writeAttribute(QStringLiteral("expression"), o.checkBox.expression);
        // Any mark other than Check is written as "cross".
        w.writeAttribute(QStringLiteral("mark"), o.checkBox.mark == CheckBoxSettings::Check ? QStringLiteral("check")
                                                                                          : QStringLiteral("cross"));
        w.writeAttribute(QStringLiteral("color"), colorText(o.checkBox.color));
        break;
    case ObjectKind::RichText:
        if (o.growToFit)
            w.writeAttribute(QStringLiteral("growToFit"), boolText(true));
        break;
    case ObjectKind::Barcode:
        w.writeAttribute(QStringLiteral("type"), o.barcode.type);
        w.writeAttribute(QStringLiteral("showText"), boolText(o.barcode.showText));
        w.writeAttribute(QStringLiteral("color"), colorText(o.barcode.color));
        break;
    case ObjectKind::Chart:
        w.writeAttribute(QStringLiteral("type"), chartTypeText(o.chart.type));
        w.writeAttribute(QStringLiteral("dataSet"), o.chart.dataSet);
        w.writeAttribute(QStringLiteral("category"), o.chart.categoryField);
        w.writeAttribute(QStringLiteral("values"), listText(o.chart.valueFields));
        // An empty chart title is omitted, while legend is always written, true or false.
        if (!o.chart.title.isEmpty())
            w.writeAttribute(QStringLiteral("title"), o.chart.title);
        w.writeAttribute(QStringLiteral("legend"), boolText(o.chart.legend));
        break;
    case ObjectKind::CrossTab:
        w.writeAttribute(QStringLiteral("dataSet"), o.crossTab.dataSet);
        w.writeAttribute(QStringLiteral("rows"), listText(o.crossTab.rowFields));
        w.writeAttribute(QStringLiteral("columns"), listText(o.crossTab.columnFields));
        w.writeAttribute(QStringLiteral("value"), o.crossTab.valueField);
        w.writeAttribute(QStringLiteral("aggregate"), aggregateText(o.crossTab.aggregate));
        w.writeAttribute(QStringLiteral("totals"), boolText(o.crossTab.totals));
        w.writeAttribute(QStringLiteral("cellWidth"), QString::number(o.crossTab.cellWidth));
        break;
    default: break;
    }
}

void writeNewKindChildren(QXmlStreamWriter& w, const ReportObject& o)
{
    switch (o.kind) {
    // The checkbox reuses the object's frame as a side-less "pen" child.
    case ObjectKind::CheckBox: writeFrame(w, o.frame, QStringLiteral("pen"), false); break;
    case ObjectKind::RichText:
        writeFrameAndFill(w, o);
        // Content goes through writeTextElement so carriage returns in the text survive.
        writeTextElement(w, QStringLiteral("content"), o.text);
        break;
    case ObjectKind::Barcode:
        writeFont(w, o.font);
        writeFrameAndFill(w, o);
        writeTextElement(w, QStringLiteral("content"), o.text);
        break;
    case ObjectKind::Chart: writeFrameAndFill(w, o); break;
    case ObjectKind::CrossTab:
        writeFont(w, o.font);
        writeFrameAndFill(w, o);
        break;
    default: break;
    }
}

void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // The element name comes from the kind. The four geometry attributes are always written, and
    // the name only when it is non-empty.
    w.writeStartElement(objectElement(o.kind));
    if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("left"), QString::number(o.left));
    w.writeAttribute(QStringLiteral("top"), QString::number(o.top));
    w.writeAttribute(QStringLiteral("width"), QString::number(o.width));
    w.writeAttribute(QStringLiteral("height"), QString::number(o.height));
    switch (o.kind) {
    case ObjectKind::Text: {
        // All Text attributes must come before writeFont, because the font is the first child
        // element and it closes the start tag.
        w.writeAttribute(QStringLiteral("hAlign"), hAlignText(o.hAlign));
        w.writeAttribute(QStringLiteral("vAlign"), vAlignText(o.vAlign));
        w.writeAttribute(QStringLiteral("wordWrap"), boolText(o.wordWrap));
        w.writeAttribute(QStringLiteral("growToFit"), boolText(o.growToFit));
        writeFont(w, o.font);
        writeFrameAndFill(w, o);
        // Everything the reader keeps is written, also what the kind does not use.
        if (o.format != DisplayFormat()) {
            // A format element is written only when it differs from a default DisplayFormat.
            // Decimals and thousands are written together when the kind is Number or when either
            // differs from its default. So a Date format with default decimals and thousands
            // writes only its kind and an optional pattern.
            const DisplayFormat plain;
            w.writeEmptyElement(QStringLiteral("format"));
            w.writeAttribute(QStringLiteral("kind"), formatKindText(o.format.kind));
            if (o.format.kind == DisplayFormat::Number || o.format.decimals != plain.decimals ||
                o.format.thousands != plain.thousands) {
                w.writeAttribute(QStringLiteral("decimals"), QString::number(o.format.decimals));
                w.writeAttribute(QStringLiteral("thousands"), boolText(o.format.thousands));
            }
            if (!o.format.pattern.isEmpty())
                w.writeAttribute(QStringLiteral("pattern"), o.format.pattern);
        }
        writeTextElement(w, QStringLiteral("content"), o.text);
        break;
    }
    case ObjectKind::Line:
        writeFrame(w, o.frame, QStringLiteral("pen"), false);
        break;
    case ObjectKind::Rectangle:
        // The frame is written unconditionally here, even when it is default, unlike the other
        // kinds.
        writeFrame(w, o.frame, QStringLiteral("frame"), true);
        if (o.fill.isValid()) {
            w.writeEmptyElement(QStringLiteral("fill"));
            w.writeAttribute(QStringLiteral("color"), colorText(o.fill));
        }
        // A set gradient is also what makes needsVersion3 report version 3 for this rectangle.
        if (o.gradient.isSet()) {
            w.writeEmptyElement(QStringLiteral("gradient"));
            w.writeAttribute(QStringLiteral("start"), colorText(o.gradient.start));
            w.writeAttribute(QStringLiteral("end"), colorText(o.gradient.end));
            w.writeAttribute(QStringLiteral("direction"), gradientDirectionText(o.gradient.direction));
        }
        break;
    case ObjectKind::CheckBox:
    case ObjectKind::RichText:
    case ObjectKind::Barcode:
    case ObjectKind::Chart:
    case ObjectKind::CrossTab:
        // Attributes first, then children; swapping these calls would place attributes after a
        // child element.
        writeNewKindAttributes(w, o);
        writeNewKindChildren(w, o);
        break;
    case ObjectKind::Picture:
        // keepAspect is written before the optional frame child for the same open-start-tag
        // reason.
        w.writeAttribute(QStringLiteral("keepAspect"), boolText(o.keepAspect));
        if (o.frame != Frame())
            writeFrame(w, o.frame, QStringLiteral("frame"), true);
        w.writeStartElement(QStringLiteral("image"));
        w.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
        // The raw image bytes are stored as base64 text. Empty imageData gives an empty image
        // element.
        w.writeCharacters(QString::fromLatin1(o.imageData.toBase64()));
        w.writeEndElement();
        break;
    }
    w.writeEndElement();
}

// The attributes and links of version 2 (written only when used).
void writeBandFeatures(QXmlStreamWriter& w, const Band& b)
{
    // The attribute name depends on the band type: a DetailData band stores the value as "master",
    // and any other type stores it as "detail".
    if (!b.master.isEmpty())
        w.writeAttribute(b.type == BandType::DetailData ? QStringLiteral("master") : QStringLiteral("detail"), b.master);
    if (b.startNewPage)
        w.writeAttribute(QStringLiteral("startNewPage"), boolText(true));
    if (b.reprintOnNewPage)
        w.writeAttribute(QStringLiteral("reprintOnNewPage"), boolText(true));
    if (b.keepTogether)
        w.writeAttribute(QStringLiteral("keepTogether"), boolText(true));
    // Links are child elements, so they are written after every band attribute and before the
    // band's objects.
    for (const BandLink& l : b.links) {
        w.writeEmptyElement(QStringLiteral("link"));
        w.writeAttribute(QStringLiteral("masterField"), l.masterField);
        // masterField is always written, while detailField and parameter are written only when
        // non-empty.
        if (!l.detailField.isEmpty())
            w.writeAttribute(QStringLiteral("detailField"), l.detailField);
        if (!l.parameter.isEmpty())
            w.writeAttribute(QStringLiteral("parameter"), l.parameter);
    }
}

QString valueTypeText(DialogControl::ValueType t)
{
    switch (t) {
    case DialogControl::Text: return QStringLiteral("text");
    case DialogControl::Integer: return QStringLiteral("integer");
    case DialogControl::Number: return QStringLiteral("number");
    }
    return QString();
}

// Version 4: the dialog pages shown before the report is prepared.
void writeDialogs(QXmlStreamWriter& w, const QVector<DialogPage>& pages)
{
    // Called only when there is at least one page, so a dialogs element never appears empty.
    w.writeStartElement(QStringLiteral("dialogs"));
    for (const DialogPage& p : pages) {
        w.writeStartElement(QStringLiteral("dialogPage"));
        w.writeAttribute(QStringLiteral("name"), p.name);
        if (!p.caption.isEmpty())
            w.writeAttribute(QStringLiteral("caption"), p.caption);
        w.writeAttribute(QStringLiteral("width"), QString::number(p.width));
        w.writeAttribute(QStringLiteral("height"), QString::number(p.height));
        for (const DialogControl& c : p.controls) {
            // The control element name comes from dialogControlElement for the control's kind.
            w.writeStartElement(dialogControlElement(c.kind));
            if (!c.name.isEmpty())
                w.writeAttribute(QStringLiteral("name"), c.name);
            w.writeAttribute(QStringLiteral("left"), QString::number(c.left));
            w.writeAttribute(QStringLiteral("top"), QString::number(c.top));
            w.writeAttribute(QStringLiteral("width"), QString::number(c.width));
            w.writeAttribute(QStringLiteral("height"), QString::number(c.height));
            if (!c.caption.isEmpty())
                w.writeAttribute(QStringLiteral("caption"), c.caption);
            // Text is the value type assumed when the attribute is absent, so only Integer and
            // Number are written.
            if (c.valueType != DialogControl::Text)
                w.writeAttribute(QStringLiteral("valueType"), valueTypeText(c.valueType));
            if (c.required)
                w.writeAttribute(QStringLiteral("required"), boolText(true));
            // Each item and the value are written as elements through writeTextElement, which
            // keeps carriage returns that an attribute would lose.
            for (const QString& item : c.items)
                writeTextElement(w, QStringLiteral("item"), item);
            if (!c.value.isEmpty())
                writeTextElement(w, QStringLiteral("value"), c.value);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

} // namespace

int formatVersionFor(const Template& t)
{
    // Checks run from the highest version down and return on the first hit. For example, a
    // template with a DetailData band and a CheckBox object gets 3 from the object loop before the
    // band loop runs. A template with no dialogs, no version-3 objects and no detail bands, flags,
    // links or master gets 1.
    if (!t.dialogs.isEmpty())
        return 4;
    for (const Band& b : t.bands)
        for (const ReportObject& o : b.objects)
            if (needsVersion3(o))
                return 3;
    // These conditions cover the detail band types plus everything writeBandFeatures can write.
    for (const Band& b : t.bands)
        if (b.type == BandType::DetailHeader || b.type == BandType::DetailData || b.type == BandType::DetailFooter ||
            b.startNewPage || b.reprintOnNewPage || b.keepTogether || !b.links.isEmpty() || !b.master.isEmpty())
            return 2;
    return 1;
}

QByteArray serializeTemplate(const Template& t)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Auto-formatting indents each nesting level by one space.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(rootName);
    w.writeAttribute(QStringLiteral("format"), formatName);
    // The version is computed from the whole template before any content is written, so the root
    // attribute covers everything that follows.
    w.writeAttribute(QStringLiteral("version"), QString::number(formatVersionFor(t)));

    w.writeStartElement(QStringLiteral("settings"));
    w.writeAttribute(QStringLiteral("title"), t.settings.title);
    w.writeAttribute(QStringLiteral("printIfEmpty"), boolText(t.settings.printIfEmpty));
    // The description is a child element after the title and printIfEmpty attributes, which keeps
    // any carriage returns.
    if (!t.settings.description.isEmpty())
        writeTextElement(w, QStringLiteral("description"), t.settings.description);
    w.writeEndElement();

    const PageSettings& p = t.page;
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), p.paper);
    w.writeAttribute(QStringLiteral("width"), QString::number(p.width));
    w.writeAttribute(QStringLiteral("height"), QString::number(p.height));
    // Any orientation other than Portrait is written as "landscape".
    w.writeAttribute(QStringLiteral("orientation"),
                     p.orientation == Orientation::Portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"));
    w.writeAttribute(QStringLiteral("marginLeft"), QString::number(p.marginLeft));
    w.writeAttribute(QStringLiteral("marginTop"), QString::number(p.marginTop));
    w.writeAttribute(QStringLiteral("marginRight"), QString::number(p.marginRight));
    w.writeAttribute(QStringLiteral("marginBottom"), QString::number(p.marginBottom));

    // The queries element is omitted entirely when there are no queries. Each query's SQL goes
    // through writeTextElement to keep carriage returns.
    if (!t.queries.isEmpty()) {
        w.writeStartElement(QStringLiteral("queries"));
        for (const QueryDef& q : t.queries) {
            w.writeStartElement(QStringLiteral("query"));
            w.writeAttribute(QStringLiteral("name"), q.name);
            writeTextElement(w, QStringLiteral("sql"), q.sql);
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    // Dialogs sit between queries and bands. Their presence alone has already raised the version
    // to 4.
    if (!t.dialogs.isEmpty())
        writeDialogs(w, t.dialogs);

    w.writeStartElement(QStringLiteral("bands"));
    for (const Band& b : t.bands) {
        // The band element name comes from bandTypeName. Empty name, dataSet, condition, group and
        // outline values are left out, while height is always written.
        w.writeStartElement(bandTypeName(b.type));
        if (!b.name.isEmpty())
            w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), QString::number(b.height));
        if (!b.dataSet.isEmpty())
            w.writeAttribute(QStringLiteral("dataSet"), b.dataSet);
        if (!b.condition.isEmpty())
            w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (!b.group.isEmpty())
            w.writeAttribute(QStringLiteral("group"), b.group);
        if (!b.outline.isEmpty())
            w.writeAttribute(QStringLiteral("outline"), b.outline);
        // Band features must be written before the objects, because their attributes and links
        // have to precede the object child elements.
        writeBandFeatures(w, b);
        for (const ReportObject& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeEndElement();
    // Ends the document, which closes any element still left open.
    w.writeEndDocument();
    return out;
}

} // namespace platform::report
