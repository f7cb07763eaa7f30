/*
 * Reads the program's XML template format into a Template and refuses any file that does not fit
 * it. A Reader walks the document once with QXmlStreamReader. read checks the encoding and the
 * root's format and version, then passes each section to a method that consumes that element's
 * attributes and children and stops at its end tag, so each method leaves the stream just past its
 * element. A wrong element, a bad attribute or an XML error throws platform::Exception naming the
 * file, line and column. validate then checks names and references across bands, dialogs and
 * queries.
 */
#include "platform/report/TemplateFile.h"
#include "platform/report/TemplateFileXml.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/ImageBytes.h"
#include "platform/report/TemplateDialogs.h"

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace platform::report {

namespace {

using detail::formatName;
using detail::rootName;

// A Reader serves one document: m_version and m_pixels carry state from the root and earlier
// pictures to the objects read later.
class Reader {
public:
    // m_data refers to the caller's bytes, so a Reader must not outlive them. readTemplateXml uses
    // it as a temporary within one call.
    Reader(const QByteArray& data, const QString& source) : xml(data), source(source), m_data(data) {}

    Template read()
    {
        Template t;
        checkEncoding();
        // The first start element is the root; any prolog or comments before it are passed over.
        if (!nextStart()) {
            fail(QStringLiteral("o arquivo está vazio ou não é XML"));
        }
        // Another root name or format attribute throws without a line and column.
        if (xml.name() != rootName || xml.attributes().value(QStringLiteral("format")) != formatName)
            throw Exception(QStringLiteral("O arquivo \"%1\" não é um relatório no formato deste programa.").arg(source));
        // -1 when the attribute is absent, so a missing version also fails the next test.
        const int version = intAttr(QStringLiteral("version"), -1);
        m_version = version;
        if (version < 1)
            fail(QStringLiteral("versão do formato ausente ou inválida"));
        // A newer version is refused as a whole and not read in part.
        if (version > templateFormatVersion)
            throw Exception(QStringLiteral("O arquivo \"%1\" foi gravado numa versão mais nova do formato (%2); "
                                           "esta versão do programa lê até a versão %3.")
                                .arg(source)
                                .arg(version)
                                .arg(templateFormatVersion));
        // Sections may come in any order, and settings, page, queries and bands may repeat (later
        // ones overwrite or append). dialogs is read only from version 4 and only while none has
        // been read, so a second dialogs element, or one in an older file, is reported as
        // unexpected.
        while (nextChild()) {
            const auto n = xml.name();
            if (n == QLatin1String("settings"))
                readSettings(t.settings);
            else if (n == QLatin1String("page"))
                readPage(t.page);
            else if (n == QLatin1String("queries"))
                readQueries(t.queries);
            else if (n == QLatin1String("bands"))
                readBands(t.bands);
            else if (n == QLatin1String("dialogs") && m_version >= 4 && t.dialogs.isEmpty())
                readDialogs(t.dialogs);
            else
                unexpected();
        }
        // Anything after the root element (or an unterminated root) is an error.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                fail(QStringLiteral("conteúdo após o fim do relatório"));
        }
        // Catches an error met by the last readNext, such as a root element that is never closed.
        checkXmlError();
        // Run only after the whole file is read, because band, control and query names refer to
        // each other across sections.
        validate(t);
        return t;
    }

private:
    QXmlStreamReader xml;
    QString source;
    // Used only by checkEncoding, which needs the raw bytes and not the reader's decoded text.
    const QByteArray& m_data;
    // The sum of width × height of every picture decoded so far, checked against maxPicturePixels.
    qint64 m_pixels = 0; // of the pictures read so far
    // Taken from the root's version attribute. Newer sections, kinds and children check it.
    int m_version = 1;

    // Columns are counted from 1, as editors show them.
    [[noreturn]] void failAt(qint64 line, qint64 column, const QString& what)
    {
        // Every read error goes through here, so all messages share one form.
        throw Exception(QStringLiteral("Erro ao ler o relatório \"%1\" (linha %2, coluna %3): %4")
                            .arg(source)
                            .arg(line)
                            .arg(column)
                            .arg(what));
    }
    // QXmlStreamReader counts columns from 0, hence the +1.
    [[noreturn]] void fail(const QString& what) { failAt(xml.lineNumber(), xml.columnNumber() + 1, what); }

    // A file that says it is UTF-8 (or says nothing) must be: the XML reader would find a
    // stray byte only a whole block later and name the wrong place.
    void checkEncoding()
    {
        const QByteArray& data = m_data;
        // A UTF-16 byte-order mark leaves decoding to the XML reader.
        if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
            return; // UTF-16
        // Finds the encoding named in an XML declaration at the start, searching only the first
        // 200 bytes.
        static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        const QRegularExpressionMatch m = declared.match(QString::fromLatin1(data.left(200)));
        // A file that declares another encoding, e.g. ISO-8859-1, is left to the XML reader.
        if (m.hasMatch() && m.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
            return;
        // The offset of the first byte that breaks UTF-8; a negative result means none does.
        const qsizetype bad = invalidUtf8At(data);
        if (bad < 0)
            return;
        // lastIndexOf gives -1 on the first line, so lineStart is then 0.
        const qsizetype lineStart = data.lastIndexOf('\n', bad - 1) + 1;
        qint64 column = 1;
        // Counts characters, not bytes: continuation bytes (10xxxxxx) are skipped, so "ação"
        // before the bad byte adds four columns, not six.
        for (qsizetype i = lineStart; i < bad; ++i)
            if ((uchar(data[i]) & 0xC0) != 0x80)
                ++column;
        // The line is one more than the number of newlines before the bad byte.
        failAt(data.left(bad).count('\n') + 1, column,
               QStringLiteral("caractere que não é UTF-8 (o arquivo foi salvo em outra codificação?)"));
    }

    void checkXmlError()
    {
        if (!xml.hasError())
            return;
        // A premature end gets a message saying the file is incomplete; other errors pass on the
        // reader's own text.
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            fail(QStringLiteral("o arquivo está incompleto (termina antes do fim do relatório)"));
        fail(xml.errorString());
    }

    bool nextStart()
    {
        // Used only for the root: it returns false at the end of the document, after reporting any
        // XML error.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                return true;
        }
        checkXmlError();
        return false;
    }

    // The next child element of the current element; false at its end tag.
    bool nextChild()
    {
        // readNextStartElement returns false at the current element's end tag and passes over text
        // and comments between children.
        const bool ok = xml.readNextStartElement();
        checkXmlError();
        return ok;
    }

    [[noreturn]] void unexpected()
    {
        fail(QStringLiteral("elemento inesperado <%1>").arg(xml.name().toString()));
    }

    // An absent attribute reads as an empty string; has tells an absent attribute from an empty
    // one.
    QString attr(const QString& name) const { return xml.attributes().value(name).toString(); }
    bool has(const QString& name) const { return xml.attributes().hasAttribute(name); }

    int intAttr(const QString& name, int def)
    {
        // Absent gives def. Present but not an integer after trimming fails, so an empty value
        // fails too.
        if (!has(name))
            return def;
        bool ok = false;
        const int v = attr(name).trimmed().toInt(&ok);
        if (!ok)
            fail(QStringLiteral("o atributo %1=\"%2\" não é um número inteiro").arg(name, attr(name)));
        return v;
    }

    // Lengths stay within 100 m either way, so that sums of them never overflow.
    Length lengthAttr(const QString& name, Length def, bool required = false)
    {
        // required is tested before intAttr, which would otherwise return def without a word.
        if (required && !has(name))
            fail(QStringLiteral("falta o atributo %1 em <%2>").arg(name, xml.name().toString()));
        const int v = intAttr(name, def);
        // E.g. 1000001 fails while -1000000 passes. Checks of sign are left to the callers.
        if (v < -maxTemplateLength || v > maxTemplateLength)
            fail(QStringLiteral("o atributo %1=\"%2\" está fora da faixa de -%3 a %3")
                     .arg(name, attr(name))
                     .arg(maxTemplateLength));
        return v;
    }

    double doubleAttr(const QString& name, double def)
    {
        if (!has(name))
            return def;
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("o atributo %1=\"%2\" não é um número").arg(name, attr(name)));
        return v;
    }

    bool boolAttr(const QString& name, bool def)
    {
        // Only the exact words true and false after trimming pass; "1" or "True" fail.
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed();
        if (v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("false"))
            return false;
        fail(QStringLiteral("o atributo %1=\"%2\" deve ser true ou false").arg(name, v));
    }

    QColor colorAttr(const QString& name, const QColor& def)
    {
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed();
        // only the two forms the writer gives: other forms (#RGB, 12 bits a channel) would not
        // be written back as they were read
        const QColor c = QColor::fromString(v);
        // Only the 7-character #RRGGBB and 9-character #AARRGGBB forms pass. Named colours such as
        // "red" fail the '#' test.
        if (!v.startsWith(QLatin1Char('#')) || (v.size() != 7 && v.size() != 9) || !c.isValid())
            fail(QStringLiteral("o atributo %1=\"%2\" não é uma cor #RRGGBB").arg(name, v));
        return c;
    }

    template <typename E>
    E enumAttr(const QString& name, E def, std::initializer_list<std::pair<const char*, E>> values)
    {
        // The trimmed text is matched exactly against the given names. An unknown name fails and
        // does not fall back to def.
        if (!has(name))
            return def;
        const QString v = attr(name).trimmed();
        for (const auto& [text, value] : values)
            if (v == QLatin1String(text))
                return value;
        fail(QStringLiteral("valor \"%1\" inválido para o atributo %2").arg(v, name));
    }

    void skipEmpty()
    {
        // Elements without children must be closed here; children are an error.
        if (nextChild())
            unexpected();
    }

    void readSettings(ReportSettings& s)
    {
        // The title comes from an attribute and the description from a child element. Without a
        // description child, the value already held stays.
        s.title = attr(QStringLiteral("title"));
        s.printIfEmpty = boolAttr(QStringLiteral("printIfEmpty"), false);
        while (nextChild()) {
            if (xml.name() == QLatin1String("description"))
                s.description = readText();
            else
                unexpected();
        }
    }

    QString readText()
    {
        // ErrorOnUnexpectedElement turns a nested element into an XML error, which checkXmlError
        // then reports. The end tag is consumed.
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkXmlError();
        return text;
    }

    void readPage(PageSettings& p)
    {
        // Without a paper attribute the name already held is kept.
        p.paper = has(QStringLiteral("paper")) ? attr(QStringLiteral("paper")) : p.paper;
        p.width = lengthAttr(QStringLiteral("width"), p.width, true);
        p.height = lengthAttr(QStringLiteral("height"), p.height, true);
        // An absent orientation means portrait, not the value held before.
        p.orientation = enumAttr(QStringLiteral("orientation"), Orientation::Portrait,
                                 {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}});
        // A missing margin means 0 here, not the struct's default of 100.
        p.marginLeft = lengthAttr(QStringLiteral("marginLeft"), 0);
        p.marginTop = lengthAttr(QStringLiteral("marginTop"), 0);
        p.marginRight = lengthAttr(QStringLiteral("marginRight"), 0);
        p.marginBottom = lengthAttr(QStringLiteral("marginBottom"), 0);
        // Margins are compared with the printed sheet: for a landscape A4 (width 2100, height
        // 2970) pageWidth is 2970, so left plus right may reach 2969.
        if (p.width <= 0 || p.height <= 0 || p.marginLeft < 0 || p.marginTop < 0 || p.marginRight < 0 ||
            p.marginBottom < 0 || p.marginLeft + p.marginRight >= p.pageWidth() ||
            p.marginTop + p.marginBottom >= p.pageHeight())
            fail(QStringLiteral("tamanho de página ou margens inválidos"));
        skipEmpty();
    }

    void readQueries(QVector<QueryDef>& queries)
    {
        while (nextChild()) {
            if (xml.name() != QLatin1String("query"))
                unexpected();
            // Each query needs a name that is not blank. Without an sql child the SQL stays empty,
            // and a repeated sql child overwrites the earlier one. Duplicate names are caught in
            // validate.
            QueryDef q;
            q.name = attr(QStringLiteral("name"));
            if (q.name.trimmed().isEmpty())
                fail(QStringLiteral("consulta sem nome"));
            while (nextChild()) {
                if (xml.name() == QLatin1String("sql"))
                    q.sql = readText();
                else
                    unexpected();
            }
            queries.append(q);
        }
    }

    void readBands(QVector<Band>& bands)
    {
        // The element's own name gives the band type; there is no type attribute.
        static const std::initializer_list<std::pair<const char*, BandType>> types = {
            {"reportTitle", BandType::ReportTitle}, {"pageHeader", BandType::PageHeader},
            {"groupHeader", BandType::GroupHeader}, {"masterData", BandType::MasterData},
            {"groupFooter", BandType::GroupFooter}, {"pageFooter", BandType::PageFooter},
            {"reportSummary", BandType::ReportSummary}, {"detailHeader", BandType::DetailHeader},
            {"detailData", BandType::DetailData}, {"detailFooter", BandType::DetailFooter}};
        while (nextChild()) {
            Band b;
            bool known = false;
            for (const auto& [text, type] : types)
                if (xml.name() == QLatin1String(text)) {
                    b.type = type;
                    known = true;
                }
            if (!known)
                unexpected();
            b.name = attr(QStringLiteral("name"));
            // height is required, and with lengthAttr's range check it lies between 0 and 1000000.
            b.height = lengthAttr(QStringLiteral("height"), 0, true);
            if (b.height < 0)
                fail(QStringLiteral("altura de banda negativa"));
            b.dataSet = attr(QStringLiteral("dataSet"));
            b.condition = attr(QStringLiteral("condition"));
            b.group = attr(QStringLiteral("group"));
            b.outline = attr(QStringLiteral("outline"));
            // A dataset name made only of spaces counts as missing.
            if (isDataBand(b.type) && b.dataSet.trimmed().isEmpty())
                fail(QStringLiteral("a banda de dados \"%1\" não indica o conjunto de dados").arg(b.name));
            if (b.type == BandType::GroupHeader && b.condition.trimmed().isEmpty())
                fail(QStringLiteral("o cabeçalho de grupo \"%1\" não tem condição").arg(b.name));
            // The flags are read for every band type, whatever they mean for that type.
            readBandFeatures(b);
            // Children are links and objects in any mix; readObject rejects any other element
            // name.
            while (nextChild()) {
                if (xml.name() == QLatin1String("link"))
                    readLink(b);
                else
                    b.objects.append(readObject());
            }
            bands.append(b);
        }
    }

    void readBandFeatures(Band& b)
    {
        // A detailData band names its master in "master", while a detailHeader or detailFooter
        // names its detail band in "detail". Both end up in Band::master.
        if (b.type == BandType::DetailData) {
            b.master = attr(QStringLiteral("master"));
            if (b.master.trimmed().isEmpty())
                fail(QStringLiteral("a banda de detalhe \"%1\" não indica a sua banda mestre").arg(b.name));
        } else if (b.type == BandType::DetailHeader || b.type == BandType::DetailFooter) {
            b.master = attr(QStringLiteral("detail"));
            if (b.master.trimmed().isEmpty())
                fail(QStringLiteral("a banda \"%1\" não indica a sua banda de detalhe").arg(b.name));
        }
        b.startNewPage = boolAttr(QStringLiteral("startNewPage"), false);
        b.reprintOnNewPage = boolAttr(QStringLiteral("reprintOnNewPage"), false);
        b.keepTogether = boolAttr(QStringLiteral("keepTogether"), false);
    }

    void readLink(Band& b)
    {
        // A link is accepted only inside a detailData band.
        if (b.type != BandType::DetailData)
            unexpected();
        BandLink l;
        l.masterField = attr(QStringLiteral("masterField"));
        l.detailField = attr(QStringLiteral("detailField"));
        l.parameter = attr(QStringLiteral("parameter"));
        if (l.masterField.trimmed().isEmpty())
            fail(QStringLiteral("ligação sem o campo mestre na banda \"%1\"").arg(b.name));
        // Exactly one of detailField and parameter must be given: both set or both blank fail.
        if (l.detailField.trimmed().isEmpty() == l.parameter.trimmed().isEmpty())
            fail(QStringLiteral("a ligação da banda \"%1\" deve indicar o campo de detalhe ou o parâmetro, "
                                "um dos dois")
                     .arg(b.name));
        skipEmpty();
        b.links.append(l);
    }

    Frame readFrame(bool withSides)
    {
        Frame f;
        if (withSides) {
            // A space-separated list such as "left bottom". A repeated side does no harm, and no
            // list gives no drawn side. A line's pen is read with withSides false, so any sides
            // attribute there is ignored.
            const QStringList sides = attr(QStringLiteral("sides")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& s : sides) {
                if (s == QLatin1String("left")) f.left = true;
                else if (s == QLatin1String("top")) f.top = true;
                else if (s == QLatin1String("right")) f.right = true;
                else if (s == QLatin1String("bottom")) f.bottom = true;
                else fail(QStringLiteral("lado de moldura desconhecido \"%1\"").arg(s));
            }
        }
        f.width = lengthAttr(QStringLiteral("width"), f.width);
        // A width of 0 passes; only negative widths fail.
        if (f.width < 0)
            fail(QStringLiteral("espessura de linha negativa"));
        f.color = colorAttr(QStringLiteral("color"), f.color);
        skipEmpty();
        return f;
    }

    // The kinds of version 3; an older file holds none of them.
    bool newKind(QStringView n, ObjectKind* kind)
    {
        static const std::pair<const char*, ObjectKind> kinds[] = {
            {"checkBox", ObjectKind::CheckBox}, {"richText", ObjectKind::RichText}, {"barcode", ObjectKind::Barcode},
            {"chart", ObjectKind::Chart},       {"crossTab", ObjectKind::CrossTab}};
        for (const auto& [text, k] : kinds)
            if (n == QLatin1String(text)) {
                // Any of these names in a file of version 1 or 2 is reported as unexpected.
                if (m_version < 3)
                    unexpected();
                *kind = k;
                return true;
            }
        // false leaves *kind as it was, so the caller can report the name.
        return false;
    }

    QStringList listAttr(const QString& name)
    {
        const QString v = attr(name);
        // Split on ';' without trimming. An absent or empty attribute gives an empty list, while
        // "a;;b" keeps an empty middle entry.
        return v.isEmpty() ? QStringList() : v.split(QLatin1Char(';'));
    }

    void readNewKindAttributes(ReportObject& o)
    {
        // Only version 3 kinds have attributes here; the older kinds reach the default and keep
        // their defaults.
        switch (o.kind) {
        case ObjectKind::CheckBox:
            o.checkBox.expression = attr(QStringLiteral("expression"));
            o.checkBox.mark = enumAttr(QStringLiteral("mark"), CheckBoxSettings::Check,
                                       {{"check", CheckBoxSettings::Check}, {"cross", CheckBoxSettings::Cross}});
            o.checkBox.color = colorAttr(QStringLiteral("color"), o.checkBox.color);
            break;
        // Rich text's growToFit is read here because readObject returns before it reads the older
        // kinds' attributes for these kinds.
        case ObjectKind::RichText: o.growToFit = boolAttr(QStringLiteral("growToFit"), false); break;
        case ObjectKind::Barcode:
            o.barcode.type = attr(QStringLiteral("type"));
            // An absent or empty type falls back to the struct's default type.
            if (o.barcode.type.isEmpty())
                o.barcode.type = BarcodeSettings().type;
            o.barcode.showText = boolAttr(QStringLiteral("showText"), true);
            o.barcode.color = colorAttr(QStringLiteral("color"), o.barcode.color);
            break;
        case ObjectKind::Chart:
            o.chart.type = enumAttr(QStringLiteral("type"), ChartSettings::Bar,
                                    {{"bar", ChartSettings::Bar}, {"line", ChartSettings::Line}, {"pie", ChartSettings::Pie}});
            o.chart.dataSet = attr(QStringLiteral("dataSet"));
            o.chart.categoryField = attr(QStringLiteral("category"));
            o.chart.valueFields = listAttr(QStringLiteral("values"));
            o.chart.title = attr(QStringLiteral("title"));
            o.chart.legend = boolAttr(QStringLiteral("legend"), true);
            break;
        case ObjectKind::CrossTab:
            o.crossTab.dataSet = attr(QStringLiteral("dataSet"));
            o.crossTab.rowFields = listAttr(QStringLiteral("rows"));
            o.crossTab.columnFields = listAttr(QStringLiteral("columns"));
            o.crossTab.valueField = attr(QStringLiteral("value"));
            o.crossTab.aggregate = enumAttr(QStringLiteral("aggregate"), CrossTabSettings::Sum,
                                            {{"sum", CrossTabSettings::Sum}, {"count", CrossTabSettings::Count},
                                             {"average", CrossTabSettings::Average}, {"min", CrossTabSettings::Min},
                                             {"max", CrossTabSettings::Max}});
            o.crossTab.totals = boolAttr(QStringLiteral("totals"), true);
            o.crossTab.cellWidth = lengthAttr(QStringLiteral("cellWidth"), o.crossTab.cellWidth);
            // A cell width of 0 or less fails.
            if (o.crossTab.cellWidth <= 0)
                fail(QStringLiteral("largura de célula inválida no objeto \"%1\"").arg(o.name));
            break;
        default: break;
        }
    }

    void readFont(Font& f)
    {
        // A family is required. The size must lie strictly between 0 and 1000 points, which also
        // rejects NaN, since every comparison with it is false.
        f.family = attr(QStringLiteral("family"));
        if (f.family.trimmed().isEmpty())
            fail(QStringLiteral("fonte sem nome"));
        f.size = doubleAttr(QStringLiteral("size"), f.size);
        if (!(f.size > 0 && f.size < 1000))
            fail(QStringLiteral("tamanho de fonte inválido"));
        // The style flags default to false here, whatever the font held before.
        f.bold = boolAttr(QStringLiteral("bold"), false);
        f.italic = boolAttr(QStringLiteral("italic"), false);
        f.underline = boolAttr(QStringLiteral("underline"), false);
        f.strikeOut = boolAttr(QStringLiteral("strikeOut"), false);
        f.color = colorAttr(QStringLiteral("color"), f.color);
        skipEmpty();
    }

    ReportObject readObject()
    {
        ReportObject o;
        const auto n = xml.name();
        if (n == QLatin1String("text")) o.kind = ObjectKind::Text;
        else if (n == QLatin1String("line")) o.kind = ObjectKind::Line;
        else if (n == QLatin1String("rectangle")) o.kind = ObjectKind::Rectangle;
        else if (n == QLatin1String("picture")) o.kind = ObjectKind::Picture;
        else if (!newKind(n, &o.kind)) unexpected();
        // Relies on the enum order: CheckBox and every kind after it are the version 3 kinds.
        const bool added = o.kind > ObjectKind::Picture; // attributes of the older kinds are not theirs
        // These flags decide which children a version 3 object accepts in readNewKindChild. E.g. a
        // chart takes frame and fill but no font, content or pen, and a check box takes only a
        // pen.
        const bool hasFont = o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode || o.kind == ObjectKind::CrossTab;
        const bool hasFill = o.kind == ObjectKind::Text || o.kind == ObjectKind::Rectangle ||
                             (added && o.kind != ObjectKind::CheckBox);
        const bool hasContent =
            o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText || o.kind == ObjectKind::Barcode;
        const bool hasPen = o.kind == ObjectKind::Line || o.kind == ObjectKind::CheckBox;
        o.name = attr(QStringLiteral("name"));
        o.left = lengthAttr(QStringLiteral("left"), 0, true);
        o.top = lengthAttr(QStringLiteral("top"), 0, true);
        o.width = lengthAttr(QStringLiteral("width"), 0, true);
        o.height = lengthAttr(QStringLiteral("height"), 0, true);
        // A line may have a negative width or height, since it runs from (left, top) by those
        // amounts: width -200 draws it leftwards.
        if (o.kind != ObjectKind::Line && (o.width < 0 || o.height < 0))
            fail(QStringLiteral("largura ou altura negativa no objeto \"%1\"").arg(o.name));
        readNewKindAttributes(o);
        // Version 3 kinds return here without alignment, wrap, growToFit or keepAspect, and
        // without the older kinds' children.
        if (added) {
            while (nextChild())
                readNewKindChild(o, hasFont, hasFill, hasContent, hasPen);
            return o;
        }
        o.hAlign = enumAttr(QStringLiteral("hAlign"), HAlign::Left,
                            {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right},
                             {"justify", HAlign::Justify}});
        o.vAlign = enumAttr(QStringLiteral("vAlign"), VAlign::Top,
                            {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
        o.wordWrap = boolAttr(QStringLiteral("wordWrap"), false);
        o.growToFit = boolAttr(QStringLiteral("growToFit"), false);
        o.keepAspect = boolAttr(QStringLiteral("keepAspect"), true);
        bool hasImage = false;
        while (nextChild()) {
            const auto c = xml.name();
            // Each child name is accepted only for the kinds named in its test; e.g. a font inside
            // a rectangle is unexpected. A repeated child overwrites the earlier one.
            if (o.kind == ObjectKind::Text && c == QLatin1String("font")) {
                readFont(o.font);
            } else if (o.kind != ObjectKind::Line && c == QLatin1String("frame")) {
                o.frame = readFrame(true);
            } else if (o.kind == ObjectKind::Line && c == QLatin1String("pen")) {
                o.frame = readFrame(false);
            } else if ((o.kind == ObjectKind::Text || o.kind == ObjectKind::Rectangle) &&
                       c == QLatin1String("fill")) {
                // A fill element must carry a valid colour; no fill is stored by leaving the
                // element out.
                o.fill = colorAttr(QStringLiteral("color"), QColor());
                if (!o.fill.isValid())
                    fail(QStringLiteral("preenchimento sem cor"));
                skipEmpty();
            } else if (o.kind == ObjectKind::Rectangle && m_version >= 3 && c == QLatin1String("gradient")) {
                readGradient(o.gradient);
            } else if (o.kind == ObjectKind::Text && c == QLatin1String("format")) {
                o.format.kind = enumAttr(QStringLiteral("kind"), DisplayFormat::None,
                                         {{"none", DisplayFormat::None}, {"number", DisplayFormat::Number},
                                          {"date", DisplayFormat::Date}, {"time", DisplayFormat::Time},
                                          {"dateTime", DisplayFormat::DateTime}});
                // Decimals must lie between 0 and 15.
                o.format.decimals = intAttr(QStringLiteral("decimals"), 2);
                if (o.format.decimals < 0 || o.format.decimals > 15)
                    fail(QStringLiteral("número de casas decimais inválido"));
                o.format.thousands = boolAttr(QStringLiteral("thousands"), true);
                o.format.pattern = attr(QStringLiteral("pattern"));
                skipEmpty();
            } else if (o.kind == ObjectKind::Text && c == QLatin1String("content")) {
                o.text = readText();
            } else if (o.kind == ObjectKind::Picture && c == QLatin1String("image")) {
                if (attr(QStringLiteral("encoding")) != QLatin1String("base64"))
                    fail(QStringLiteral("a imagem deve estar em base64"));
                const QString text = readText();
                // AbortOnBase64DecodingErrors makes a stray character fail instead of being
                // skipped.
                auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    fail(QStringLiteral("imagem em base64 inválida no objeto \"%1\"").arg(o.name));
                o.imageData = *decoded;
                // An empty image passes without checks.
                if (!o.imageData.isEmpty()) {
                    const QSize size = pictureSize(o.imageData);
                    // The total is checked before QImage::fromData decodes the bytes, so an
                    // oversized picture is refused by its stated size alone. E.g. two 4000 × 3000
                    // pictures add 24 million points.
                    m_pixels += size.isValid() ? qint64(size.width()) * size.height() : 0;
                    if (m_pixels > maxPicturePixels)
                        fail(QStringLiteral("as figuras do relatório passam de %1 milhões de pontos ao todo")
                                 .arg(maxPicturePixels / 1000000));
                    // A picture whose size pictureSize cannot read fails, and so does one that
                    // QImage cannot decode.
                    if (!size.isValid() || QImage::fromData(o.imageData).isNull())
                        fail(QStringLiteral("a imagem do objeto \"%1\" não é PNG nem JPEG legível").arg(o.name));
                }
                hasImage = true;
            } else {
                unexpected();
            }
        }
        Q_UNUSED(hasImage);
        return o;
    }

    void readGradient(Gradient& g)
    {
        // start is required, since an invalid start means no gradient. end defaults to white.
        g.start = colorAttr(QStringLiteral("start"), QColor());
        if (!g.start.isValid())
            fail(QStringLiteral("degradê sem cor inicial"));
        g.end = colorAttr(QStringLiteral("end"), g.end);
        g.direction = enumAttr(QStringLiteral("direction"), Gradient::Horizontal,
                               {{"horizontal", Gradient::Horizontal}, {"vertical", Gradient::Vertical},
                                {"diagonal", Gradient::Diagonal}, {"radial", Gradient::Radial}});
        skipEmpty();
    }

    void readNewKindChild(ReportObject& o, bool hasFont, bool hasFill, bool hasContent, bool hasPen)
    {
        // The same child names as the older kinds, gated by the flags from readObject. A repeated
        // child overwrites the earlier one.
        const auto c = xml.name();
        if (hasFont && c == QLatin1String("font")) {
            readFont(o.font);
        } else if (!hasPen && c == QLatin1String("frame")) {
            o.frame = readFrame(true);
        } else if (hasPen && c == QLatin1String("pen")) {
            o.frame = readFrame(false);
        } else if (hasFill && c == QLatin1String("fill")) {
            o.fill = colorAttr(QStringLiteral("color"), QColor());
            if (!o.fill.isValid())
                fail(QStringLiteral("preenchimento sem cor"));
            skipEmpty();
        } else if (hasContent && c == QLatin1String("content")) {
            o.text = readText();
        } else {
            unexpected();
        }
    }

    void readDialogs(QVector<DialogPage>& pages)
    {
        while (nextChild()) {
            if (xml.name() != QLatin1String("dialogPage"))
                unexpected();
            // Tested before appending, so the 51st page fails.
            if (pages.size() >= maxDialogPages)
                fail(QStringLiteral("o relatório tem mais de %1 páginas de diálogo").arg(maxDialogPages));
            DialogPage p;
            p.name = attr(QStringLiteral("name"));
            p.caption = attr(QStringLiteral("caption"));
            p.width = lengthAttr(QStringLiteral("width"), 0, true);
            p.height = lengthAttr(QStringLiteral("height"), 0, true);
            // Width and height must lie between 1 and maxDialogLength.
            if (p.width <= 0 || p.height <= 0 || p.width > maxDialogLength || p.height > maxDialogLength)
                fail(QStringLiteral("tamanho inválido na página de diálogo \"%1\" (de 1 a %2 décimos de milímetro)")
                         .arg(p.name)
                         .arg(maxDialogLength));
            while (nextChild()) {
                // Tested before appending, so the control past the limit fails.
                if (p.controls.size() >= maxDialogControls)
                    fail(QStringLiteral("a página de diálogo \"%1\" tem mais de %2 controles").arg(p.name).arg(maxDialogControls));
                p.controls.append(readControl());
            }
            pages.append(p);
        }
    }

    DialogControl readControl()
    {
        static const std::pair<const char*, DialogControlKind> kinds[] = {
            {"label", DialogControlKind::Label},         {"edit", DialogControlKind::Edit},
            {"memo", DialogControlKind::Memo},           {"checkBox", DialogControlKind::CheckBox},
            {"radioButton", DialogControlKind::RadioButton}, {"comboBox", DialogControlKind::ComboBox},
            {"listBox", DialogControlKind::ListBox},     {"dateEdit", DialogControlKind::DateEdit},
            {"okButton", DialogControlKind::OkButton},   {"cancelButton", DialogControlKind::CancelButton}};
        DialogControl c;
        bool known = false;
        for (const auto& [text, k] : kinds)
            if (xml.name() == QLatin1String(text)) {
                c.kind = k;
                known = true;
            }
        if (!known)
            unexpected();
        c.name = attr(QStringLiteral("name"));
        c.left = lengthAttr(QStringLiteral("left"), 0, true);
        c.top = lengthAttr(QStringLiteral("top"), 0, true);
        c.width = lengthAttr(QStringLiteral("width"), 0, true);
        c.height = lengthAttr(QStringLiteral("height"), 0, true);
        if (c.width < 0 || c.height < 0)
            fail(QStringLiteral("largura ou altura negativa no controle \"%1\"").arg(c.name));
        c.caption = attr(QStringLiteral("caption"));
        // valueType on any other kind fails, even when it says text.
        if (has(QStringLiteral("valueType")) && c.kind != DialogControlKind::Edit)
            fail(QStringLiteral("o atributo valueType só vale para caixas de edição"));
        // An absent valueType means Text.
        c.valueType = enumAttr(QStringLiteral("valueType"), DialogControl::Text,
                               {{"text", DialogControl::Text}, {"integer", DialogControl::Integer},
                                {"number", DialogControl::Number}});
        c.required = boolAttr(QStringLiteral("required"), false);
        // canBeRequired decides which kinds may be required.
        if (c.required && !c.canBeRequired())
            fail(QStringLiteral("o controle \"%1\" não pode ser obrigatório").arg(c.name));
        // Only controls that hold a value must have an identifier as name. Labels and buttons may
        // carry any name.
        if (c.hasValue() && !isControlName(c.name))
            fail(QStringLiteral("nome de controle inválido \"%1\" (letras sem acento, dígitos e _, começando por letra)")
                     .arg(c.name));
        const bool withItems = c.kind == DialogControlKind::ComboBox || c.kind == DialogControlKind::ListBox;
        bool hasValue = false;
        while (nextChild()) {
            // Items must come before the value: once the value is read, a later item is
            // unexpected, and so is a second value.
            if (withItems && !hasValue && xml.name() == QLatin1String("item")) {
                if (c.items.size() >= maxDialogItems)
                    fail(QStringLiteral("o controle \"%1\" tem mais de %2 itens").arg(c.name).arg(maxDialogItems));
                c.items << readText();
            } else if (c.hasValue() && !hasValue && xml.name() == QLatin1String("value")) {
                c.value = readText();
                hasValue = true;
            } else {
                unexpected();
            }
        }
        // Checked after all children are read, because a combo or list value must be one of the
        // items.
        const QString problem = dialogValueProblem(c);
        if (!problem.isEmpty())
            fail(problem);
        return c;
    }

    static bool isControlName(const QString& name)
    {
        // An ASCII letter or underscore, then up to 63 more letters, digits or underscores: 64
        // characters at most.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
        return identifier.match(name).hasMatch();
    }

    // A detail band follows its master band in the file (so that masters never form a
    // loop); its header and footer name a detail band.
    void validateDetails(const Template& t)
    {
        for (int i = 0; i < t.bands.size(); ++i) {
            const Band& b = t.bands[i];
            if (b.type == BandType::DetailData) {
                int master = -1;
                // Only bands before this one are searched, case-blind, and they must be data
                // bands. Of several matches, the last one found is kept.
                for (int j = 0; j < i; ++j)
                    if (t.bands[j].name.compare(b.master, Qt::CaseInsensitive) == 0 && isDataBand(t.bands[j].type))
                        master = j;
                if (master < 0)
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": a banda de detalhe \"%2\" indica a "
                                                   "banda mestre \"%3\", que não é uma banda de dados anterior a ela.")
                                        .arg(source, b.name, b.master));
            } else if (b.type == BandType::DetailHeader || b.type == BandType::DetailFooter) {
                // A detail header or footer may name a detail band anywhere in the file.
                const Band* d = t.findBand(b.master);
                if (!d || d->type != BandType::DetailData)
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": a banda \"%2\" indica a banda de "
                                                   "detalhe \"%3\", que não existe.")
                                        .arg(source, b.name, b.master));
            }
        }
    }

    // Control names stand in expressions and queries: one name, one control, no band of that
    // name and none of the report's variables.
    void validateDialogs(const Template& t)
    {
        // Compared with the lower-cased name, so "Page" is reserved as well.
        static const QStringList reserved = {QStringLiteral("page"), QStringLiteral("totalpages"),
                                             QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("line")};
        for (const DialogPage& p : t.dialogs)
            for (const DialogControl& c : p.controls) {
                if (!c.hasValue())
                    continue;
                // Any control that findControl does not return for its own name is a second
                // control of that name, so the template fails.
                if (t.findControl(c.name) != &c)
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": há dois controles com o nome \"%2\".")
                                        .arg(source, c.name));
                // findBand with the control's name catches a band that has the same name.
                if (reserved.contains(c.name.toLower()) || t.findBand(c.name))
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": o nome do controle \"%2\" já é usado "
                                                   "por uma banda ou variável do relatório.")
                                        .arg(source, c.name));
            }
    }

    void validate(const Template& t)
    {
        // Names that expressions and footers refer to must be unique.
        for (int i = 0; i < t.bands.size(); ++i) {
            const Band& b = t.bands[i];
            // Unnamed bands are skipped, so any number of bands may be unnamed.
            if (b.name.isEmpty())
                continue;
            for (int j = i + 1; j < t.bands.size(); ++j)
                if (t.bands[j].name.compare(b.name, Qt::CaseInsensitive) == 0)
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": há duas bandas com o nome \"%2\".")
                                        .arg(source, b.name));
            // A footer with an empty group pairs by nesting and is not checked here.
            if (b.type == BandType::GroupFooter && !b.group.isEmpty()) {
                const Band* h = t.findBand(b.group);
                if (!h || h->type != BandType::GroupHeader)
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": o rodapé de grupo \"%2\" indica o grupo "
                                                   "\"%3\", que não existe.")
                                        .arg(source, b.name, b.group));
            }
        }
        validateDetails(t);
        validateDialogs(t);
        // Query names are compared case-blind; readQueries has already refused blank names.
        for (int i = 0; i < t.queries.size(); ++i)
            for (int j = i + 1; j < t.queries.size(); ++j)
                if (t.queries[i].name.compare(t.queries[j].name, Qt::CaseInsensitive) == 0)
                    throw Exception(QStringLiteral("Erro no relatório \"%1\": há duas consultas com o nome \"%2\".")
                                        .arg(source, t.queries[i].name));
    }
};

} // namespace

bool looksLikeTemplate(const QByteArray& head)
{
    // Reads only up to the first start element, so the start of a file is enough. An XML error
    // before it ends the loop, and the result is false.
    QXmlStreamReader xml(head);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            return xml.name() == rootName && xml.attributes().value(QStringLiteral("format")) == formatName;
    }
    return false;
}

namespace detail {

// Each call builds a new Reader, so no state carries over from one file to the next.
Template readTemplateXml(const QByteArray& xml, const QString& sourceName) { return Reader(xml, sourceName).read(); }

} // namespace detail

} // namespace platform::report
