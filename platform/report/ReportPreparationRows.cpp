#include "platform/report/ReportPreparation.h"

#include "platform/script/ScriptError.h"

namespace platform::report::detail {

// The first row after the current group of `level` (found from its first row when the
// group's header asks, before its rows are printed).
int Preparation::groupEnd(const Section& sec, int level)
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

void Preparation::runSection(const Section& s)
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
int Preparation::changeAt(const Section& s, int row)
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
int Preparation::runGroup(const Section& s, int level, int row)
{
    if (!m_t.bands[s.headers[level]].keepTogether)
        return runGroupOnce(s, level, row);
    return together([&] { return runGroupOnce(s, level, row); });
}

int Preparation::runGroupOnce(const Section& s, int level, int row)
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
void Preparation::runRow(const Section& s, int row)
{
    m_ctx.setRow(s.dataSet, row);
    m_ctx.line = row + 1;
    printRow(m_bands[s.master]);
}

void Preparation::printRow(const CompiledBand& cb)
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

void Preparation::printRowOnce(const CompiledBand& cb)
{
    showBand(cb);
    m_ctx.accumulate(cb.index);
    for (int d : m_detailsOf[cb.index])
        runDetail(m_details[d]);
}

// The rows of a detail band that belong to the current master row: its header, the rows
// (each with its own details) and its footer; nothing when there are none.
void Preparation::runDetail(Detail& d)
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
int Preparation::detailRows(Detail& d, const QVector<int>** list)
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
QString Preparation::linkKey(ReportDataSet* ds, int row, const QVector<int>& columns, bool* null)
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

bool Preparation::sameValue(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    try {
        return script::ops::equals(a, b);
    } catch (const script::ScriptError&) {
        return a.toDisplayText() == b.toDisplayText();
    }
}

void Preparation::startGroup(const Section& s, int level)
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

void Preparation::endGroup(const Section& s, int level)
{
    if (s.footers[level] >= 0)
        showBand(m_bands[s.footers[level]]);
    const int h = s.headers[level];
    if (m_t.bands[h].reprintOnNewPage && !m_reprint.isEmpty() && m_reprint.last() == h)
        m_reprint.removeLast();
}

Preparation::Checkpoint Preparation::checkpoint() const
{
    const PreparedPage& page = m_out.pages.last();
    return Checkpoint{int(m_out.pages.size()) - 1, ItemCounts(page), int(page.order.size()), m_y,
                      int(m_deferred.size()), int(m_reprint.size()), m_ctx.rows(), m_ctx.line,
                      m_ctx.saveAggregates(), m_current, int(m_out.outline.size())};
}

void Preparation::rollback(const Checkpoint& c)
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

// Where the content of a page after this one starts: below the page header and the
// headers printed again.
double Preparation::emptyPageTop() const
{
    double y = m_top + (m_pageHeader ? toPoints(m_pageHeader->band->height) : 0);
    for (int b : m_reprint)
        y += toPoints(m_t.bands[b].height);
    return y;
}

// A page break: a part kept together that began lower on this page goes back, to start
// on the next one.
void Preparation::newPage()
{
    const int page = m_out.pages.size() - 1;
    for (int i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].page == page && m_parts[i].y > m_contentTop + fitTolerance)
            throw RestartPart{i};
    finishPage();
    startPage();
}

} // namespace platform::report::detail
