#include "platform/report/ReportEngine.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Connection.h"
#include "platform/report/AddedObjects.h"
#include "platform/report/DisplayText.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportContext.h"
#include "platform/report/RichText.h"
#include "platform/script/Scope.h"
#include "platform/script/ScriptError.h"
#include "platform/script/TemplateText.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace platform::report {

using script::Value;

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

void ReportEngine::setTemplate(const Template& t, const QString& fileName)
{
    m_template = t;
    m_fileName = fileName;
}

void ReportEngine::addDataSet(ReportDataSet* dataSet)
{
    if (dataSet && !m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void ReportEngine::removeDataSet(ReportDataSet* dataSet)
{
    m_dataSets.removeAll(dataSet);
}

namespace {

constexpr double fitTolerance = 0.001; // points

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

bool mentionsPageCount(const QString& expression)
{
    return expression.contains(QLatin1String("totalpages"), Qt::CaseInsensitive);
}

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

QString bandLabel(const Band& b)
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

    PreparedReport run()
    {
        m_ctx.now = platform::currentDateTime();
        m_ctx.findDataSet = [this](const QString& name) { return dataSet(name); };
        m_out.title = m_t.settings.title;
        const PageSettings& p = m_t.page;
        m_pageSize = QSizeF(toPoints(p.pageWidth()), toPoints(p.pageHeight()));
        m_left = toPoints(p.marginLeft);
        m_right = m_pageSize.width() - toPoints(p.marginRight);
        m_top = toPoints(p.marginTop);
        m_bottom = m_pageSize.height() - toPoints(p.marginBottom);
        buildSections();
        compileBands();

        bool anyRows = false;
        for (const Section& s : m_sections)
            anyRows = anyRows || s.dataSet->rowCount() > 0;
        if (!m_sections.isEmpty() && !anyRows && !m_t.settings.printIfEmpty)
            return std::move(m_out);

        m_footerTop = m_bottom - (m_pageFooter ? toPoints(m_pageFooter->band->height) : 0);

        startPage();
        for (const Section& s : m_sections)
            runSection(s);
        if (m_summary)
            showBand(*m_summary);
        finishPage();
        m_ctx.totalPages = m_out.pages.size();
        if (!m_handler) {
            for (int p = 0; p < m_out.pages.size(); ++p)
                resolveDeferred(p);
            return std::move(m_out);
        }
        // The pages that waited for the page count, in order.
        for (int p = m_emitted; p < m_out.pages.size(); ++p) {
            unpack(p);
            resolveDeferred(p);
            handOver(p);
        }
        return std::move(m_out);
    }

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
        bool operator==(const TextStyle& o) const
        {
            return font == o.font && color == o.color && alignment == o.alignment && wordWrap == o.wordWrap;
        }
    };
    friend size_t qHash(const TextStyle& k, size_t hashStart) { return qHashMulti(hashStart, k.font, k.color, k.alignment, k.wordWrap); }
    QVector<TextStyle> m_styles;
    QHash<TextStyle, int> m_styleIndex;
    QVector<QByteArray> m_packed; // by page
    QVector<TextItem> m_spareTexts; // buffer of the last page handed over or packed, reused
    int m_textsPerPage = 0;

    // Evaluated texts and heights of a band being shown (one pair per nesting level:
    // a page break shows the page footer and header in between).
    struct BandBuffers {
        QVector<QString> texts;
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

    QString where(const Band& b, const ReportObject* o) const
    {
        if (o)
            return QStringLiteral("objeto \"%1\" da banda \"%2\"").arg(o->name, bandLabel(b));
        return QStringLiteral("banda \"%1\"").arg(bandLabel(b));
    }

    // ------------------------------------------------------------ datasets

    ReportDataSet* dataSet(const QString& name)
    {
        const QString key = name.trimmed().toLower();
        if (ReportDataSet* ds = m_open.value(key))
            return ds;
        ReportDataSet* found = nullptr;
        for (const QueryDef& q : m_t.queries)
            if (q.name.trimmed().toLower() == key) {
                if (m_programConnection) {
                    try {
                        m_programConnection->open();
                    } catch (const Exception& e) {
                        fail(QStringLiteral("consulta \"%1\": %2").arg(q.name, e.message()));
                    }
                    m_connection = m_programConnection->database();
                }
                m_queries.push_back(std::make_unique<SqlQueryReportData>(q.name, q.sql, m_connection));
                const QStringList parameters = linkParameters(q.name);
                if (!parameters.isEmpty()) // no master row yet: the fields, no rows
                    m_queries.back()->setParameters(parameters, QVariantList());
                found = m_queries.back().get();
                break;
            }
        if (!found)
            for (ReportDataSet* ds : m_external)
                if (ds->name().trimmed().toLower() == key) {
                    found = ds;
                    break;
                }
        if (!found)
            return nullptr;
        try {
            found->open();
        } catch (const Exception& e) {
            fail(m_programConnection ? m_programConnection->scrub(e.message()) : e.message());
        }
        m_open.insert(key, found);
        m_ctx.setRow(found, 0);
        return found;
    }

    // ------------------------------------------------------------ structure

    void buildSections()
    {
        const QVector<Band>& bands = m_t.bands;
        QVector<int> pendingHeaders;
        Section* current = nullptr;
        for (int i = 0; i < bands.size(); ++i) {
            const Band& b = bands[i];
            switch (b.type) {
            case BandType::GroupHeader:
                current = nullptr;
                pendingHeaders.append(i);
                break;
            case BandType::MasterData: {
                Section s;
                s.master = i;
                s.headers = pendingHeaders;
                s.footers = QVector<int>(pendingHeaders.size(), -1);
                pendingHeaders.clear();
                s.dataSet = dataSet(b.dataSet);
                if (!s.dataSet)
                    fail(QStringLiteral("a banda \"%1\" usa o conjunto de dados \"%2\", que não existe")
                             .arg(bandLabel(b), b.dataSet));
                m_sections.append(s);
                current = &m_sections.last();
                break;
            }
            case BandType::GroupFooter: {
                if (!current)
                    fail(QStringLiteral("o rodapé de grupo \"%1\" não segue uma banda de dados").arg(bandLabel(b)));
                int level = -1;
                if (!b.group.isEmpty()) {
                    for (int k = 0; k < current->headers.size(); ++k)
                        if (bands[current->headers[k]].name.compare(b.group, Qt::CaseInsensitive) == 0)
                            level = k;
                } else {
                    for (int k = current->headers.size() - 1; k >= 0 && level < 0; --k)
                        if (current->footers[k] < 0)
                            level = k;
                }
                if (level < 0 || current->footers[level] >= 0)
                    fail(QStringLiteral("o rodapé de grupo \"%1\" não corresponde a um cabeçalho de grupo")
                             .arg(bandLabel(b)));
                current->footers[level] = i;
                break;
            }
            default: break;
            }
        }
        if (!pendingHeaders.isEmpty())
            fail(QStringLiteral("o cabeçalho de grupo \"%1\" não tem banda de dados abaixo dele")
                     .arg(bandLabel(bands[pendingHeaders.first()])));
        buildDetails();
    }

    int bandIndex(const QString& name) const
    {
        for (int i = 0; i < m_t.bands.size(); ++i)
            if (!name.isEmpty() && m_t.bands[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Each detail band under its master, with its header, footer and links.
    void buildDetails()
    {
        const QVector<Band>& bands = m_t.bands;
        m_detailsOf = QVector<QVector<int>>(bands.size());
        for (int i = 0; i < bands.size(); ++i) {
            const Band& b = bands[i];
            if (b.type != BandType::DetailData)
                continue;
            const int master = bandIndex(b.master);
            if (master < 0 || master >= i || !isDataBand(bands[master].type))
                fail(QStringLiteral("a banda de detalhe \"%1\" indica a banda mestre \"%2\", que não é uma banda de "
                                    "dados anterior a ela")
                         .arg(bandLabel(b), b.master));
            Detail d;
            d.band = i;
            d.dataSet = dataSet(b.dataSet);
            if (!d.dataSet)
                fail(QStringLiteral("a banda \"%1\" usa o conjunto de dados \"%2\", que não existe")
                         .arg(bandLabel(b), b.dataSet));
            d.masterSet = dataSet(bands[master].dataSet);
            if (!d.masterSet)
                fail(QStringLiteral("a banda \"%1\" usa o conjunto de dados \"%2\", que não existe")
                         .arg(bandLabel(bands[master]), bands[master].dataSet));
            for (int h = 0; h < bands.size(); ++h) {
                if (bands[h].master.compare(b.name, Qt::CaseInsensitive) != 0)
                    continue;
                if (bands[h].type == BandType::DetailHeader && d.header < 0)
                    d.header = h;
                if (bands[h].type == BandType::DetailFooter && d.footer < 0)
                    d.footer = h;
            }
            for (const BandLink& l : b.links) {
                const int masterColumn = d.masterSet->fieldIndex(l.masterField.trimmed());
                if (masterColumn < 0)
                    fail(QStringLiteral("a ligação da banda \"%1\" usa o campo \"%2\", que não existe em \"%3\"")
                             .arg(bandLabel(b), l.masterField, d.masterSet->name()));
                if (!l.parameter.trimmed().isEmpty()) {
                    d.query = dynamic_cast<SqlQueryReportData*>(d.dataSet);
                    if (!d.query)
                        fail(QStringLiteral("a banda \"%1\" liga por parâmetro o conjunto de dados \"%2\", que não é "
                                            "uma consulta do relatório")
                                 .arg(bandLabel(b), b.dataSet));
                    d.parameters << l.parameter.trimmed();
                    d.parameterColumns << masterColumn;
                    continue;
                }
                const int detailColumn = d.dataSet->fieldIndex(l.detailField.trimmed());
                if (detailColumn < 0)
                    fail(QStringLiteral("a ligação da banda \"%1\" usa o campo \"%2\", que não existe em \"%3\"")
                             .arg(bandLabel(b), l.detailField, d.dataSet->name()));
                d.masterColumns << masterColumn;
                d.detailColumns << detailColumn;
            }
            m_detailsOf[master].append(m_details.size());
            m_details.append(d);
        }
    }

    // The names of the parameters that detail bands bind in a query of the template.
    QStringList linkParameters(const QString& queryName) const
    {
        QStringList names;
        for (const Band& b : m_t.bands)
            if (b.type == BandType::DetailData && b.dataSet.trimmed().compare(queryName.trimmed(), Qt::CaseInsensitive) == 0)
                for (const BandLink& l : b.links)
                    if (!l.parameter.trimmed().isEmpty())
                        names << l.parameter.trimmed();
        return names;
    }

    int sectionMasterOf(int band) const
    {
        for (const Section& s : m_sections) {
            if (s.master == band || s.headers.contains(band) || s.footers.contains(band))
                return s.master;
        }
        return -1;
    }

    int fontIndex(const Font& f)
    {
        return m_out.fontIndex(FontSpec{f.family, f.size, f.bold, f.italic, f.underline, f.strikeOut});
    }

    script::Expression compile(const QString& text, const Band& band, const ReportObject* object)
    {
        try {
            return m_scope.compile(text, &m_ctx);
        } catch (const script::ScriptError& e) {
            QString reason = m_ctx.bindError().isEmpty() ? e.reason() : m_ctx.bindError();
            fail(QStringLiteral("%1 na expressão [%2] (%3)").arg(reason, text, where(band, object)));
        }
    }

    void compileBands()
    {
        int firstMaster = -1;
        for (int i = 0; i < m_t.bands.size() && firstMaster < 0; ++i)
            if (m_t.bands[i].type == BandType::MasterData)
                firstMaster = i;
        m_bands.resize(m_t.bands.size());
        for (int i = 0; i < m_t.bands.size(); ++i) {
            const Band& b = m_t.bands[i];
            CompiledBand& cb = m_bands[i];
            cb.index = i;
            cb.band = &b;
            ReportContext::Binding binding;
            binding.tmpl = &m_t;
            binding.band = i;
            binding.sectionMaster = sectionMasterOf(i);
            binding.firstMaster = firstMaster;
            switch (b.type) {
            case BandType::DetailData: binding.sectionMaster = i; break;
            case BandType::DetailHeader:
            case BandType::DetailFooter:
                binding.sectionMaster = bandIndex(b.master);
                binding.resetPoint = binding.sectionMaster; // each master row's detail rows
                break;
            default: break;
            }
            switch (b.type) {
            case BandType::DetailData:
            case BandType::DetailHeader:
            case BandType::DetailFooter: break;
            case BandType::PageHeader:
            case BandType::PageFooter: binding.resetPoint = ReportContext::pageReset; break;
            case BandType::GroupHeader: binding.resetPoint = i; break;
            case BandType::GroupFooter: {
                binding.resetPoint = ReportContext::neverReset;
                for (const Section& s : m_sections)
                    for (int k = 0; k < s.footers.size(); ++k)
                        if (s.footers[k] == i)
                            binding.resetPoint = s.headers[k];
                break;
            }
            default: binding.resetPoint = ReportContext::neverReset; break;
            }
            m_compiling = i;
            for (const ReportObject& o : b.objects) {
                m_ctx.setBinding(binding);
                cb.objects.append(compileObject(b, o));
            }
            m_ctx.setBinding(binding);
            compileOutline(cb);
            arrangeOrder(cb);
            switch (b.type) {
            case BandType::ReportTitle: if (!m_title) m_title = &cb; break;
            case BandType::PageHeader: if (!m_pageHeader) m_pageHeader = &cb; break;
            case BandType::PageFooter: if (!m_pageFooter) m_pageFooter = &cb; break;
            case BandType::ReportSummary: if (!m_summary) m_summary = &cb; break;
            default: break;
            }
        }
        for (Section& s : m_sections) {
            for (int h : s.headers) {
                ReportContext::Binding binding;
                binding.tmpl = &m_t;
                binding.band = h;
                binding.sectionMaster = s.master;
                binding.firstMaster = firstMaster;
                binding.resetPoint = h;
                m_ctx.setBinding(binding);
                s.conditions.append(compile(m_t.bands[h].condition, m_t.bands[h], nullptr));
            }
        }
    }

    // The band's outline text, and its level: group headers by nesting, data bands below them.
    void compileOutline(CompiledBand& cb)
    {
        const Band& b = *cb.band;
        if (b.outline.trimmed().isEmpty())
            return;
        for (const script::TemplatePart& part : script::splitTemplate(b.outline)) {
            Piece p;
            if (part.isExpression) {
                p.isExpression = true;
                p.expression = compile(part.text, b, nullptr);
            } else {
                p.literal = part.text;
            }
            cb.outline.append(p);
        }
        for (const Section& s : m_sections) {
            const int header = s.headers.indexOf(cb.index);
            const int footer = s.footers.indexOf(cb.index);
            if (header >= 0)
                cb.outlineLevel = header;
            else if (footer >= 0)
                cb.outlineLevel = footer + 1;
            else if (s.master == cb.index)
                cb.outlineLevel = s.headers.size();
        }
    }

    // An outline entry for the band about to be placed at m_y on the last page.
    void noteOutline(const CompiledBand& cb)
    {
        if (cb.outline.isEmpty())
            return;
        QString text;
        for (const Piece& p : cb.outline)
            text += p.isExpression ? displayText(evaluate(p.expression, *cb.band, nullptr), DisplayFormat()) : p.literal;
        m_out.outline.append({text.trimmed(), int(m_out.pages.size()) - 1, m_y, cb.outlineLevel});
    }

    // Objects whose height follows what they hold: growing texts and rich texts, cross-tabs.
    static bool growsWithContent(const ReportObject& o)
    {
        return ((o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) && o.growToFit) ||
               o.kind == ObjectKind::CrossTab;
    }

    // What a band needs beyond placing its objects as they are: the order to push objects
    // down in when a text grows, and whether overlapping objects keep the template's order.
    static void arrangeOrder(CompiledBand& cb)
    {
        const Band& b = *cb.band;
        bool grows = false;
        for (const ReportObject& o : b.objects)
            grows = grows || growsWithContent(o);
        if (grows && b.objects.size() > 1) {
            for (int i = 0; i < b.objects.size(); ++i)
                cb.byTop << i;
            auto edges = [&](int i) {
                const ReportObject& o = b.objects[i];
                return std::make_pair(qMin(o.top, o.top + o.height), qMax(o.top, o.top + o.height));
            };
            std::stable_sort(cb.byTop.begin(), cb.byTop.end(), [&](int x, int y) { return edges(x) < edges(y); });
        }
        cb.ordered = needsOrder(b);
    }

    CompiledObject compileObject(const Band& b, const ReportObject& o)
    {
        CompiledObject c;
        c.object = &o;
        c.band = &b;
        c.alignment = alignmentOf(o);
        if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode || o.kind == ObjectKind::RichText) {
            c.font = fontIndex(o.font);
            for (const script::TemplatePart& part : script::splitTemplate(o.text)) {
                Piece p;
                if (part.isExpression) {
                    p.isExpression = true;
                    p.expression = compile(o.kind == ObjectKind::RichText ? htmlUnescaped(part.text) : part.text, b, &o);
                    p.deferred = mentionsPageCount(part.text);
                    c.constant = false;
                    c.deferred = c.deferred || p.deferred;
                } else {
                    p.literal = part.text;
                }
                c.pieces.append(p);
            }
        } else if (o.kind == ObjectKind::CheckBox || o.kind == ObjectKind::Chart || o.kind == ObjectKind::CrossTab) {
            compileAdded(b, o, c);
        } else if (o.kind == ObjectKind::Picture && !o.imageData.isEmpty()) {
            const QImage image = QImage::fromData(o.imageData);
            if (!image.isNull()) {
                c.image = m_out.images.size();
                m_out.images.append(image);
            }
        }
        return c;
    }

    // Check boxes, charts and cross-tabs. A chart or cross-tab over the dataset of its group
    // covers the rows of the current group, in a band of a detail dataset the current master
    // row's detail rows (both made as each prints), elsewhere every row (made once, here).
    void compileAdded(const Band& b, const ReportObject& o, CompiledObject& c)
    {
        if (o.kind == ObjectKind::CheckBox) {
            if (o.checkBox.expression.trimmed().isEmpty())
                fail(QStringLiteral("a caixa de seleção não tem expressão (%1)").arg(where(b, &o)));
            c.condition = compile(o.checkBox.expression, b, &o);
            return;
        }
        const QString name = o.kind == ObjectKind::Chart ? o.chart.dataSet : o.crossTab.dataSet;
        ReportDataSet* ds = dataSet(name);
        if (!ds)
            fail(QStringLiteral("o conjunto de dados \"%1\" não existe (%2)").arg(name, where(b, &o)));
        for (int k = 0; k < m_sections.size() && c.rows == CompiledObject::Rows::All; ++k) {
            const Section& sec = m_sections[k];
            if (sec.dataSet != ds)
                continue;
            for (int level = 0; level < sec.headers.size(); ++level)
                if (sec.headers[level] == m_compiling || sec.footers[level] == m_compiling) {
                    c.rows = CompiledObject::Rows::Group;
                    c.scope = k;
                    c.level = level;
                }
        }
        for (int k = 0; k < m_details.size() && c.rows == CompiledObject::Rows::All; ++k) {
            const Detail& d = m_details[k];
            if (d.dataSet == ds && (d.band == m_compiling || d.header == m_compiling || d.footer == m_compiling)) {
                c.rows = CompiledObject::Rows::Detail;
                c.scope = k;
            }
        }
        if (c.rows == CompiledObject::Rows::All)
            makeAdded(c, *ds, RowSelection());
    }

    // The chart or cross-tab of the rows given.
    void makeAdded(const CompiledObject& c, const ReportDataSet& ds, const RowSelection& rows)
    {
        const ReportObject& o = *c.object;
        try {
            if (o.kind == ObjectKind::Chart) {
                c.chart = std::make_shared<const ChartItem>(chartOf(o, ds, rows));
            } else {
                c.crossTab = std::make_shared<const CrossTabGrid>(buildCrossTab(o.crossTab, ds, rows));
                c.crossTabLines = std::make_shared<const CrossTabLines>(
                    crossTabLines(o, *c.crossTab, m_right - m_left - toPoints(o.left)));
            }
        } catch (const Exception& e) {
            fail(QStringLiteral("%1 (%2)").arg(e.message(), where(*c.band, &o)));
        }
    }

    // Makes a chart or cross-tab of the current group's or master row's rows, unless made for them.
    void refreshAdded(const CompiledObject& c)
    {
        if (c.rows == CompiledObject::Rows::All)
            return;
        if (c.rows == CompiledObject::Rows::Group) {
            const Section& sec = m_sections[c.scope];
            if (m_section != &sec || c.level >= m_groupFirst.size())
                return;
            const int first = m_groupFirst[c.level];
            const int end = groupEnd(sec, c.level);
            const QPair<qint64, qint64> key(first, end);
            if (c.madeFor == key && (c.chart || c.crossTab))
                return;
            c.madeFor = key;
            makeAdded(c, *sec.dataSet, RowSelection{nullptr, first, end - first});
            return;
        }
        Detail& d = m_details[c.scope];
        const QPair<qint64, qint64> key(d.serial, 0);
        if (c.madeFor == key && (c.chart || c.crossTab))
            return;
        c.madeFor = key;
        makeAdded(c, *d.dataSet, d.current);
    }

    // The first row after the current group of `level` (found from its first row when the
    // group's header asks, before its rows are printed).
    int groupEnd(const Section& sec, int level)
    {
        if (m_groupEnd[level] >= 0)
            return m_groupEnd[level];
        const int rows = sec.dataSet->rowCount();
        const int saved = m_ctx.row(sec.dataSet);
        int r = m_groupFirst[level] + 1;
        while (r < rows && changeAt(sec, r) > level)
            ++r;
        m_ctx.setRow(sec.dataSet, saved);
        m_changeRow = -1;
        m_groupEnd[level] = r;
        return r;
    }

    static QString htmlUnescaped(QString text)
    {
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        text.replace(QLatin1String("&#39;"), QLatin1String("'"));
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return text;
    }

    // The value of a check box ("1" when ticked), a barcode or a rich text; the height of a
    // growing rich text or a cross-tab. Returns whether the object grew.
    bool evaluateAdded(const CompiledObject& c, const Band& band, QString& text, double& height, double& bandHeight,
                       QStringList* deferredParts)
    {
        const ReportObject& o = *c.object;
        switch (o.kind) {
        case ObjectKind::CheckBox:
            text = checkBoxChecked(evaluate(c.condition, band, &o)) ? QStringLiteral("1") : QString();
            break;
        case ObjectKind::Barcode: text = objectText(c, band, deferredParts); break;
        case ObjectKind::RichText: {
            text = objectText(c, band, deferredParts);
            if (o.growToFit && !text.isEmpty()) {
                const double needed = richTextHeight(text, toPoints(o.width));
                if (needed > height) {
                    height = needed;
                    bandHeight = qMax(bandHeight, toPoints(o.top) + height);
                    return true;
                }
            }
            break;
        }
        case ObjectKind::Chart: refreshAdded(c); break;
        case ObjectKind::CrossTab:
            refreshAdded(c);
            if (c.crossTabLines && c.crossTabLines->height() > height) {
                height = c.crossTabLines->height();
                bandHeight = qMax(bandHeight, toPoints(o.top) + height);
                return true;
            }
            break;
        default: break;
        }
        return false;
    }

    void placeAdded(PreparedPage& page, int pageIndex, const CompiledObject& c, const QStringList& deferredParts,
                    const QString& text, const QRectF& r)
    {
        const ReportObject& o = *c.object;
        switch (o.kind) {
        case ObjectKind::CheckBox: placeCheckBox(page, r, o, !text.isEmpty()); break;
        case ObjectKind::Barcode:
            placeFrame(page, r, o);
            if (c.deferred) // drawn once the page count is known
                m_deferred.append({pageIndex, -1, &c, r, deferredParts, m_ctx.rows(), m_ctx.line});
            else
                placeBarcode(m_out, page, r, o, text);
            break;
        case ObjectKind::RichText:
            placeFrame(page, r, o);
            if (c.deferred)
                m_deferred.append({pageIndex, int(page.richTexts.size()), &c, r, deferredParts, m_ctx.rows(), m_ctx.line});
            page.richTexts.append({r, text});
            break;
        case ObjectKind::Chart:
            placeFrame(page, r, o);
            if (c.chart) {
                ChartItem item = *c.chart;
                item.rect = r;
                page.charts.append(std::move(item));
            }
            break;
        case ObjectKind::CrossTab:
            if (c.crossTab)
                for (int k = 0; k < c.crossTabLines->lines.size(); ++k)
                    placeCrossTabLine(m_out, page, QPointF(r.left(), r.top() + k * c.crossTabLines->rowHeight), o,
                                      *c.crossTab, *c.crossTabLines, k);
            break;
        default: break;
        }
    }

    // ------------------------------------------------------------ data

    void runSection(const Section& s)
    {
        const int rows = s.dataSet->rowCount();
        if (rows == 0)
            return;
        const int levels = s.headers.size();
        m_current = QVector<Value>(levels);
        m_changeRow = -1;
        m_section = &s;
        m_groupFirst = QVector<int>(levels, 0);
        m_groupEnd = QVector<int>(levels, -1);
        if (levels == 0) {
            for (int row = 0; row < rows; ++row)
                runRow(s, row);
            return;
        }
        for (int row = 0; row < rows;)
            row = runGroup(s, 0, row);
    }

    // The outermost group level whose condition changes at `row` (the number of levels when
    // none): the row's values against those of the groups being printed.
    int changeAt(const Section& s, int row)
    {
        if (row == m_changeRow)
            return m_change;
        m_ctx.setRow(s.dataSet, row);
        const int levels = s.headers.size();
        int changed = levels;
        for (int k = 0; k < levels && changed == levels; ++k)
            if (!sameValue(evaluate(s.conditions[k], m_t.bands[s.headers[k]], nullptr), m_current[k]))
                changed = k;
        m_changeRow = row;
        m_change = changed;
        return changed;
    }

    // The group of `level` that starts at `row`: its header, inner groups or rows and footer.
    // Returns the first row after it.
    int runGroup(const Section& s, int level, int row)
    {
        if (!m_t.bands[s.headers[level]].keepTogether)
            return runGroupOnce(s, level, row);
        return together([&] { return runGroupOnce(s, level, row); });
    }

    int runGroupOnce(const Section& s, int level, int row)
    {
        const int rows = s.dataSet->rowCount();
        m_ctx.setRow(s.dataSet, row);
        m_ctx.line = row + 1;
        m_groupFirst[level] = row;
        m_groupEnd[level] = -1;
        startGroup(s, level);
        int r = row;
        do {
            if (level + 1 < s.headers.size()) {
                r = runGroup(s, level + 1, r);
            } else {
                runRow(s, r);
                ++r;
            }
        } while (r < rows && changeAt(s, r) > level);
        m_ctx.setRow(s.dataSet, r - 1); // footers show the group's last row
        m_ctx.line = r;
        m_groupEnd[level] = r;
        endGroup(s, level);
        return r;
    }

    // A row of a data band with the rows of its details.
    void runRow(const Section& s, int row)
    {
        m_ctx.setRow(s.dataSet, row);
        m_ctx.line = row + 1;
        printRow(m_bands[s.master]);
    }

    void printRow(const CompiledBand& cb)
    {
        const QVector<int>& details = m_detailsOf[cb.index];
        if (cb.band->keepTogether && !details.isEmpty()) {
            together([&] {
                printRowOnce(cb);
                return 0;
            });
            return;
        }
        printRowOnce(cb);
    }

    void printRowOnce(const CompiledBand& cb)
    {
        showBand(cb);
        m_ctx.accumulate(cb.index);
        for (int d : m_detailsOf[cb.index])
            runDetail(m_details[d]);
    }

    // The rows of a detail band that belong to the current master row: its header, the rows
    // (each with its own details) and its footer; nothing when there are none.
    void runDetail(Detail& d)
    {
        const QVector<int>* list = nullptr;
        int count = detailRows(d, &list);
        if (count == 0)
            return;
        const int line = m_ctx.line;
        const int reprint = m_reprint.size();
        d.current = RowSelection{list, 0, count};
        ++d.serial;
        m_ctx.resetAggregates(d.band);
        if (d.header >= 0) {
            showBand(m_bands[d.header]);
            if (m_t.bands[d.header].reprintOnNewPage)
                m_reprint.append(d.header);
        }
        const CompiledBand& cb = m_bands[d.band];
        for (int i = 0; i < count; ++i) {
            m_ctx.setRow(d.dataSet, list ? list->at(i) : i);
            m_ctx.line = i + 1;
            printRow(cb);
        }
        if (d.footer >= 0)
            showBand(m_bands[d.footer]);
        m_reprint.resize(reprint);
        m_ctx.line = line;
    }

    // How many detail rows the current master row has: the rows listed in *list, or (list
    // left null) the first `count` rows of the dataset.
    int detailRows(Detail& d, const QVector<int>** list)
    {
        const int masterRow = m_ctx.row(d.masterSet);
        if (d.query) {
            QVariantList values;
            for (int column : d.parameterColumns)
                values << d.masterSet->value(masterRow, column).toVariant();
            d.query->setParameters(d.parameters, values);
            try {
                d.query->open();
            } catch (const Exception& e) {
                fail(m_programConnection ? m_programConnection->scrub(e.message()) : e.message());
            }
            m_ctx.setRow(d.dataSet, 0);
            d.indexed = false;
            d.rowsByKey.clear();
        }
        if (d.masterColumns.isEmpty())
            return d.dataSet->rowCount();
        if (!d.indexed) {
            d.indexed = true;
            const int rows = d.dataSet->rowCount();
            for (int r = 0; r < rows; ++r) {
                bool null = false;
                const QString key = linkKey(d.dataSet, r, d.detailColumns, &null);
                if (!null)
                    d.rowsByKey[key].append(r);
            }
        }
        bool null = false;
        const QString key = linkKey(d.masterSet, masterRow, d.masterColumns, &null);
        if (null)
            return 0;
        auto it = d.rowsByKey.constFind(key);
        if (it == d.rowsByKey.constEnd())
            return 0;
        *list = &*it;
        return it->size();
    }

    // The values of a row's link fields as one text (a null value matches nothing).
    static QString linkKey(ReportDataSet* ds, int row, const QVector<int>& columns, bool* null)
    {
        QString key;
        for (int column : columns) {
            const Value v = ds->value(row, column);
            if (v.isNull()) {
                *null = true;
                return QString();
            }
            key += v.toDisplayText();
            key += QChar(0x1f);
        }
        return key;
    }

    static bool sameValue(const Value& a, const Value& b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() && b.isNull();
        try {
            return script::ops::equals(a, b);
        } catch (const script::ScriptError&) {
            return a.toDisplayText() == b.toDisplayText();
        }
    }

    void startGroup(const Section& s, int level)
    {
        const int h = s.headers[level];
        const Band& header = m_t.bands[h];
        m_current[level] = evaluate(s.conditions[level], header, nullptr);
        if (header.startNewPage && !m_measuring && m_y > m_contentTop + fitTolerance)
            newPage();
        m_ctx.resetAggregates(h);
        showBand(m_bands[h]);
        if (header.reprintOnNewPage)
            m_reprint.append(h);
    }

    void endGroup(const Section& s, int level)
    {
        if (s.footers[level] >= 0)
            showBand(m_bands[s.footers[level]]);
        const int h = s.headers[level];
        if (m_t.bands[h].reprintOnNewPage && !m_reprint.isEmpty() && m_reprint.last() == h)
            m_reprint.removeLast();
    }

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

    Checkpoint checkpoint() const
    {
        const PreparedPage& page = m_out.pages.last();
        return Checkpoint{int(m_out.pages.size()) - 1, ItemCounts(page), int(page.order.size()), m_y,
                          int(m_deferred.size()), int(m_reprint.size()), m_ctx.rows(), m_ctx.line,
                          m_ctx.saveAggregates(), m_current, int(m_out.outline.size())};
    }

    void rollback(const Checkpoint& c)
    {
        PreparedPage& page = m_out.pages.last();
        page.rects.resize(c.items.counts[0]);
        page.images.resize(c.items.counts[1]);
        page.lines.resize(c.items.counts[2]);
        page.texts.resize(c.items.counts[3]);
        page.gradients.resize(c.items.counts[4]);
        page.charts.resize(c.items.counts[5]);
        page.richTexts.resize(c.items.counts[6]);
        page.order.resize(c.runs);
        if (!page.order.isEmpty()) { // the last run may have grown since
            int placed[itemListCount] = {};
            for (const PaintRun& r : page.order)
                placed[int(r.list)] += r.count;
            for (int list = 0; list < itemListCount; ++list)
                for (int k = page.order.size() - 1; k >= 0 && placed[list] > c.items.counts[list]; --k)
                    if (int(page.order[k].list) == list) {
                        const int cut = qMin(page.order[k].count, placed[list] - c.items.counts[list]);
                        page.order[k].count -= cut;
                        placed[list] -= cut;
                    }
        }
        m_y = c.y;
        m_deferred.resize(c.deferred);
        m_out.outline.resize(c.outline);
        m_reprint.resize(c.reprint);
        m_ctx.setRows(c.rows);
        m_ctx.line = c.line;
        m_ctx.restoreAggregates(c.aggregates);
        m_current = c.current;
        m_changeRow = -1;
    }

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

    // Where the content of a page after this one starts: below the page header and the
    // headers printed again.
    double emptyPageTop() const
    {
        double y = m_top + (m_pageHeader ? toPoints(m_pageHeader->band->height) : 0);
        for (int b : m_reprint)
            y += toPoints(m_t.bands[b].height);
        return y;
    }

    // A page break: a part kept together that began lower on this page goes back, to start
    // on the next one.
    void newPage()
    {
        const int page = m_out.pages.size() - 1;
        for (int i = 0; i < m_parts.size(); ++i)
            if (m_parts[i].page == page && m_parts[i].y > m_contentTop + fitTolerance)
                throw RestartPart{i};
        finishPage();
        startPage();
    }

    Value evaluate(const script::Expression& e, const Band& band, const ReportObject* object)
    {
        try {
            return e.evaluate(m_ctx);
        } catch (const script::ScriptError& err) {
            fail(QStringLiteral("%1 (%2)").arg(err.message(), where(band, object)));
        } catch (const Exception& err) {
            fail(QStringLiteral("%1 na expressão [%2] (%3)").arg(err.message(), e.text(), where(band, object)));
        }
    }

    // ------------------------------------------------------------ pages

    void startPage()
    {
        PreparedPage page;
        page.size = m_pageSize;
        page.texts = std::move(m_spareTexts);
        page.texts.clear();
        page.texts.reserve(m_textsPerPage);
        m_out.pages.append(std::move(page));
        m_pageOpen = true;
        m_ctx.page = m_out.pages.size();
        if (m_pageStart)
            m_pageStart(m_ctx.page);
        m_ctx.resetAggregates(ReportContext::pageReset);
        m_y = m_top;
        if (m_out.pages.size() == 1 && m_title) {
            // A title taller than the first page goes on over the next ones, below their page headers.
            const double header = m_pageHeader ? toPoints(m_pageHeader->band->height) : 0;
            if (measure(*m_title) > m_footerTop - m_y - header + fitTolerance) {
                if (m_pageHeader)
                    showBand(*m_pageHeader, false);
                m_contentTop = m_y;
                showBand(*m_title);
                return;
            }
            showBand(*m_title, false);
        }
        if (m_pageHeader)
            showBand(*m_pageHeader, false);
        for (int b : m_reprint)
            showBand(m_bands[b], false);
        m_contentTop = m_y;
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        if (m_pageFooter) {
            m_y = m_footerTop;
            showBand(*m_pageFooter, false);
        }
        m_pageOpen = false;
        const int p = m_out.pages.size() - 1;
        m_textsPerPage = qMax(m_textsPerPage, int(m_out.pages[p].texts.size()));
        if (!m_handler)
            return;
        const bool waits = m_deferredNext < m_deferred.size() && m_deferred.last().page == p;
        if (!waits && m_emitted == p)
            handOver(p);
        else
            pack(p);
    }

    void handOver(int p)
    {
        m_handler(m_out, p);
        PreparedPage& page = m_out.pages[p];
        m_spareTexts = std::move(page.texts);
        const QSizeF size = page.size;
        page = PreparedPage();
        page.size = size;
        m_emitted = p + 1;
    }

    void pack(int p)
    {
        PreparedPage& page = m_out.pages[p];
        QByteArray& out = m_packed.size() > p ? m_packed[p] : (m_packed.resize(p + 1), m_packed[p]);
        qsizetype bytes = 0;
        for (const TextItem& t : page.texts)
            bytes += 24 + 2 * t.text.size();
        out.reserve(bytes);
        for (const TextItem& t : page.texts) {
            const TextStyle style{t.font, t.color.rgba(), t.alignment, t.wordWrap};
            auto it = m_styleIndex.constFind(style);
            if (it == m_styleIndex.constEnd()) {
                it = m_styleIndex.insert(style, m_styles.size());
                m_styles.append(style);
            }
            const float rect[4] = {float(t.rect.x()), float(t.rect.y()), float(t.rect.width()), float(t.rect.height())};
            bool latin1 = true;
            for (QChar ch : t.text)
                latin1 = latin1 && ch.unicode() < 0x100;
            const quint32 head[2] = {quint32(*it), quint32(t.text.size()) | (latin1 ? 0x80000000u : 0)};
            out.append(reinterpret_cast<const char*>(rect), sizeof rect);
            out.append(reinterpret_cast<const char*>(head), sizeof head);
            if (latin1)
                out.append(t.text.toLatin1());
            else
                out.append(reinterpret_cast<const char*>(t.text.utf16()), 2 * t.text.size());
        }
        out.squeeze();
        m_spareTexts = std::move(page.texts);
        page.texts = QVector<TextItem>();
        page.rects.squeeze();
        page.lines.squeeze();
        page.images.squeeze();
    }

    void unpack(int p)
    {
        if (p >= m_packed.size() || m_packed[p].isEmpty())
            return;
        const QByteArray data = std::exchange(m_packed[p], QByteArray());
        PreparedPage& page = m_out.pages[p];
        page.texts = std::move(m_spareTexts);
        page.texts.clear();
        const char* at = data.constData();
        const char* end = at + data.size();
        while (at < end) {
            float rect[4];
            quint32 head[2];
            std::memcpy(rect, at, sizeof rect);
            std::memcpy(head, at + sizeof rect, sizeof head);
            at += sizeof rect + sizeof head;
            const int length = int(head[1] & 0x7fffffffu);
            const TextStyle& style = m_styles[int(head[0])];
            TextItem t;
            t.rect = QRectF(rect[0], rect[1], rect[2], rect[3]);
            if (head[1] & 0x80000000u) {
                t.text = QString::fromLatin1(at, length);
                at += length;
            } else {
                t.text = QString(reinterpret_cast<const QChar*>(at), length);
                at += 2 * length;
            }
            t.font = style.font;
            t.color = QColor::fromRgba(style.color);
            t.alignment = style.alignment;
            t.wordWrap = style.wordWrap;
            page.texts.append(std::move(t));
        }
    }

    QString objectText(const CompiledObject& c, const Band& band, QStringList* parts)
    {
        const ReportObject& o = *c.object;
        if (c.constant)
            return c.pieces.isEmpty() ? QString() : c.pieces.first().literal;
        if (c.pieces.size() == 1 && !c.deferred && o.kind != ObjectKind::RichText)
            return displayText(evaluate(c.pieces.first().expression, band, &o), o.format);
        QString text;
        for (const Piece& p : c.pieces) {
            QString s;
            if (!p.isExpression)
                s = p.literal;
            else if (!p.deferred)
                s = displayText(evaluate(p.expression, band, &o), o.format);
            if (p.isExpression && o.kind == ObjectKind::RichText)
                s = s.toHtmlEscaped();
            if (parts)
                parts->append(s);
            text += s;
        }
        return text;
    }

    // Evaluates the texts of a band and the heights of its objects; returns the band's height.
    double evaluateBand(const CompiledBand& cb, BandBuffers& buffers)
    {
        QVector<QString>& texts = buffers.texts;
        QVector<double>& heights = buffers.heights;
        QVector<QStringList>& deferredParts = buffers.deferredParts;
        const Band& band = *cb.band;
        const int n = cb.objects.size();
        texts.resize(n);
        heights.resize(n);
        buffers.tops.resize(n);
        deferredParts.clear();
        double height = toPoints(band.height);
        bool grown = false;
        for (int i = 0; i < n; ++i) {
            const CompiledObject& c = cb.objects[i];
            const ReportObject& o = *c.object;
            heights[i] = toPoints(o.height);
            buffers.tops[i] = toPoints(o.top);
            if (o.kind != ObjectKind::Text) {
                if (o.kind > ObjectKind::Picture) {
                    QStringList* parts = nullptr;
                    if (c.deferred) {
                        if (deferredParts.isEmpty())
                            deferredParts.resize(n);
                        parts = &deferredParts[i];
                    }
                    grown = evaluateAdded(c, band, texts[i], heights[i], height, parts) || grown;
                }
                continue;
            }
            if (c.deferred) {
                if (deferredParts.isEmpty())
                    deferredParts.resize(n);
                texts[i] = objectText(c, band, &deferredParts[i]);
            } else {
                texts[i] = objectText(c, band, nullptr);
            }
            if (o.growToFit) {
                const double width = toPoints(o.width);
                const auto& layout =
                    m_cache.layout(texts[i], m_out.fonts[c.font], o.wordWrap ? width : -1.0, o.hAlign == HAlign::Justify);
                if (layout.height > heights[i]) {
                    heights[i] = layout.height;
                    height = qMax(height, toPoints(o.top) + layout.height);
                    grown = true;
                }
            }
        }
        if (grown && !cb.byTop.isEmpty())
            height = qMax(height, arrange(cb, buffers));
        return height;
    }

    // Objects below a text that grew move down with its bottom (and with whatever moved what
    // is above them); objects beside it whose bottom lines up with its bottom stretch with it.
    // Returns the band's height down to the lowest object.
    double arrange(const CompiledBand& cb, BandBuffers& b)
    {
        const int n = cb.objects.size();
        constexpr double tol = 0.05; // points: edges this close line up
        m_growth.resize(n);
        m_shift.resize(n);
        auto top = [&](int i) {
            const ReportObject& o = *cb.objects[i].object;
            return toPoints(qMin(o.top, o.top + o.height));
        };
        auto bottom = [&](int i) {
            const ReportObject& o = *cb.objects[i].object;
            return toPoints(qMax(o.top, o.top + o.height));
        };
        auto across = [&](int i, int j) { // horizontal extents overlap
            const ReportObject &a = *cb.objects[i].object, &c = *cb.objects[j].object;
            return a.left < c.left + c.width && c.left < a.left + a.width;
        };
        for (int i = 0; i < n; ++i) {
            m_growth[i] = b.heights[i] - toPoints(cb.objects[i].object->height);
            m_shift[i] = 0;
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < n; ++k) {
                const int i = cb.byTop[k];
                double shift = 0;
                for (int m = 0; m < k; ++m) {
                    const int j = cb.byTop[m];
                    if (bottom(j) <= top(i) + tol && across(i, j))
                        shift = qMax(shift, m_shift[j] + m_growth[j]);
                }
                m_shift[i] = shift;
            }
            for (int i = 0; i < n; ++i) {
                const ReportObject& o = *cb.objects[i].object;
                if (growsWithContent(o) || o.kind == ObjectKind::Picture ||
                    (o.kind == ObjectKind::Line && o.height < 0))
                    continue;
                for (int j = 0; j < n; ++j)
                    if (j != i && m_growth[j] > 0 && qAbs(bottom(j) - bottom(i)) <= tol && top(j) < bottom(i) &&
                        top(i) < bottom(j))
                        m_growth[i] = qMax(m_growth[i], m_shift[j] + m_growth[j] - m_shift[i]);
            }
        }
        double height = 0;
        for (int i = 0; i < n; ++i) {
            b.tops[i] += m_shift[i];
            b.heights[i] = toPoints(cb.objects[i].object->height) + m_growth[i];
            height = qMax(height, bottom(i) + m_shift[i] + m_growth[i]);
        }
        return height;
    }

    // The height a band would take here.
    double measure(const CompiledBand& cb)
    {
        if (m_depth >= m_buffers.size())
            m_buffers.resize(m_depth + 1);
        return evaluateBand(cb, m_buffers[m_depth]);
    }

    void showBand(const CompiledBand& cb, bool mayBreak = true)
    {
        if (m_depth >= m_buffers.size())
            m_buffers.resize(m_depth + 1);
        BandBuffers& buffers = m_buffers[m_depth];
        struct Depth {
            int& d;
            explicit Depth(int& d) : d(d) { ++d; }
            ~Depth() { --d; }
        } depth(m_depth);
        double height = evaluateBand(cb, buffers);
        if (mayBreak && m_y + height > m_footerTop + fitTolerance) {
            // A band that fits on a page of its own starts one; a taller one is split from here.
            const double pageRoom = m_footerTop - m_top - (m_pageHeader ? toPoints(m_pageHeader->band->height) : 0);
            if (height <= pageRoom + fitTolerance && m_y > m_contentTop + fitTolerance) {
                newPage();
                // Again on the new page: texts may show the page number.
                height = evaluateBand(cb, buffers);
            }
            if (m_y + height > m_footerTop + fitTolerance) {
                noteOutline(cb);
                placeSplit(cb, buffers, height);
                return;
            }
        }
        noteOutline(cb);
        place(cb, buffers);
        m_y += height;
    }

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

    TextLines textLines(const CompiledObject& c, const QString& text, double top, double height)
    {
        TextLines out;
        const ReportObject& o = *c.object;
        out.split = (o.kind == ObjectKind::Rectangle && !o.gradient.isSet()) ||
                    ((o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) && !c.deferred) ||
                    (o.kind == ObjectKind::CrossTab && c.crossTab);
        if (o.kind == ObjectKind::CrossTab && out.split) {
            out.table = c.crossTabLines.get();
            const double h = out.table->rowHeight;
            for (int k = 0; k < out.table->lines.size(); ++k) {
                out.tops << top + k * h;
                out.bottoms << top + (k + 1) * h;
            }
            return out;
        }
        if (!out.split || text.isEmpty())
            return out;
        if (o.kind == ObjectKind::RichText) {
            const RichTextLines rich = richTextLines(text, toPoints(o.width));
            for (int k = 0; k < rich.tops.size(); ++k) {
                if (k > 0 && rich.tops[k] > height + 0.5)
                    break; // below the object: never drawn
                out.tops << top + rich.tops[k];
                out.bottoms << top + rich.bottoms[k];
                out.starts << rich.starts[k];
            }
            out.text = text;
            out.end = rich.end;
            return out;
        }
        out.text = text;
        out.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const auto& layout = m_cache.layout(out.text, m_out.fonts[c.font], o.wordWrap ? toPoints(o.width) : -1.0,
                                            o.hAlign == HAlign::Justify);
        for (int k = 0; k < layout.lines.size(); ++k) {
            const auto& line = layout.lines[k];
            if (k > 0 && line.top > height + 0.5)
                break; // below the object: never drawn
            const double bottom = k + 1 < layout.lines.size() ? layout.lines[k + 1].top : layout.height;
            out.tops << top + line.top;
            out.bottoms << top + bottom;
            out.starts << line.start;
            out.lengths << line.length;
        }
        return out;
    }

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

    // What moved down at a page break moves the objects below it that have not started yet
    // (overlapping it across) as far.
    void pushBelow(const CompiledBand& cb, const BandBuffers& b, QVector<SplitState>& state, double cut)
    {
        const int n = cb.objects.size();
        constexpr double tol = 0.05;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < n; ++i) {
                if (b.tops[i] + state[i].delta < cut - fitTolerance)
                    continue; // already begun on this page
                const ReportObject& a = *cb.objects[i].object;
                for (int j = 0; j < n; ++j) {
                    const ReportObject& o = *cb.objects[j].object;
                    if (j != i && state[j].delta > state[i].delta && b.tops[j] + b.heights[j] <= b.tops[i] + tol &&
                        a.left < o.left + o.width && o.left < a.left + a.width) {
                        state[i].delta = state[j].delta;
                        state[i].movedFrom = 0; // the whole of it
                    }
                }
            }
    }

    // Places what of the band lies in [from, to) (effective positions), at m_y.
    void placePart(const CompiledBand& cb, const BandBuffers& b, const QVector<TextLines>& lines,
                   QVector<SplitState>& state, double from, double to, bool first, bool last)
    {
        PreparedPage& page = m_out.pages.last();
        const int pageIndex = m_out.pages.size() - 1;
        const double shift = m_y - from; // effective position to page position
        auto startsHere = [&](double top) {
            return (first || top >= from - fitTolerance) && (last || top < to - fitTolerance);
        };
        auto one = [&](int i) {
            const CompiledObject& c = cb.objects[i];
            const ReportObject& o = *c.object;
            SplitState& st = state[i];
            const double top = b.tops[i], bottom = top + b.heights[i] + st.delta;
            if (!lines[i].split) {
                if (!startsHere(top + st.delta))
                    return;
                const double savedY = m_y;
                m_y = shift + st.delta; // placeOne puts band-relative positions below m_y
                placeOne(page, pageIndex, c, b.deferredParts.value(i), b.texts[i], b.tops[i], b.heights[i]);
                m_y = savedY;
                return;
            }
            const double x = m_left + toPoints(o.left), w = toPoints(o.width);
            const double objectTop = top + (st.next == 0 ? st.deltaOf(0) : 0);
            const double partTop = qMax(objectTop, from), partBottom = last ? bottom : qMin(bottom, to);
            if (partBottom > partTop + fitTolerance && o.kind != ObjectKind::CrossTab)
                placeFrame(page, QRectF(x, partTop + shift, w, partBottom - partTop), o);
            if (o.kind != ObjectKind::Text && o.kind != ObjectKind::RichText && o.kind != ObjectKind::CrossTab)
                return;
            const TextLines& t = lines[i];
            const int firstLine = st.next;
            int lastLine = firstLine - 1;
            while (lastLine + 1 < t.tops.size() &&
                   (last || t.tops[lastLine + 1] + st.deltaOf(lastLine + 1) < to - fitTolerance))
                ++lastLine;
            if (lastLine < firstLine)
                return;
            st.next = lastLine + 1;
            if (t.table) {
                const double h = t.table->rowHeight;
                if (st.headersAt.removeOne(firstLine)) { // the column headers of its block again, just above
                    const int blockStart = firstLine - t.table->lines[firstLine].row;
                    const double headerTop = t.tops[firstLine] + st.deltaOf(firstLine) - t.table->headerRows * h;
                    for (int k = 0; k < t.table->headerRows; ++k)
                        placeCrossTabLine(m_out, page, QPointF(x, headerTop + k * h + shift), o, *c.crossTab, *t.table,
                                          blockStart + k);
                }
                for (int k = firstLine; k <= lastLine; ++k)
                    placeCrossTabLine(m_out, page, QPointF(x, t.tops[k] + st.deltaOf(k) + shift), o, *c.crossTab,
                                      *t.table, k);
                return;
            }
            const bool whole = firstLine == 0 && lastLine == t.tops.size() - 1;
            const double textTop = firstLine == 0 ? objectTop : t.tops[firstLine] + st.deltaOf(firstLine);
            const double textBottom = qMax(partBottom, t.bottoms[lastLine] + st.deltaOf(lastLine));
            if (o.kind == ObjectKind::RichText) {
                const QRectF rect(x, textTop + shift, w, textBottom - textTop);
                page.richTexts.append({rect, whole ? b.texts[i]
                                                   : richTextPart(t.text, t.starts[firstLine],
                                                                  lastLine + 1 < t.starts.size() ? t.starts[lastLine + 1]
                                                                                                 : t.end)});
                return;
            }
            TextItem item;
            item.rect = QRectF(x, textTop + shift, w, textBottom - textTop);
            if (whole) {
                item.text = b.texts[i];
                item.alignment = c.alignment;
            } else {
                const int start = t.starts[firstLine];
                item.text = t.text.mid(start, t.starts[lastLine] + t.lengths[lastLine] - start);
                while (!item.text.isEmpty() && item.text.back().isSpace())
                    item.text.chop(1);
                item.alignment = (c.alignment & ~int(Qt::AlignVertical_Mask)) | Qt::AlignTop;
            }
            item.font = c.font;
            item.color = o.font.color;
            item.wordWrap = o.wordWrap;
            page.texts.append(item);
        };
        if (cb.ordered && page.order.isEmpty())
            startOrder(page);
        const bool record = !page.order.isEmpty();
        for (int i = 0; i < cb.objects.size(); ++i) {
            const ItemCounts before = record ? ItemCounts(page) : ItemCounts();
            one(i);
            if (record)
                noteOrder(page, before, cb.objects[i].object->kind);
        }
    }

    // A band taller than the room left: each page takes what fits of it; a text line, picture
    // or line that would be cut goes whole to the next page (with what follows it in its object).
    void placeSplit(const CompiledBand& cb, const BandBuffers& b, double height)
    {
        const int n = cb.objects.size();
        QVector<TextLines> lines(n);
        for (int i = 0; i < n; ++i)
            lines[i] = textLines(cb.objects[i], b.texts[i], b.tops[i], b.heights[i]);
        QVector<SplitState> state(n);
        auto used = [&] { // the bottom of the lowest object; empty room below it is not carried over
            double u = 0;
            for (int i = 0; i < n; ++i)
                u = qMax(u, b.tops[i] + b.heights[i] + state[i].delta);
            return u;
        };
        double from = 0;
        bool first = true;
        for (;;) {
            const double room = m_footerTop - m_y;
            // A page that starts with no room at all would follow with another such page, without end.
            if (room <= fitTolerance && m_y <= m_contentTop + fitTolerance)
                fail(QStringLiteral("A banda \"%1\" não cabe em nenhuma página: as margens e as bandas de cabeçalho e "
                                    "rodapé da página ocupam toda a altura da página.")
                         .arg(cb.band->name));
            const double u = used();
            if (u - from <= room + fitTolerance) {
                const double before = m_y;
                placePart(cb, b, lines, state, from, from + room, first, true);
                m_y += qMax(height, u) - from;
                if (m_y > m_footerTop)
                    m_y = qMax(m_footerTop, before + u - from);
                return;
            }
            const double cut = from + qMax(room, 0.0);
            for (int i = 0; i < n; ++i) {
                SplitState& st = state[i];
                st.before = st.delta;
                st.movedFrom = std::numeric_limits<int>::max();
                if (lines[i].split) {
                    const TextLines& t = lines[i];
                    for (int k = st.next; k < t.tops.size(); ++k) {
                        const double lineTop = t.tops[k] + st.delta, lineBottom = t.bottoms[k] + st.delta;
                        if (lineBottom <= cut + fitTolerance)
                            continue;
                        if (t.table && k > 0 && !t.table->isHeader(k) && lineTop > from + fitTolerance &&
                            lineTop < cut + fitTolerance) {
                            // A cross-tab goes on below its column headers, when they leave room for a line.
                            const double header = t.table->headerRows * t.table->rowHeight;
                            const bool again = header + t.table->rowHeight <= m_footerTop - emptyPageTop() + fitTolerance;
                            if (again)
                                st.headersAt << k;
                            st.delta += qMax(0.0, cut - lineTop) + (again ? header : 0);
                            st.movedFrom = k;
                        } else if (lineTop < cut - fitTolerance && lineTop > from + fitTolerance) {
                            st.delta += cut - lineTop; // this line and the rest start on the next page
                            st.movedFrom = k;
                        }
                        break; // (a line taller than a whole page stays here, cut by the page end)
                    }
                } else {
                    const double top = b.tops[i] + st.delta, bottom = top + b.heights[i];
                    if (top < cut - fitTolerance && bottom > cut + fitTolerance && top > from + fitTolerance)
                        st.delta += cut - top;
                }
            }
            pushBelow(cb, b, state, cut);
            placePart(cb, b, lines, state, from, cut, first, false);
            from = cut;
            first = false;
            newPage();
        }
    }

    void place(const CompiledBand& cb, const BandBuffers& b)
    {
        PreparedPage& page = m_out.pages.last();
        const int pageIndex = m_out.pages.size() - 1;
        if (cb.ordered && page.order.isEmpty())
            startOrder(page);
        const bool record = !page.order.isEmpty();
        for (int i = 0; i < cb.objects.size(); ++i) {
            const ItemCounts before = record ? ItemCounts(page) : ItemCounts();
            placeOne(page, pageIndex, cb.objects[i], b.deferredParts.value(i), b.texts[i], b.tops[i], b.heights[i]);
            if (record)
                noteOrder(page, before, cb.objects[i].object->kind);
        }
    }

    // ------------------------------------------------------------ paint order


    // From here on the page's items are painted in the order they are placed: what is on it
    // already keeps the order by kind.
    static void startOrder(PreparedPage& page)
    {
        const ItemCounts now(page);
        for (ItemList list : paintOrderByKind)
            if (now.counts[int(list)] > 0)
                page.order.append({list, now.counts[int(list)]});
        if (page.order.isEmpty())
            page.order.append({ItemList::Rects, 0});
    }

    // The items one object added, in the order its kind places them.
    static void noteOrder(PreparedPage& page, const ItemCounts& before, ObjectKind kind)
    {
        static constexpr ItemList textOrder[] = {ItemList::Gradients, ItemList::Rects, ItemList::Charts,
                                                 ItemList::RichTexts, ItemList::Lines, ItemList::Texts,
                                                 ItemList::Images};
        static constexpr ItemList pictureOrder[] = {ItemList::Images,    ItemList::Rects,  ItemList::Lines,
                                                    ItemList::Texts,     ItemList::Gradients, ItemList::Charts,
                                                    ItemList::RichTexts};
        const ItemList* lists = kind == ObjectKind::Picture ? pictureOrder : textOrder;
        const ItemCounts after(page);
        for (int k = 0; k < itemListCount; ++k) {
            const int list = int(lists[k]);
            const int added = after.counts[list] - before.counts[list];
            if (added <= 0)
                continue;
            if (!page.order.isEmpty() && page.order.last().list == lists[k])
                page.order.last().count += added;
            else
                page.order.append({lists[k], added});
        }
    }

    // Whether painting by kind (rectangles, pictures, lines, texts) would put some part of a
    // later object under an earlier one that it overlaps: then the band's pages keep the
    // template's order. Ranks follow the kinds' order; a picture's frame comes after it.
    static bool needsOrder(const Band& b)
    {
        auto ranks = [](const ReportObject& o, int& low, int& high) {
            const bool box = o.fill.isValid() || (o.frame.left && o.frame.top && o.frame.right && o.frame.bottom);
            const bool sides = o.frame.any() && !box;
            switch (o.kind) {
            case ObjectKind::Text: low = box ? 0 : sides ? 2 : 3; high = 3; break;
            case ObjectKind::Rectangle: low = box || o.gradient.isSet() ? 0 : 2; high = sides ? 2 : 0; break;
            case ObjectKind::Line: low = high = 2; break;
            case ObjectKind::Picture: low = 1; high = sides ? 2 : 1; break;
            case ObjectKind::CheckBox: low = 0; high = 2; break;
            case ObjectKind::Barcode:
            case ObjectKind::CrossTab: low = 0; high = 3; break;
            case ObjectKind::RichText:
            case ObjectKind::Chart: low = box ? 0 : 1; high = sides ? 2 : 1; break;
            }
        };
        auto overlap = [](const ReportObject& a, const ReportObject& c) {
            const int al = qMin(a.left, a.left + a.width), ar = qMax(a.left, a.left + a.width);
            const int at = qMin(a.top, a.top + a.height), ab = qMax(a.top, a.top + a.height);
            const int cl = qMin(c.left, c.left + c.width), cr = qMax(c.left, c.left + c.width);
            const int ct = qMin(c.top, c.top + c.height), cbm = qMax(c.top, c.top + c.height);
            return al < cr && cl < ar && at < cbm && ct < ab;
        };
        const QVector<ReportObject>& objects = b.objects;
        for (int i = 0; i < objects.size(); ++i) {
            const ReportObject& o = objects[i];
            if (o.kind == ObjectKind::Picture && o.frame.left && o.frame.top && o.frame.right && o.frame.bottom)
                return true; // its frame would go under it
            int lowI = 0, highI = 0;
            ranks(o, lowI, highI);
            for (int j = i + 1; j < objects.size(); ++j) {
                int lowJ = 0, highJ = 0;
                ranks(objects[j], lowJ, highJ);
                if (lowJ < highI && overlap(o, objects[j]))
                    return true;
            }
        }
        return false;
    }

    // One object of a band whose top is at m_y.
    void placeOne(PreparedPage& page, int pageIndex, const CompiledObject& c, const QStringList& deferredParts,
                  const QString& text, double top, double height)
    {
        const ReportObject& o = *c.object;
        const QRectF r(m_left + toPoints(o.left), m_y + top, toPoints(o.width), height);
        switch (o.kind) {
        case ObjectKind::Text:
            placeFrame(page, r, o);
            if (!text.isEmpty() || c.deferred) {
                TextItem t;
                t.rect = r;
                t.text = text;
                t.font = c.font;
                t.color = o.font.color;
                t.alignment = c.alignment;
                t.wordWrap = o.wordWrap;
                if (c.deferred)
                    m_deferred.append({pageIndex, int(page.texts.size()), &c, r, deferredParts, m_ctx.rows(), m_ctx.line});
                page.texts.append(t);
            }
            break;
        case ObjectKind::Rectangle:
            if (o.gradient.isSet()) {
                placeGradient(page, r, o.gradient);
                ReportObject outline = o; // the gradient takes the place of the fill
                outline.fill = QColor();
                placeFrame(page, r, outline);
            } else {
                placeFrame(page, r, o);
            }
            break;
        case ObjectKind::CheckBox:
        case ObjectKind::RichText:
        case ObjectKind::Barcode:
        case ObjectKind::Chart:
        case ObjectKind::CrossTab: placeAdded(page, pageIndex, c, deferredParts, text, r); break;
        case ObjectKind::Line: {
            LineItem l;
            l.from = QPointF(m_left + toPoints(o.left), m_y + top);
            l.to = QPointF(m_left + toPoints(o.left + o.width), m_y + top + height);
            l.width = toPoints(o.frame.width);
            l.color = o.frame.color;
            page.lines.append(l);
            break;
        }
        case ObjectKind::Picture:
            if (c.image >= 0) {
                QRectF target = r;
                if (o.keepAspect) {
                    QSizeF s = m_out.images[c.image].size();
                    s.scale(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                                    s.width(), s.height());
                }
                page.images.append({target, c.image});
            }
            placeFrame(page, r, o);
            break;
        }
    }

    void placeFrame(PreparedPage& page, const QRectF& r, const ReportObject& o)
    {
        const Frame& f = o.frame;
        const bool all = f.left && f.top && f.right && f.bottom;
        if (o.fill.isValid() || all) {
            RectItem item;
            item.rect = r;
            item.fill = o.fill;
            item.frame = all ? f.color : QColor();
            item.frameWidth = toPoints(f.width);
            page.rects.append(item);
        }
        if (all || !f.any())
            return;
        const double w = toPoints(f.width);
        auto line = [&](QPointF a, QPointF b) { page.lines.append({a, b, w, f.color}); };
        if (f.left) line(r.topLeft(), r.bottomLeft());
        if (f.top) line(r.topLeft(), r.topRight());
        if (f.right) line(r.topRight(), r.bottomRight());
        if (f.bottom) line(r.bottomLeft(), r.bottomRight());
    }

    // The texts, rich texts and barcodes of a page that wait for the page count.
    void resolveDeferred(int page)
    {
        for (; m_deferredNext < m_deferred.size() && m_deferred[m_deferredNext].page == page; ++m_deferredNext) {
            const Deferred& d = m_deferred[m_deferredNext];
            m_ctx.page = d.page + 1;
            m_ctx.setRows(d.rows);
            m_ctx.line = d.line;
            const CompiledObject& c = *d.object;
            const Band& band = *c.band;
            const ObjectKind kind = c.object->kind;
            QString text;
            for (int k = 0; k < c.pieces.size(); ++k) {
                const Piece& p = c.pieces[k];
                if (!p.deferred) {
                    text += d.parts.value(k);
                    continue;
                }
                const QString value = displayText(evaluate(p.expression, band, c.object), c.object->format);
                text += kind == ObjectKind::RichText ? value.toHtmlEscaped() : value;
            }
            PreparedPage& target = m_out.pages[d.page];
            if (kind == ObjectKind::RichText) {
                target.richTexts[d.text].html = text;
            } else if (kind == ObjectKind::Barcode) {
                const ItemCounts before(target);
                placeBarcode(m_out, target, d.rect, *c.object, text);
                if (!target.order.isEmpty()) // painted over what the page holds
                    noteOrder(target, before, kind);
            } else {
                target.texts[d.text].text = text;
            }
        }
    }
};

} // namespace

PreparedReport ReportEngine::prepare()
{
    const script::Scope* scope = m_scope;
    if (!scope) {
        if (!m_ownScope)
            m_ownScope = std::make_unique<script::Scope>(true);
        scope = m_ownScope.get();
    }
    TextLayoutCache& cache = m_cache ? *m_cache : TextLayoutCache::shared();
    Preparation p(m_template, m_fileName, m_dataSets, m_connection, m_programConnection, *scope, cache);
    p.m_pageStart = m_pageStart;
    return p.run();
}

PreparedReport ReportEngine::prepare(const PageHandler& handler)
{
    const script::Scope* scope = m_scope;
    if (!scope) {
        if (!m_ownScope)
            m_ownScope = std::make_unique<script::Scope>(true);
        scope = m_ownScope.get();
    }
    TextLayoutCache& cache = m_cache ? *m_cache : TextLayoutCache::shared();
    Preparation p(m_template, m_fileName, m_dataSets, m_connection, m_programConnection, *scope, cache);
    p.m_handler = handler;
    p.m_pageStart = m_pageStart;
    return p.run();
}

} // namespace platform::report
