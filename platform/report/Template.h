#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

// The report template: a plain value model that the file format reads and writes
// and that the designer edits. Every length is a whole number of tenths of a
// millimetre; font sizes are in points.
namespace platform::report {

using Length = int; // tenths of a millimetre

constexpr double pointsPerLength = 72.0 / 254.0; // one tenth of a millimetre in points
inline double toPoints(Length l) { return l * pointsPerLength; }

enum class Orientation { Portrait, Landscape };

struct PageSettings {
    QString paper = QStringLiteral("A4"); // informative name; width and height decide
    Length width = 2100;                  // of the sheet in portrait position
    Length height = 2970;
    Orientation orientation = Orientation::Portrait;
    Length marginLeft = 100;
    Length marginTop = 100;
    Length marginRight = 100;
    Length marginBottom = 100;

    // The sheet as it is printed (width and height swapped in landscape).
    Length pageWidth() const { return orientation == Orientation::Portrait ? width : height; }
    Length pageHeight() const { return orientation == Orientation::Portrait ? height : width; }
    bool operator==(const PageSettings& o) const;
    bool operator!=(const PageSettings& o) const { return !(*this == o); }
};

struct Font {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = QColor(0, 0, 0);
    bool operator==(const Font& o) const;
    bool operator!=(const Font& o) const { return !(*this == o); }
};

// The sides of an object's frame that are drawn, with their pen.
struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    Length width = 1; // 0: the thinnest line the device draws
    QColor color = QColor(0, 0, 0);
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame& o) const;
    bool operator!=(const Frame& o) const { return !(*this == o); }
};

// How a text object shows the value of an expression that stands alone in its text.
struct DisplayFormat {
    enum Kind { None, Number, Date, Time, DateTime };
    Kind kind = None;
    int decimals = 2;            // Number
    bool thousands = true;       // Number: group separator
    QString pattern;             // Date/Time/DateTime: QDateTime pattern, e.g. "dd/MM/yyyy"; empty: locale short format
    bool operator==(const DisplayFormat& o) const;
    bool operator!=(const DisplayFormat& o) const { return !(*this == o); }
};

enum class ObjectKind { Text, Line, Rectangle, Picture, CheckBox, RichText, Barcode, Chart, CrossTab };

// A fill that runs from one colour to another (rectangles).
struct Gradient {
    enum Direction { Horizontal, Vertical, Diagonal, Radial };
    QColor start; // invalid: no gradient
    QColor end = QColor(255, 255, 255);
    Direction direction = Horizontal; // from the left, the top, the top-left corner, the centre
    bool isSet() const { return start.isValid(); }
    bool operator==(const Gradient& o) const;
    bool operator!=(const Gradient& o) const { return !(*this == o); }
};

// A box ticked when its expression is true (a boolean, a number other than 0, or a text
// such as "S", "Sim", "T", "True", "1", "X").
struct CheckBoxSettings {
    enum Mark { Check, Cross };
    QString expression; // without brackets, e.g. <Clientes."ATIVO">
    Mark mark = Check;
    QColor color = QColor(0, 0, 0); // of the mark
    bool operator==(const CheckBoxSettings& o) const;
    bool operator!=(const CheckBoxSettings& o) const { return !(*this == o); }
};

// A barcode of the object's text (literal with [expressions]).
struct BarcodeSettings {
    QString type = QStringLiteral("code128"); // see barcodeTypes() in Barcode.h
    bool showText = true; // the human-readable line under linear codes
    QColor color = QColor(0, 0, 0);
    bool operator==(const BarcodeSettings& o) const;
    bool operator!=(const BarcodeSettings& o) const { return !(*this == o); }
};

// A chart over every row of a dataset: one category per distinct value of the category field
// (rows of the same category add up; no field: one per row), one series per value field.
struct ChartSettings {
    enum Type { Bar, Line, Pie };
    Type type = Type::Bar;
    QString dataSet;
    QString categoryField;
    QStringList valueFields;
    QString title;
    bool legend = true;
    bool operator==(const ChartSettings& o) const;
    bool operator!=(const ChartSettings& o) const { return !(*this == o); }
};

// The rows of a dataset crossed by the values of some fields down and others across,
// with a measure of a value field in the cells and totals.
struct CrossTabSettings {
    enum Aggregate { Sum, Count, Average, Min, Max };
    QString dataSet;
    QStringList rowFields;
    QStringList columnFields;
    QString valueField; // may be empty with Count
    Aggregate aggregate = Sum;
    bool totals = true;     // subtotals and grand totals
    Length cellWidth = 250; // of each column
    bool operator==(const CrossTabSettings& o) const;
    bool operator!=(const CrossTabSettings& o) const { return !(*this == o); }
};
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

// One object on a band. Position and size are relative to the band's top-left corner.
// A line runs from (left, top) to (left + width, top + height) and is drawn with the frame's pen.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    Length left = 0;
    Length top = 0;
    Length width = 0;
    Length height = 0;

    // Text
    QString text; // literal text with [expressions]
    DisplayFormat format;
    Font font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool growToFit = false; // the object (and its band) grows to the height of its text

    // Text, rectangle, line
    Frame frame;   // for a rectangle: its outline; for a line: its pen
    QColor fill;   // invalid: no fill

    // Picture: the image file's bytes as stored (PNG or JPEG)
    QByteArray imageData;
    bool keepAspect = true;

    // Rectangle: drawn instead of the fill when set
    Gradient gradient;
    // Rich text keeps its formatted text (a subset of HTML, see RichText.h) in `text`;
    // a barcode its data, a cross-tab uses `font` and `frame` for its cells.
    CheckBoxSettings checkBox;
    BarcodeSettings barcode;
    ChartSettings chart;
    CrossTabSettings crossTab;

    bool operator==(const ReportObject& o) const;
    bool operator!=(const ReportObject& o) const { return !(*this == o); }
};

enum class BandType {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    PageFooter,
    ReportSummary,
    DetailHeader, // above the rows of a detail band, for each master row that has some
    DetailData,   // once per row of its dataset that belongs to the current master row
    DetailFooter  // below those rows
};

// How the rows of a detail band follow the current row of its master band: the detail
// rows whose `detailField` equals the master's `masterField`, or (with `parameter`) the
// detail query run again with the master's value bound to the parameter of that name.
struct BandLink {
    QString masterField;
    QString detailField;
    QString parameter;
    bool operator==(const BandLink& o) const
    {
        return masterField == o.masterField && detailField == o.detailField && parameter == o.parameter;
    }
    bool operator!=(const BandLink& o) const { return !(*this == o); }
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    Length height = 0;
    QString dataSet;   // MasterData, DetailData: the dataset it runs over
    QString condition; // GroupHeader: the expression whose change starts a new group
    QString group;     // GroupFooter: name of its group header (empty: paired by nesting)
    QString master;    // DetailData: its master band (a master or detail data band);
                       // DetailHeader, DetailFooter: the detail data band they belong to
    QVector<BandLink> links; // DetailData: empty = every row of the dataset
    bool startNewPage = false;     // GroupHeader: each group starts on a page of its own
    bool reprintOnNewPage = false; // GroupHeader, DetailHeader: shown again at the top of each new page
    bool keepTogether = false;     // GroupHeader: the whole group on one page;
                                   // MasterData, DetailData: each row with its detail rows
    QVector<ReportObject> objects;
    QString outline{}; // text with [expressions] of the preview's outline entry each time it prints; empty: none
    bool operator==(const Band& o) const;
    bool operator!=(const Band& o) const { return !(*this == o); }
};

// A dataset of the template itself: SQL run on the connection the caller gives.
struct QueryDef {
    QString name;
    QString sql;
    bool operator==(const QueryDef& o) const { return name == o.name && sql == o.sql; }
    bool operator!=(const QueryDef& o) const { return !(*this == o); }
};

struct ReportSettings {
    QString title;
    QString description;
    bool printIfEmpty = false; // prepare pages when the data bands have no rows
    bool operator==(const ReportSettings& o) const
    {
        return title == o.title && description == o.description && printIfEmpty == o.printIfEmpty;
    }
    bool operator!=(const ReportSettings& o) const { return !(*this == o); }
};

// A control of a dialog page. Lengths are tenths of a millimetre from the page's top-left
// corner, as on report pages. Controls that hold a value are reached from expressions and
// from the template's queries (":name") by their name.
enum class DialogControlKind {
    Label,
    Edit,
    Memo,
    CheckBox,
    RadioButton, // the radio buttons of one page exclude each other
    ComboBox,
    ListBox,
    DateEdit,
    OkButton,
    CancelButton
};

struct DialogControl {
    // How an edit box's text is handed on: as text, or as the number typed.
    enum ValueType { Text, Integer, Number };
    DialogControlKind kind = DialogControlKind::Edit;
    QString name;
    Length left = 0;
    Length top = 0;
    Length width = 0;
    Length height = 0;
    QString caption;     // label, check box, radio button, buttons
    QStringList items;   // combo and list boxes
    // The stored default: the text (a number in C notation for numeric edit boxes), "true" or
    // "false" for check boxes and radio buttons, the chosen item for combo and list boxes, a date
    // as yyyy-MM-dd. Empty: none. While a report is prepared it holds the value chosen.
    QString value;
    bool required = false; // edit, memo, combo, list and date: a value must be given
    ValueType valueType = Text; // edit box

    bool hasValue() const; // a kind that gives a value (not a label or a button)
    bool canBeRequired() const;
    bool operator==(const DialogControl& o) const;
    bool operator!=(const DialogControl& o) const { return !(*this == o); }
};

// A form shown before the report is prepared; OK goes on, Cancel ends the command.
struct DialogPage {
    QString name;
    QString caption; // the window's title (the name when empty)
    Length width = 1000;
    Length height = 600;
    QVector<DialogControl> controls;
    bool operator==(const DialogPage& o) const;
    bool operator!=(const DialogPage& o) const { return !(*this == o); }
};

// How a template file is stored, beside its XML (not part of it): gzip-compressed, and
// encrypted with a password when one is set. Loading fills it; saving follows it.
struct TemplateStorage {
    bool compressed = false;
    QString password;
};

// Bands are kept in the order of the file; a data section is a master data band with
// the group headers just above it and the group footers just below it.
struct Template {
    ReportSettings settings;
    PageSettings page;
    QVector<QueryDef> queries;
    QVector<Band> bands;
    QVector<DialogPage> dialogs; // shown in this order before the report is prepared
    TemplateStorage storage; // not compared: the same report stored another way

    const Band* findBand(const QString& name) const;
    // The control of a dialog page with that name (case-blind) that holds a value; nullptr when none.
    const DialogControl* findControl(const QString& name) const;
    bool operator==(const Template& o) const;
    bool operator!=(const Template& o) const { return !(*this == o); }
};

QString bandTypeName(BandType type); // the element name of the file format
bool isDataBand(BandType type);      // MasterData or DetailData: runs over the rows of a dataset
QString dialogControlElement(DialogControlKind kind); // the element name of the file format

// The object's horizontal and vertical alignment as Qt::Alignment bits.
int alignmentOf(const ReportObject& o);

} // namespace platform::report
