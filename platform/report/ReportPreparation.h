#pragma once

// Internal to the report engine: one run of it over a template. Not part of the public headers.

#include "platform/core/Exception.h"
#include "platform/dataset/Connection.h"
#include "platform/report/AddedObjects.h"
#include "platform/report/DisplayText.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportContext.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RichText.h"
#include "platform/script/Scope.h"

#include <limits>
#include <memory>
#include <vector>

namespace platform::report::detail {

using script::Value;

inline constexpr double fitTolerance = 0.001; // points

struct Piece {
    QString literal;
    script::Expression expression;
    bool isExpression = false;
    bool deferred = false; // needs the page count: evaluated when every page is known
};

struct CompiledObject {
    const ReportObject* object = nullptr;
    const Band* band = nullptr;
    QVector<Piece> pieces;
    bool constant = true;     // no expressions at all
    bool deferred = false;    // some piece waits for the page count
    int font = 0;
    int image = -1;
    int alignment = 0;
    // check box: its expression
    script::Expression condition;
    // chart and cross-tab: the rows they read (every row of their dataset, the rows of the
    // current group, or the current master row's detail rows) and what was made of them
    enum class Rows { All, Group, Detail };
    Rows rows = Rows::All;
    int scope = -1; // Group: the section (into m_sections); Detail: into m_details
    int level = 0;  // Group: its level
    mutable QPair<qint64, qint64> madeFor{-1, -1};
    mutable std::shared_ptr<const ChartItem> chart;
    mutable std::shared_ptr<const CrossTabGrid> crossTab;
    mutable std::shared_ptr<const CrossTabLines> crossTabLines;
};

struct CompiledBand {
    int index = -1;
    const Band* band = nullptr;
    QVector<CompiledObject> objects;
    QVector<Piece> outline; // the band's outline text; empty: no entry
    int outlineLevel = 0;
    QVector<int> byTop;   // objects from the top down, when some text grows (objects below move)
    bool ordered = false; // overlapping objects: the page keeps the template's paint order
};

// A detail data band with its header and footer, and how its rows follow the master row.
struct Detail {
    int band = -1;
    int header = -1;
    int footer = -1;
    ReportDataSet* dataSet = nullptr;
    SqlQueryReportData* query = nullptr; // parameter links: run again for each master row
    ReportDataSet* masterSet = nullptr;
    QVector<int> masterColumns; // field links: the master's and the detail's fields
    QVector<int> detailColumns;
    QStringList parameters;     // parameter links: their names and the master's fields
    QVector<int> parameterColumns;
    bool indexed = false;       // field links: rowsByKey built (on first use)
    QHash<QString, QVector<int>> rowsByKey;
    // the detail rows of the master row being printed, and a number that tells them apart
    RowSelection current;
    qint64 serial = 0;
};

// How many items each list of a page holds.
struct ItemCounts {
    int counts[itemListCount] = {}; // by ItemList
    ItemCounts() = default;
    explicit ItemCounts(const PreparedPage& p)
        : counts{int(p.rects.size()),     int(p.images.size()), int(p.lines.size()),    int(p.texts.size()),
                 int(p.gradients.size()), int(p.charts.size()), int(p.richTexts.size())}
    {
    }
};

// Thrown at a page break inside a part kept together that started lower on the page: the
// part is taken back and printed again from the top of the next page.
struct RestartPart {
    int part;
};

struct Section {
    int master = -1;
    ReportDataSet* dataSet = nullptr;
    QVector<int> headers; // group header bands, outermost first
    QVector<int> footers; // per header level: its footer band or -1
    QVector<script::Expression> conditions;
};

struct Deferred {
    int page;
    int text; // into the page's texts (text), richTexts (rich text); barcode: -1
    const CompiledObject* object;
    QRectF rect; // barcode: where it goes
    QStringList parts; // evaluated parts; empty strings stand for deferred ones
    QHash<ReportDataSet*, int> rows; // dataset rows when the text was placed
    int line;
};

inline bool mentionsPageCount(const QString& expression)
{
    return expression.contains(QLatin1String("totalpages"), Qt::CaseInsensitive);
}

inline QString bandLabel(const Band& b)
{
    return b.name.isEmpty() ? bandTypeName(b.type) : b.name;
}

// One run of the engine over a template.
class Preparation {
public:
    Preparation(const Template& t, const QString& fileName, const QList<ReportDataSet*>& dataSets,
                const QSqlDatabase& connection, Connection* programConnection, const script::Scope& scope,
                TextLayoutCache& cache)
        : m_t(t)
        , m_file(fileName)
        , m_external(dataSets)
        , m_connection(connection)
        , m_programConnection(programConnection)
        , m_scope(scope)
        , m_cache(cache)
    {
    }

    PreparedReport run();

    // Pages handed over as soon as they are final (then emptied); see ReportEngine::prepare.
    ReportEngine::PageHandler m_handler;
    ReportEngine::PageStartHandler m_pageStart;

private:
    const Template& m_t;
    QString m_file;
    QList<ReportDataSet*> m_external;
    QSqlDatabase m_connection;
    Connection* m_programConnection;
    const script::Scope& m_scope;
    TextLayoutCache& m_cache;

    ReportContext m_ctx;
    PreparedReport m_out;
    std::vector<std::unique_ptr<SqlQueryReportData>> m_queries;
    QHash<QString, ReportDataSet*> m_open; // lower-case name -> opened dataset

    QVector<CompiledBand> m_bands; // by band index
    QVector<Section> m_sections;
    const CompiledBand* m_title = nullptr;
    const CompiledBand* m_pageHeader = nullptr;
    const CompiledBand* m_pageFooter = nullptr;
    const CompiledBand* m_summary = nullptr;

    QSizeF m_pageSize;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0, m_footerTop = 0;
    double m_y = 0;
    double m_contentTop = 0; // below the page header
    bool m_pageOpen = false;
    QVector<Deferred> m_deferred;

    // Details: by band index, the details (into m_details) of each data band.
    QVector<Detail> m_details;
    QVector<QVector<int>> m_detailsOf;
    QVector<int> m_reprint; // headers shown again at the top of a new page, outermost first
    struct Part {
        int page;
        double y; // -1: not moved again
    };
    QVector<Part> m_parts; // parts kept together being printed, outermost first
    int m_measuring = 0;
    QVector<Value> m_current; // condition values of the groups being printed
    const Section* m_section = nullptr; // the section being printed
    QVector<int> m_groupFirst, m_groupEnd; // rows of the groups being printed (end -1: not known yet)
    int m_compiling = -1; // index of the band whose objects are compiled
    int m_changeRow = -1;
    int m_change = 0;
    QVector<double> m_growth, m_shift; // scratch of arrange()
    int m_deferredNext = 0; // first entry not resolved yet (entries are in page order)
    int m_emitted = 0;      // pages handed over so far

    // Pages waiting for the page count keep their texts packed: the position, a style shared
    // by every text of the same look, and the characters (one byte each when they fit).
    struct TextStyle {
        int font;
        QRgb color;
        int alignment;
        bool wordWrap;
        ValueType valueType;
        int valueFormat;
        bool operator==(const TextStyle& o) const
        {
            return font == o.font && color == o.color && alignment == o.alignment && wordWrap == o.wordWrap &&
                   valueType == o.valueType && valueFormat == o.valueFormat;
        }
    };
    friend size_t qHash(const TextStyle& k, size_t hashStart)
    {
        return qHashMulti(hashStart, k.font, k.color, k.alignment, k.wordWrap, int(k.valueType), k.valueFormat);
    }
    QVector<TextStyle> m_styles;
    QHash<TextStyle, int> m_styleIndex;
    QVector<QByteArray> m_packed; // by page
    QVector<TextItem> m_spareTexts; // buffer of the last page handed over or packed, reused
    int m_textsPerPage = 0;

    // Evaluated texts and heights of a band being shown (one pair per nesting level:
    // a page break shows the page footer and header in between).
    // The value a text object's text shows (Text when it is not one number or date).
    struct TextValue {
        ValueType type = ValueType::Text;
        int format = -1;
        double value = 0;
    };
    struct BandBuffers {
        QVector<QString> texts;
        QVector<TextValue> values; // of text objects
        QVector<double> tops; // band-relative, after objects above grew
        QVector<double> heights;
        QVector<QStringList> deferredParts;
    };
    QVector<BandBuffers> m_buffers = QVector<BandBuffers>(8);
    int m_depth = 0;

    [[noreturn]] void fail(const QString& what) const
    {
        if (m_file.isEmpty())
            throw Exception(QStringLiteral("Erro no relatório: %1").arg(what));
        throw Exception(QStringLiteral("Erro no relatório \"%1\": %2").arg(m_file, what));
    }

    QString where(const Band& b, const ReportObject* o) const;

    // ------------------------------------------------------------ datasets

    ReportDataSet* dataSet(const QString& name);

    // ------------------------------------------------------------ structure

    void buildSections();
    int bandIndex(const QString& name) const;
    void buildDetails();
    QStringList linkParameters(const QString& queryName) const;
    void bindDialogValues(SqlQueryReportData& query, const QString& sql, const QStringList& linked) const;
    int sectionMasterOf(int band) const;
    int fontIndex(const Font& f);
    script::Expression compile(const QString& text, const Band& band, const ReportObject* object);
    void compileBands();
    void compileOutline(CompiledBand& cb);
    void noteOutline(const CompiledBand& cb);
    static bool growsWithContent(const ReportObject& o);
    static void arrangeOrder(CompiledBand& cb);
    CompiledObject compileObject(const Band& b, const ReportObject& o);
    void compileAdded(const Band& b, const ReportObject& o, CompiledObject& c);
    void makeAdded(const CompiledObject& c, const ReportDataSet& ds, const RowSelection& rows);
    void refreshAdded(const CompiledObject& c);
    int groupEnd(const Section& sec, int level);
    bool evaluateAdded(const CompiledObject& c, const Band& band, QString& text, double& height, double& bandHeight,
                       QStringList* deferredParts);
    void placeAdded(PreparedPage& page, int pageIndex, const CompiledObject& c, const QStringList& deferredParts,
                    const QString& text, const QRectF& r);

    // ------------------------------------------------------------ data

    void runSection(const Section& s);
    int changeAt(const Section& s, int row);
    int runGroup(const Section& s, int level, int row);
    int runGroupOnce(const Section& s, int level, int row);
    void runRow(const Section& s, int row);
    void printRow(const CompiledBand& cb);
    void printRowOnce(const CompiledBand& cb);
    void runDetail(Detail& d);
    int detailRows(Detail& d, const QVector<int>** list);
    static QString linkKey(ReportDataSet* ds, int row, const QVector<int>& columns, bool* null);
    static bool sameValue(const Value& a, const Value& b);
    void startGroup(const Section& s, int level);
    void endGroup(const Section& s, int level);

    // ------------------------------------------------------------ parts kept together

    // Where the page stood before a part kept together, to take the part back.
    struct Checkpoint {
        int page;
        ItemCounts items;
        int runs;
        double y;
        int deferred;
        int reprint;
        QHash<ReportDataSet*, int> rows;
        int line;
        ReportContext::AggregateValues aggregates;
        QVector<Value> current;
        int outline = 0;
    };

    Checkpoint checkpoint() const;
    void rollback(const Checkpoint& c);

    // Prints a part (a group, a row with its details) on one page: when it would go on to
    // the next page and fits on an empty one, it starts there instead.
    template <typename F>
    int together(F&& body)
    {
        const Checkpoint start = checkpoint();
        const int part = m_parts.size();
        m_parts.append({start.page, m_y});
        struct Pop {
            QVector<Part>& parts;
            int size;
            ~Pop() { parts.resize(size); }
        } pop{m_parts, part};
        try {
            return body();
        } catch (const RestartPart& r) {
            if (r.part != part)
                throw;
        }
        // Measure it on a page without end, then print it where it belongs.
        rollback(start);
        m_parts.resize(part + 1);
        m_parts[part].y = -1; // never moved again
        const double footerTop = m_footerTop;
        ++m_measuring;
        m_footerTop = std::numeric_limits<double>::max();
        try {
            body();
        } catch (...) {
            m_footerTop = footerTop;
            --m_measuring;
            throw;
        }
        const double height = m_y - start.y;
        m_footerTop = footerTop;
        --m_measuring;
        rollback(start);
        if (height <= m_footerTop - emptyPageTop() + fitTolerance) {
            finishPage();
            startPage();
        }
        m_parts[part].page = m_out.pages.size() - 1;
        return body();
    }

    double emptyPageTop() const;
    void newPage();
    Value evaluate(const script::Expression& e, const Band& band, const ReportObject* object);

    // ------------------------------------------------------------ pages

    void startPage();
    void finishPage();
    void handOver(int p);
    void pack(int p);
    void unpack(int p);
    QString objectText(const CompiledObject& c, const Band& band, QStringList* parts, TextValue* value = nullptr);
    double evaluateBand(const CompiledBand& cb, BandBuffers& buffers);
    double arrange(const CompiledBand& cb, BandBuffers& b);
    double measure(const CompiledBand& cb);
    void showBand(const CompiledBand& cb, bool mayBreak = true);

    // ------------------------------------------------------------ bands split over pages

    // The lines of a text, rich text or cross-tab as laid out (band-relative tops), or none
    // when it is kept whole: one line, or a text that waits for the page count.
    struct TextLines {
        bool split = false; // frames cut at any point, texts between lines
        QString text; // "\r\n" as "\n", the positions of the layout's lines; rich text: its HTML
        QVector<double> tops, bottoms;
        QVector<int> starts, lengths;
        int end = 0;                          // rich text: its length in the document
        const CrossTabLines* table = nullptr; // cross-tab: its lines of cells
    };

    TextLines textLines(const CompiledObject& c, const QString& text, double top, double height);

    // Where each object of a band being split has got to. Positions are band-relative and
    // "effective": an object's content after a line pushed to the next page is `delta` lower.
    struct SplitState {
        double delta = 0;
        int next = 0;        // first text line not placed yet
        // At a page break the lines from `movedFrom` on move down; those above it keep `before`.
        double before = 0;
        int movedFrom = std::numeric_limits<int>::max();
        QVector<int> headersAt; // cross-tab: its column headers printed again above these lines
        double deltaOf(int line) const { return line < movedFrom ? before : delta; }
    };

    void pushBelow(const CompiledBand& cb, const BandBuffers& b, QVector<SplitState>& state, double cut);
    void placePart(const CompiledBand& cb, const BandBuffers& b, const QVector<TextLines>& lines,
                   QVector<SplitState>& state, double from, double to, bool first, bool last);
    void placeSplit(const CompiledBand& cb, const BandBuffers& b, double height);
    void place(const CompiledBand& cb, const BandBuffers& b);

    // ------------------------------------------------------------ paint order

    static void startOrder(PreparedPage& page);
    static void noteOrder(PreparedPage& page, const ItemCounts& before, ObjectKind kind);
    static bool needsOrder(const Band& b);
    void placeOne(PreparedPage& page, int pageIndex, const CompiledObject& c, const QStringList& deferredParts,
                  const QString& text, const TextValue& value, double top, double height);
    void placeFrame(PreparedPage& page, const QRectF& r, const ReportObject& o);
    void resolveDeferred(int page);
};

} // namespace platform::report::detail
