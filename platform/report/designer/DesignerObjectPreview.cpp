/*
 * Draws the designer's preview of check boxes, rich text, barcodes, charts and cross-tabs onto a
 * prepared page, so they look as they will print. Fixed sample values stand in wherever the
 * printed value would come from data. Every other kind of object adds nothing here.
 */
#include "platform/report/designer/DesignerObjectPreview.h"

#include "platform/report/AddedObjects.h"

namespace platform::report {

namespace {

QString sampleBarcodeData(const ReportObject& o)
{
    // Text with no '[' is taken as literal barcode data and used as it is. Otherwise a fixed
    // sample is chosen by type, ignoring case, and an unlisted type gets "123456".
    if (!o.text.isEmpty() && !o.text.contains(QLatin1Char('[')))
        return o.text;
    const QString type = o.barcode.type.toLower();
    if (type == QLatin1String("ean13"))
        return QStringLiteral("789123456789");
    if (type == QLatin1String("ean8"))
        return QStringLiteral("1234567");
    if (type == QLatin1String("upca"))
        return QStringLiteral("12345678901");
    if (type == QLatin1String("gs1_128"))
        return QStringLiteral("[01]12345678901231");
    return QStringLiteral("123456");
}

} // namespace

void addObjectPreview(PreparedReport& design, PreparedPage& page, const QRectF& r, const ReportObject& o)
{
    switch (o.kind) {
    case ObjectKind::CheckBox: placeCheckBox(page, r, o, true); break;
    case ObjectKind::RichText: page.richTexts.append({r, o.text}); break;
    case ObjectKind::Barcode: placeBarcode(design, page, r, o, sampleBarcodeData(o)); break;
    case ObjectKind::Chart: {
        ChartItem c;
        c.rect = r;
        c.type = int(o.chart.type);
        c.title = o.chart.title;
        c.legend = false;
        // The chart shows three sample categories and one series named after the first value
        // field, or empty when there are none. Its legend is always off.
        c.categories = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        c.series = QStringList{o.chart.valueFields.value(0)};
        c.values = {{3, 5, 2}};
        page.charts.append(c);
        break;
    }
    case ObjectKind::CrossTab: {
        TextItem t;
        // A cross-tab is only described in text, inset 2 on each side, listing its row and column
        // fields. The font keeps family and size, with all four flags off.
        t.rect = r.adjusted(2, 2, -2, -2);
        t.text = QStringLiteral("Tabela cruzada: %1 × %2")
                     .arg(o.crossTab.rowFields.join(QLatin1String(", ")), o.crossTab.columnFields.join(QLatin1String(", ")));
        t.font = design.fontIndex(FontSpec{o.font.family, o.font.size, false, false, false, false});
        t.wordWrap = true;
        page.texts.append(t);
        break;
    }
    default: break;
    }
}

} // namespace platform::report
