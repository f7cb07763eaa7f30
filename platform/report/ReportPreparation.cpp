/*
 * Turns a template into prepared pages. run() measures the page in points and groups bands into
 * sections and detail bands under their masters, opening each named dataset. It then compiles
 * every band's expressions against m_ctx, with a Binding naming the band, section master and
 * aggregate reset point. Next it lays out pages section by section, then the summary. Pieces that
 * mention the page count go into m_deferred and are filled in once the total is known. With a page
 * handler, pages are handed over as they become final. Every error goes through fail(), naming the
 * band and object.
 */
#include "platform/report/ReportPreparation.h"
#include "platform/report/TemplateDialogs.h"

#include "platform/core/Environment.h"
#include "platform/report/RichText.h"
#include "platform/script/ScriptError.h"
#include "platform/script/TemplateText.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <utility>

namespace platform::report::detail {

PreparedReport Preparation::run()
{
    // Taken once, so Date and Time read the same on every page.
    m_ctx.now = platform::currentDateTime();
    // Expressions open datasets lazily through this, sharing the m_open cache with band setup.
    m_ctx.findDataSet = [this](const QString& name) { return dataSet(name); };
    m_out.title = m_t.settings.title;
    const PageSettings& p = m_t.page;
    // Margins become edges measured from the left and top: a page 595 points wide with a right
    // margin of 28 points gives m_right 567.
    m_pageSize = QSizeF(toPoints(p.pageWidth()), toPoints(p.pageHeight()));
    m_left = toPoints(p.marginLeft);
    m_right = m_pageSize.width() - toPoints(p.marginRight);
    m_top = toPoints(p.marginTop);
    m_bottom = m_pageSize.height() - toPoints(p.marginBottom);
    // Sections come first because compileBands() reads m_sections and m_details for reset points
    // and chart scopes.
    buildSections();
    compileBands();

    bool anyRows = false;
    for (const Section& s : m_sections)
        anyRows = anyRows || s.dataSet->rowCount() > 0;
    // A template without master bands has no sections and is always prepared; pages are skipped
    // only when sections exist, all their datasets are empty and printIfEmpty is off.
    if (!m_sections.isEmpty() && !anyRows && !m_t.settings.printIfEmpty)
        return std::move(m_out);

    // The lowest point body bands may reach: the page footer's height above the bottom margin
    // edge.
    m_footerTop = m_bottom - (m_pageFooter ? toPoints(m_pageFooter->band->height) : 0);

    startPage();
    for (const Section& s : m_sections)
        runSection(s);
    if (m_summary)
        showBand(*m_summary);
    finishPage();
    // Known only after the last page is finished, which is why pieces naming the page count were
    // deferred.
    m_ctx.totalPages = m_out.pages.size();
    if (!m_handler) {
        // Without a handler every page is still in memory, so deferred pieces are filled in on all
        // of them.
        for (int p = 0; p < m_out.pages.size(); ++p)
            resolveDeferred(p);
        return std::move(m_out);
    }
    // The pages that waited for the page count, in order.
    for (int p = m_emitted; p < m_out.pages.size(); ++p) {
        // m_emitted counts pages already handed over; the rest were kept packed and are unpacked
        // before being filled in.
        unpack(p);
        resolveDeferred(p);
        handOver(p);
    }
    return std::move(m_out);
}

QString Preparation::where(const Band& b, const ReportObject* o) const
{
    if (o)
        return QStringLiteral("objeto \"%1\" da banda \"%2\"").arg(o->name, bandLabel(b));
    return QStringLiteral("banda \"%1\"").arg(bandLabel(b));
}

// Looks in this order: datasets already opened, then the template's queries, then the caller's
// datasets. Names are trimmed and lower-cased. A name found nowhere gives nullptr without failing.
ReportDataSet* Preparation::dataSet(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (ReportDataSet* ds = m_open.value(key))
        return ds;
    ReportDataSet* found = nullptr;
    for (const QueryDef& q : m_t.queries)
        if (q.name.trimmed().toLower() == key) {
            // With a program connection, it is opened before each new query is created, and its
            // database replaces m_connection.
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
            // Dialog values are bound for the query's other parameters; linked names are left out
            // so the link's value is used.
            bindDialogValues(*m_queries.back(), q.sql, parameters);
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
    // Opening runs a query now; with a program connection the error text passes through its
    // scrub() before failing.
    try {
        found->open();
    } catch (const Exception& e) {
        fail(m_programConnection ? m_programConnection->scrub(e.message()) : e.message());
    }
    // Cached under the key for external datasets too, so each dataset is opened at most once per
    // preparation and starts at row 0.
    m_open.insert(key, found);
    m_ctx.setRow(found, 0);
    return found;
}

// Walks bands in template order. Group headers pile up until the next master data band, which
// takes them as its section's headers, outermost first. Group footers after that master fill the
// slot of their matching header.
void Preparation::buildSections()
{
    const QVector<Band>& bands = m_t.bands;
    QVector<int> pendingHeaders;
    Section* current = nullptr;
    for (int i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        switch (b.type) {
        case BandType::GroupHeader:
            // A header after a master ends that master's section, so a footer cannot attach to it
            // until another master starts a section.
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
            // The pointer into m_sections is replaced at each append, since an append may move the
            // elements.
            current = &m_sections.last();
            break;
        }
        case BandType::GroupFooter: {
            if (!current)
                fail(QStringLiteral("o rodapé de grupo \"%1\" não segue uma banda de dados").arg(bandLabel(b)));
            int level = -1;
            // A named footer pairs with the last header of that name. An unnamed one takes the
            // innermost header still without a footer. With headers A and B, the first unnamed
            // footer gets B (level 1) and the next gets A (level 0).
            if (!b.group.isEmpty()) {
                for (int k = 0; k < current->headers.size(); ++k)
                    if (bands[current->headers[k]].name.compare(b.group, Qt::CaseInsensitive) == 0)
                        level = k;
            } else {
                for (int k = current->headers.size() - 1; k >= 0 && level < 0; --k)
                    if (current->footers[k] < 0)
                        level = k;
            }
            // Each header can have one footer only.
            if (level < 0 || current->footers[level] >= 0)
                fail(QStringLiteral("o rodapé de grupo \"%1\" não corresponde a um cabeçalho de grupo")
                         .arg(bandLabel(b)));
            current->footers[level] = i;
            break;
        }
        default: break;
        }
    }
    // Headers after the last master band have no data rows to group.
    if (!pendingHeaders.isEmpty())
        fail(QStringLiteral("o cabeçalho de grupo \"%1\" não tem banda de dados abaixo dele")
                 .arg(bandLabel(bands[pendingHeaders.first()])));
    // Detail bands are resolved after all sections, since their masters are found by name among
    // earlier bands.
    buildDetails();
}

// Empty names never match, so a band without a master name gives -1.
int Preparation::bandIndex(const QString& name) const
{
    for (int i = 0; i < m_t.bands.size(); ++i)
        if (!name.isEmpty() && m_t.bands[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each detail band under its master, with its header, footer and links.
void Preparation::buildDetails()
{
    const QVector<Band>& bands = m_t.bands;
    m_detailsOf = QVector<QVector<int>>(bands.size());
    for (int i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        if (b.type != BandType::DetailData)
            continue;
        const int master = bandIndex(b.master);
        // The master must be a data band placed earlier in the template.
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
        // Detail headers and footers name the detail band as their master; the first of each kind
        // wins.
        for (int h = 0; h < bands.size(); ++h) {
            if (bands[h].master.compare(b.name, Qt::CaseInsensitive) != 0)
                continue;
            if (bands[h].type == BandType::DetailHeader && d.header < 0)
                d.header = h;
            if (bands[h].type == BandType::DetailFooter && d.footer < 0)
                d.footer = h;
        }
        // Each link either ties a master column to a query parameter or pairs a master column with
        // a detail column.
        for (const BandLink& l : b.links) {
            const int masterColumn = d.masterSet->fieldIndex(l.masterField.trimmed());
            if (masterColumn < 0)
                fail(QStringLiteral("a ligação da banda \"%1\" usa o campo \"%2\", que não existe em \"%3\"")
                         .arg(bandLabel(b), l.masterField, d.masterSet->name()));
            if (!l.parameter.trimmed().isEmpty()) {
                // Parameter links need a template query, since only SqlQueryReportData takes
                // parameters.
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
        // m_detailsOf is indexed by master band and holds indexes into m_details.
        m_detailsOf[master].append(m_details.size());
        m_details.append(d);
    }
}

// The values of the dialog controls that a query of the template names as its parameters
// (a detail band's link to a parameter of the same name wins).
void Preparation::bindDialogValues(SqlQueryReportData& query, const QString& sql, const QStringList& linked) const
{
    // Without dialogs nothing is set, so the query's fixed parameters stay empty.
    if (m_t.dialogs.isEmpty())
        return;
    QStringList names;
    QVariantList values;
    for (const QString& name : sqlParameterNames(sql))
        if (const DialogControl* c = m_t.findControl(name); c && !linked.contains(name, Qt::CaseInsensitive)) {
            names << name;
            values << dialogParameter(*c);
        }
    query.setFixedParameters(names, values);
}

// The names of the parameters that detail bands bind in a query of the template.
QStringList Preparation::linkParameters(const QString& queryName) const
{
    // Collects every parameter link of every detail band reading this query, so a name may appear
    // more than once.
    QStringList names;
    for (const Band& b : m_t.bands)
        if (b.type == BandType::DetailData && b.dataSet.trimmed().compare(queryName.trimmed(), Qt::CaseInsensitive) == 0)
            for (const BandLink& l : b.links)
                if (!l.parameter.trimmed().isEmpty())
                    names << l.parameter.trimmed();
    return names;
}

// Gives the master of the first section that holds the band as master, header or footer; bands
// outside sections, such as page bands, give -1.
int Preparation::sectionMasterOf(int band) const
{
    for (const Section& s : m_sections) {
        if (s.master == band || s.headers.contains(band) || s.footers.contains(band))
            return s.master;
    }
    return -1;
}

int Preparation::fontIndex(const Font& f)
{
    return m_out.fontIndex(FontSpec{f.family, f.size, f.bold, f.italic, f.underline, f.strikeOut});
}

script::Expression Preparation::compile(const QString& text, const Band& band, const ReportObject* object)
{
    try {
        // Names are bound during compilation through m_ctx's bind methods, which use the Binding
        // set just before.
        return m_scope.compile(text, &m_ctx);
    } catch (const script::ScriptError& e) {
        QString reason = m_ctx.bindError().isEmpty() ? e.reason() : m_ctx.bindError();
        fail(QStringLiteral("%1 na expressão [%2] (%3)").arg(reason, text, where(band, object)));
    }
}

void Preparation::compileBands()
{
    // The first MasterData band by index, or -1 when there is none.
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
        // Detail bands are their own section master. Detail headers and footers use their named
        // master, and their aggregates restart with each of its rows.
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
        // Page bands restart per page and group headers at themselves. Group footers restart at
        // their paired header; everything else never restarts.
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
        // Tells compileAdded() which band its chart or cross-tab lies in.
        m_compiling = i;
        for (const ReportObject& o : b.objects) {
            // Set before each object because setBinding() also clears the last bind error.
            m_ctx.setBinding(binding);
            cb.objects.append(compileObject(b, o));
        }
        m_ctx.setBinding(binding);
        compileOutline(cb);
        arrangeOrder(cb);
        switch (b.type) {
        // Only the first band of each of these kinds is used.
        case BandType::ReportTitle: if (!m_title) m_title = &cb; break;
        case BandType::PageHeader: if (!m_pageHeader) m_pageHeader = &cb; break;
        case BandType::PageFooter: if (!m_pageFooter) m_pageFooter = &cb; break;
        case BandType::ReportSummary: if (!m_summary) m_summary = &cb; break;
        default: break;
        }
    }
    // Each group header's condition is compiled with that header as its reset point; the
    // conditions follow the header order.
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
void Preparation::compileOutline(CompiledBand& cb)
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
    // Group headers take their nesting depth, footers one more than their header, and the master
    // the number of headers. With two headers the levels are 0 and 1, and the master gets 2.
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
void Preparation::noteOutline(const CompiledBand& cb)
{
    if (cb.outline.isEmpty())
        return;
    QString text;
    for (const Piece& p : cb.outline)
        text += p.isExpression ? displayText(evaluate(p.expression, *cb.band, nullptr), DisplayFormat()) : p.literal;
    // Records the last page and the current m_y, so it must run before the band is placed.
    m_out.outline.append({text.trimmed(), int(m_out.pages.size()) - 1, m_y, cb.outlineLevel});
}

// Objects whose height follows what they hold: growing texts and rich texts, cross-tabs.
bool Preparation::growsWithContent(const ReportObject& o)
{
    // Texts and rich texts count only with growToFit on; cross-tabs always count.
    return ((o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) && o.growToFit) ||
           o.kind == ObjectKind::CrossTab;
}

// What a band needs beyond placing its objects as they are: the order to push objects
// down in when a text grows, and whether overlapping objects keep the template's order.
void Preparation::arrangeOrder(CompiledBand& cb)
{
    const Band& b = *cb.band;
    bool grows = false;
    for (const ReportObject& o : b.objects)
        grows = grows || growsWithContent(o);
    // An order is built only when something can grow and there is another object to push.
    if (grows && b.objects.size() > 1) {
        for (int i = 0; i < b.objects.size(); ++i)
            cb.byTop << i;
        auto edges = [&](int i) {
            const ReportObject& o = b.objects[i];
            // min and max keep top before bottom even for a negative height.
            return std::make_pair(qMin(o.top, o.top + o.height), qMax(o.top, o.top + o.height));
        };
        // The stable sort keeps template order among objects with equal top and bottom edges.
        std::stable_sort(cb.byTop.begin(), cb.byTop.end(), [&](int x, int y) { return edges(x) < edges(y); });
    }
    cb.ordered = needsOrder(b);
}

CompiledObject Preparation::compileObject(const Band& b, const ReportObject& o)
{
    CompiledObject c;
    c.object = &o;
    c.band = &b;
    c.alignment = alignmentOf(o);
    // Text, barcode and rich text go through the template splitter; literal parts are kept as they
    // are.
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode || o.kind == ObjectKind::RichText) {
        c.font = fontIndex(o.font);
        for (const script::TemplatePart& part : script::splitTemplate(o.text)) {
            Piece p;
            if (part.isExpression) {
                p.isExpression = true;
                // Rich text parts are wrapped by richTextExpression() before compiling, while the
                // page-count check looks at the unwrapped text.
                p.expression = compile(o.kind == ObjectKind::RichText ? richTextExpression(part.text) : part.text, b, &o);
                p.deferred = mentionsPageCount(part.text);
                // Any expression part makes the object non-constant; one naming the page count
                // defers the whole object.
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
        // Undecodable image data adds no image, so the picture keeps no image index.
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
void Preparation::compileAdded(const Band& b, const ReportObject& o, CompiledObject& c)
{
    // A check box needs a non-empty expression, which is compiled as its condition.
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
    // Group scope applies when the object's band is a header or footer of a section over the same
    // dataset; the level is where that band sits.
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
    // Otherwise, detail scope applies when the band is a detail band, or its header or footer,
    // over the same dataset.
    for (int k = 0; k < m_details.size() && c.rows == CompiledObject::Rows::All; ++k) {
        const Detail& d = m_details[k];
        if (d.dataSet == ds && (d.band == m_compiling || d.header == m_compiling || d.footer == m_compiling)) {
            c.rows = CompiledObject::Rows::Detail;
            c.scope = k;
        }
    }
    // Only whole-dataset charts and cross-tabs are built at compile time.
    if (c.rows == CompiledObject::Rows::All)
        makeAdded(c, *ds, RowSelection());
}

// The chart or cross-tab of the rows given.
void Preparation::makeAdded(const CompiledObject& c, const ReportDataSet& ds, const RowSelection& rows)
{
    const ReportObject& o = *c.object;
    try {
        if (o.kind == ObjectKind::Chart) {
            c.chart = std::make_shared<const ChartItem>(chartOf(o, ds, rows));
        } else {
            c.crossTab = std::make_shared<const CrossTabGrid>(buildCrossTab(o.crossTab, ds, rows));
            // Cross-tab lines are laid out for the width from the object's left edge to the right
            // margin.
            c.crossTabLines = std::make_shared<const CrossTabLines>(
                crossTabLines(o, *c.crossTab, m_right - m_left - toPoints(o.left)));
        }
    } catch (const Exception& e) {
        fail(QStringLiteral("%1 (%2)").arg(e.message(), where(*c.band, &o)));
    }
}

// Makes a chart or cross-tab of the current group's or master row's rows, unless made for them.
void Preparation::refreshAdded(const CompiledObject& c)
{
    // Whole-dataset objects were made once at compile time.
    if (c.rows == CompiledObject::Rows::All)
        return;
    if (c.rows == CompiledObject::Rows::Group) {
        const Section& sec = m_sections[c.scope];
        // Skips when the object's section is not the one printing, or its group level has not
        // started.
        if (m_section != &sec || c.level >= m_groupFirst.size())
            return;
        const int first = m_groupFirst[c.level];
        const int end = groupEnd(sec, c.level);
        // The row range marks what was made: rows 10 to 25 stay cached until the group's first or
        // end row changes.
        const QPair<qint64, qint64> key(first, end);
        if (c.madeFor == key && (c.chart || c.crossTab))
            return;
        c.madeFor = key;
        // Selects end - first rows starting at first.
        makeAdded(c, *sec.dataSet, RowSelection{nullptr, first, end - first});
        return;
    }
    Detail& d = m_details[c.scope];
    // Detail scope is keyed by the detail's serial; the second half stays 0.
    const QPair<qint64, qint64> key(d.serial, 0);
    if (c.madeFor == key && (c.chart || c.crossTab))
        return;
    c.madeFor = key;
    // d.current is the selection of detail rows for the current master row.
    makeAdded(c, *d.dataSet, d.current);
}

// The value of a check box ("1" when ticked), a barcode or a rich text; the height of a
// growing rich text or a cross-tab. Returns whether the object grew.
bool Preparation::evaluateAdded(const CompiledObject& c, const Band& band, QString& text, double& height,
                                double& bandHeight, QStringList* deferredParts)
{
    const ReportObject& o = *c.object;
    switch (o.kind) {
    case ObjectKind::CheckBox:
        // Ticked is encoded as the text "1" and unticked as empty; placeAdded() looks only at
        // emptiness.
        text = checkBoxChecked(evaluate(c.condition, band, &o)) ? QStringLiteral("1") : QString();
        break;
    case ObjectKind::Barcode: text = objectText(c, band, deferredParts); break;
    case ObjectKind::RichText: {
        text = objectText(c, band, deferredParts);
        if (o.growToFit && !text.isEmpty()) {
            const double needed = richTextHeight(text, toPoints(o.width));
            // The height only grows: the template height is the minimum, and the band is stretched
            // to hold the object's top plus its new height.
            if (needed > height) {
                height = needed;
                bandHeight = qMax(bandHeight, toPoints(o.top) + height);
                return true;
            }
        }
        break;
    }
    // Charts only refresh their data; their height is not changed here.
    case ObjectKind::Chart: refreshAdded(c); break;
    case ObjectKind::CrossTab:
        refreshAdded(c);
        // The laid-out cross-tab height replaces the object's height when it is larger.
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

void Preparation::placeAdded(PreparedPage& page, int pageIndex, const CompiledObject& c,
                             const QStringList& deferredParts, const QString& text, const QRectF& r)
{
    const ReportObject& o = *c.object;
    switch (o.kind) {
    case ObjectKind::CheckBox: placeCheckBox(page, r, o, !text.isEmpty()); break;
    case ObjectKind::Barcode:
        placeFrame(page, r, o);
        // The frame is drawn now, while the barcode waits with a copy of the row positions and
        // line so that later evaluation sees this moment's data.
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
            // The shared chart is copied so each placement gets its own rect.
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

Value Preparation::evaluate(const script::Expression& e, const Band& band, const ReportObject* object)
{
    // Script errors are reported with their own message; platform exceptions also get the
    // expression text added.
    try {
        return e.evaluate(m_ctx);
    } catch (const script::ScriptError& err) {
        fail(QStringLiteral("%1 (%2)").arg(err.message(), where(band, object)));
    } catch (const Exception& err) {
        fail(QStringLiteral("%1 na expressão [%2] (%3)").arg(err.message(), e.text(), where(band, object)));
    }
}

} // namespace platform::report::detail
