/*
 * Compares template structures field by field, and finds bands and dialog controls by name
 * regardless of case. Each lookup returns the first match in stored order, or null when there is
 * none. Other helpers map dialog control kinds and band types to element names and combine an
 * object's horizontal and vertical alignment into one set of Qt alignment flags. Each operator==
 * compares every stored field, so any single difference makes two values unequal.
 */
#include "platform/report/Template.h"

namespace platform::report {

// Paper, width and height are compared as separate fields.
bool PageSettings::operator==(const PageSettings& o) const
{
    return paper == o.paper && width == o.width && height == o.height && orientation == o.orientation &&
           marginLeft == o.marginLeft && marginTop == o.marginTop && marginRight == o.marginRight &&
           marginBottom == o.marginBottom;
}

bool Font::operator==(const Font& o) const
{
    return family == o.family && size == o.size && bold == o.bold && italic == o.italic &&
           underline == o.underline && strikeOut == o.strikeOut && color == o.color;
}

bool Frame::operator==(const Frame& o) const
{
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom && width == o.width &&
           color == o.color;
}

bool DisplayFormat::operator==(const DisplayFormat& o) const
{
    return kind == o.kind && decimals == o.decimals && thousands == o.thousands && pattern == o.pattern;
}

// Every settings block is compared whatever the object's kind, so two text objects differ if their
// stored chart, barcode or cross-tab settings differ. Nested types are compared through their own
// operator==.
bool ReportObject::operator==(const ReportObject& o) const
{
    return kind == o.kind && name == o.name && left == o.left && top == o.top && width == o.width &&
           height == o.height && text == o.text && format == o.format && font == o.font && hAlign == o.hAlign &&
           vAlign == o.vAlign && wordWrap == o.wordWrap && growToFit == o.growToFit && frame == o.frame &&
           fill == o.fill && imageData == o.imageData && keepAspect == o.keepAspect && gradient == o.gradient &&
           checkBox == o.checkBox && barcode == o.barcode && chart == o.chart && crossTab == o.crossTab;
}

bool Gradient::operator==(const Gradient& o) const
{
    return start == o.start && end == o.end && direction == o.direction;
}

bool CheckBoxSettings::operator==(const CheckBoxSettings& o) const
{
    return expression == o.expression && mark == o.mark && color == o.color;
}

bool BarcodeSettings::operator==(const BarcodeSettings& o) const
{
    return type == o.type && showText == o.showText && color == o.color;
}

bool ChartSettings::operator==(const ChartSettings& o) const
{
    return type == o.type && dataSet == o.dataSet && categoryField == o.categoryField && valueFields == o.valueFields &&
           title == o.title && legend == o.legend;
}

bool CrossTabSettings::operator==(const CrossTabSettings& o) const
{
    return dataSet == o.dataSet && rowFields == o.rowFields && columnFields == o.columnFields &&
           valueField == o.valueField && aggregate == o.aggregate && totals == o.totals && cellWidth == o.cellWidth;
}

// The band's objects and links are compared with their containers' own ==, and outline is part of
// the comparison.
bool Band::operator==(const Band& o) const
{
    return type == o.type && name == o.name && height == o.height && dataSet == o.dataSet &&
           condition == o.condition && group == o.group && master == o.master && links == o.links &&
           startNewPage == o.startNewPage && reprintOnNewPage == o.reprintOnNewPage &&
           keepTogether == o.keepTogether && objects == o.objects && outline == o.outline;
}

// Names are compared without regard to case, so when two names differ only in case, the band
// stored first is returned.
const Band* Template::findBand(const QString& name) const
{
    for (const Band& b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Only controls that hold a value are searched, so a label or button sharing a name with an edit
// never hides it. Pages are searched in order, then controls within each page.
const DialogControl* Template::findControl(const QString& name) const
{
    for (const DialogPage& p : dialogs)
        for (const DialogControl& c : p.controls)
            if (c.hasValue() && c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

// Two templates are equal only when settings, page, queries, bands and dialogs all match.
bool Template::operator==(const Template& o) const
{
    return settings == o.settings && page == o.page && queries == o.queries && bands == o.bands &&
           dialogs == o.dialogs;
}

// Any kind not listed here counts as holding a value.
bool DialogControl::hasValue() const
{
    switch (kind) {
    case DialogControlKind::Label:
    case DialogControlKind::OkButton:
    case DialogControlKind::CancelButton: return false;
    default: return true;
    }
}

// Labels and buttons are already ruled out by hasValue; check boxes and radio buttons are also
// left out.
bool DialogControl::canBeRequired() const
{
    return hasValue() && kind != DialogControlKind::CheckBox && kind != DialogControlKind::RadioButton;
}

bool DialogControl::operator==(const DialogControl& o) const
{
    return kind == o.kind && name == o.name && left == o.left && top == o.top && width == o.width &&
           height == o.height && caption == o.caption && items == o.items && value == o.value &&
           required == o.required && valueType == o.valueType;
}

bool DialogPage::operator==(const DialogPage& o) const
{
    return name == o.name && caption == o.caption && width == o.width && height == o.height && controls == o.controls;
}

// A value outside the listed kinds gives an empty name.
QString dialogControlElement(DialogControlKind kind)
{
    switch (kind) {
    case DialogControlKind::Label: return QStringLiteral("label");
    case DialogControlKind::Edit: return QStringLiteral("edit");
    case DialogControlKind::Memo: return QStringLiteral("memo");
    case DialogControlKind::CheckBox: return QStringLiteral("checkBox");
    case DialogControlKind::RadioButton: return QStringLiteral("radioButton");
    case DialogControlKind::ComboBox: return QStringLiteral("comboBox");
    case DialogControlKind::ListBox: return QStringLiteral("listBox");
    case DialogControlKind::DateEdit: return QStringLiteral("dateEdit");
    case DialogControlKind::OkButton: return QStringLiteral("okButton");
    case DialogControlKind::CancelButton: return QStringLiteral("cancelButton");
    }
    return QString();
}

// A value outside the listed types gives an empty name.
QString bandTypeName(BandType type)
{
    switch (type) {
    case BandType::ReportTitle: return QStringLiteral("reportTitle");
    case BandType::PageHeader: return QStringLiteral("pageHeader");
    case BandType::GroupHeader: return QStringLiteral("groupHeader");
    case BandType::MasterData: return QStringLiteral("masterData");
    case BandType::GroupFooter: return QStringLiteral("groupFooter");
    case BandType::PageFooter: return QStringLiteral("pageFooter");
    case BandType::ReportSummary: return QStringLiteral("reportSummary");
    case BandType::DetailHeader: return QStringLiteral("detailHeader");
    case BandType::DetailData: return QStringLiteral("detailData");
    case BandType::DetailFooter: return QStringLiteral("detailFooter");
    }
    return QString();
}

// Only master and detail data bands count; headers and footers of either kind do not.
bool isDataBand(BandType type)
{
    return type == BandType::MasterData || type == BandType::DetailData;
}

// Combines one horizontal and one vertical flag, e.g. Center and Bottom give Qt::AlignHCenter |
// Qt::AlignBottom. A value outside either switch adds nothing.
int alignmentOf(const ReportObject& o)
{
    int a = 0;
    switch (o.hAlign) {
    case HAlign::Left: a |= Qt::AlignLeft; break;
    case HAlign::Center: a |= Qt::AlignHCenter; break;
    case HAlign::Right: a |= Qt::AlignRight; break;
    case HAlign::Justify: a |= Qt::AlignJustify; break;
    }
    switch (o.vAlign) {
    case VAlign::Top: a |= Qt::AlignTop; break;
    case VAlign::Center: a |= Qt::AlignVCenter; break;
    case VAlign::Bottom: a |= Qt::AlignBottom; break;
    }
    return a;
}

} // namespace platform::report
