/*
 * Answers the script binder for a report template and then serves values by slot during
 * preparation. The slots cover dataset fields, built-in and dialog variables, and the aggregates
 * SUM, COUNT, AVG, MIN and MAX. Binding resolves each name once and returns an index (or -1 when
 * the name is not this context's), and evaluation reads by that index. Fields read the row setRow
 * last gave their dataset. Aggregates are grouped by their master data band: accumulate adds the
 * current record to that band's aggregates, resetAggregates clears those of one reset point, and
 * save/restore copy all their running values.
 */
#include "platform/report/ReportContext.h"

#include "platform/report/TemplateDialogs.h"
#include "platform/script/ScriptError.h"

namespace platform::report {

using script::Value;

void ReportContext::setRow(ReportDataSet* ds, int row)
{
    // A dataset never given a row reads row 0 in field().
    m_rows[ds] = row;
}

int ReportContext::bandNamed(const QString& name) const
{
    // Matching ignores case, unnamed bands never match, and the first band with the name wins.
    const QVector<Band>& bands = m_binding.tmpl->bands;
    for (int i = 0; i < bands.size(); ++i)
        if (!bands[i].name.isEmpty() && bands[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ReportContext::bindField(const QString& dataSet, const QString& field)
{
    // Without a findDataSet callback every dataset is missing; failures leave their text in
    // m_bindError and answer -1 rather than throwing.
    ReportDataSet* ds = findDataSet ? findDataSet(dataSet) : nullptr;
    if (!ds) {
        m_bindError = QStringLiteral("o conjunto de dados \"%1\" não existe").arg(dataSet);
        return -1;
    }
    const int column = ds->fieldIndex(field);
    if (column < 0) {
        m_bindError = QStringLiteral("o campo \"%1\" não existe no conjunto de dados \"%2\"").arg(field, dataSet);
        return -1;
    }
    // The same dataset and column bound twice share the first slot.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].ds == ds && m_fields[i].column == column)
            return i;
    m_fields.append({ds, column});
    return m_fields.size() - 1;
}

int ReportContext::bindVariable(const QString& name)
{
    // Built-in names are checked first in any case, so a dialog control or band called "Page" is
    // never reached; a control is tried before a band of the same name.
    const QString n = name.toLower();
    Var kind;
    QString text;
    Value value;
    if (n == QLatin1String("page") || n == QLatin1String("page#"))
        kind = Var::Page;
    else if (n == QLatin1String("totalpages") || n == QLatin1String("totalpages#"))
        kind = Var::TotalPages;
    else if (n == QLatin1String("date"))
        kind = Var::Date;
    else if (n == QLatin1String("time"))
        kind = Var::Time;
    else if (n == QLatin1String("line") || n == QLatin1String("line#"))
        kind = Var::Line;
    else if (const DialogControl* c = m_binding.tmpl->findControl(name)) {
        // The control's value is taken once, at binding; the lowered name makes slots of the same
        // control in different spellings coincide.
        kind = Var::Control; // the value given in a dialog page
        text = n;
        value = dialogValue(*c);
    } else if (bandNamed(name) >= 0) {
        // The name is kept as written, and variable() answers it as text for an aggregate's band
        // argument.
        kind = Var::BandName; // an aggregate's band argument
        text = name;
    } else
        return -1;
    for (int i = 0; i < m_vars.size(); ++i)
        if (m_vars[i].kind == kind && m_vars[i].text == text)
            return i;
    m_vars.append({kind, text, value});
    return m_vars.size() - 1;
}

int ReportContext::bindFunction(const QString& upperName, const script::ArgumentExpressions& args)
{
    Agg kind;
    if (upperName == QLatin1String("SUM"))
        kind = Agg::Sum;
    else if (upperName == QLatin1String("COUNT"))
        kind = Agg::Count;
    else if (upperName == QLatin1String("AVG"))
        kind = Agg::Avg;
    else if (upperName == QLatin1String("MIN"))
        kind = Agg::Min;
    else if (upperName == QLatin1String("MAX"))
        kind = Agg::Max;
    else
        return -1;

    const QVector<Band>& bands = m_binding.tmpl->bands;
    auto isMasterName = [&](const script::Subexpression& e) {
        const int b = bandNamed(e.text().trimmed());
        return b >= 0 && isDataBand(bands[b].type) ? b : -1;
    };
    // The reset point is the binding's at the moment the aggregate is bound; the running values
    // start null with a count of 0.
    Aggregate a{kind, script::Subexpression(), -1, m_binding.resetPoint, Value(), Value(), Value(), 0};
    int bandArg = -1;
    // COUNT(MasterData) with a data band's name counts records without an expression; COUNT() also
    // leaves the expression invalid.
    if (kind == Agg::Count && args.size() == 1 && isMasterName(args.at(0)) >= 0) {
        bandArg = 0;
    } else if (args.size() == 1 || args.size() == 2) {
        a.arg = args.at(0);
        if (args.size() == 2)
            bandArg = 1;
    } else if (!(kind == Agg::Count && args.size() == 0)) {
        throw script::ScriptError(QStringLiteral("%1 espera uma expressão e, opcionalmente, a banda de dados")
                                      .arg(upperName));
    }
    if (bandArg >= 0) {
        a.master = isMasterName(args.at(bandArg));
        if (a.master < 0)
            throw script::ScriptError(QStringLiteral("%1: \"%2\" não é uma banda de dados do relatório")
                                          .arg(upperName, args.at(bandArg).text().trimmed()));
    } else {
        // With no band argument the aggregate follows the current section's master band, else the
        // template's first one.
        a.master = m_binding.sectionMaster >= 0 ? m_binding.sectionMaster : m_binding.firstMaster;
        if (a.master < 0)
            throw script::ScriptError(QStringLiteral("%1: o relatório não tem banda de dados").arg(upperName));
    }
    m_aggregates.append(a);
    // Indexed by master so accumulate visits only the aggregates of the band being run.
    m_byMaster[a.master].append(m_aggregates.size() - 1);
    return m_aggregates.size() - 1;
}

Value ReportContext::field(int slot)
{
    const FieldSlot& f = m_fields[slot];
    return f.ds->value(m_rows.value(f.ds, 0), f.column);
}

Value ReportContext::variable(int slot)
{
    const VarSlot& v = m_vars[slot];
    switch (v.kind) {
    case Var::Page: return Value(page);
    case Var::TotalPages: return Value(totalPages);
    case Var::Date: return Value::fromDate(now.date());
    // The time alone: the day count of the moment minus that of its date leaves the fraction of
    // the day.
    case Var::Time: return Value::fromDateTime(Value::daysFromDateTime(now) - Value::daysFromDate(now.date()));
    case Var::Line: return Value(line);
    case Var::BandName: return Value(v.text);
    case Var::Control: return v.value;
    }
    return Value();
}

Value ReportContext::callFunction(int slot, const script::ArgumentExpressions&)
{
    const Aggregate& a = m_aggregates[slot];
    switch (a.kind) {
    // SUM over no values answers 0, whereas MIN and MAX stay null.
    case Agg::Sum: return a.total.isNull() ? Value(0) : a.total;
    case Agg::Count: return Value(qint64(a.count));
    case Agg::Avg:
        // The count holds only non-null values: 4, null, 8 give total 12 and count 2, so AVG is 6.
        if (a.count == 0 || a.total.isNull())
            return Value(0);
        return script::ops::binary(script::ops::Binary::Divide, a.total, Value(qint64(a.count)));
    case Agg::Min: return a.min;
    case Agg::Max: return a.max;
    }
    return Value();
}

void ReportContext::accumulate(int masterBand)
{
    auto it = m_byMaster.constFind(masterBand);
    if (it == m_byMaster.constEnd())
        return;
    for (int index : *it) {
        Aggregate& a = m_aggregates[index];
        // Without an expression (COUNT() or COUNT(band)) every record counts.
        if (!a.arg.isValid()) {
            ++a.count;
            continue;
        }
        const Value v = a.arg.evaluate(*this);
        // Null values are neither added nor counted.
        if (v.isNull())
            continue;
        ++a.count;
        switch (a.kind) {
        case Agg::Sum:
        case Agg::Avg:
            a.total = a.total.isNull() ? v : script::ops::binary(script::ops::Binary::Add, a.total, v);
            break;
        case Agg::Min:
            if (a.min.isNull() || script::ops::compare(v, a.min) < 0)
                a.min = v;
            break;
        case Agg::Max:
            if (a.max.isNull() || script::ops::compare(v, a.max) > 0)
                a.max = v;
            break;
        case Agg::Count: break;
        }
    }
}

ReportContext::AggregateValues ReportContext::saveAggregates() const
{
    AggregateValues saved;
    // Three values per aggregate, laid flat: total, min and max at 3*i, 3*i+1 and 3*i+2.
    saved.values.reserve(3 * m_aggregates.size());
    saved.counts.reserve(m_aggregates.size());
    for (const Aggregate& a : m_aggregates) {
        saved.values << a.total << a.min << a.max;
        saved.counts << a.count;
    }
    return saved;
}

void ReportContext::restoreAggregates(const AggregateValues& saved)
{
    // Stops at the shorter list, so aggregates bound after the save keep their current values.
    for (int i = 0; i < m_aggregates.size() && i < saved.counts.size(); ++i) {
        Aggregate& a = m_aggregates[i];
        a.total = saved.values[3 * i];
        a.min = saved.values[3 * i + 1];
        a.max = saved.values[3 * i + 2];
        a.count = saved.counts[i];
    }
}

void ReportContext::resetAggregates(int resetPoint)
{
    // Only aggregates bound under this reset point are cleared; others keep running.
    for (Aggregate& a : m_aggregates)
        if (a.resetPoint == resetPoint) {
            a.total = Value();
            a.min = Value();
            a.max = Value();
            a.count = 0;
        }
}

} // namespace platform::report
