#pragma once
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"
#include "platform/script/Expression.h"

#include <QDateTime>
#include <QHash>
#include <QVector>

#include <functional>

// What the expressions of one preparation read: dataset rows, report variables and
// aggregates. Used by ReportEngine only.
namespace platform::report {

class ReportContext : public script::EvaluationContext {
public:
    // Reset points of aggregates.
    static constexpr int neverReset = -1;
    static constexpr int pageReset = -2;

    struct Binding {
        const Template* tmpl = nullptr;
        int band = -1;          // index of the band whose objects are compiled
        int sectionMaster = -1; // master data band of that band's section (-1: none)
        int firstMaster = -1;   // first master data band of the template
        int resetPoint = neverReset; // where aggregates of this band restart
    };

    // Finds (and opens on first use) a dataset by name; nullptr when unknown.
    std::function<ReportDataSet*(const QString& name)> findDataSet;

    void setBinding(const Binding& b) { m_binding = b; m_bindError.clear(); }
    // Reason of the last failed name binding (empty when the script's own message is better).
    QString bindError() const { return m_bindError; }

    // Current row of a dataset (index into its rows).
    void setRow(ReportDataSet* ds, int row);
    int row(ReportDataSet* ds) const { return m_rows.value(ds, 0); }
    QHash<ReportDataSet*, int> rows() const { return m_rows; }
    void setRows(const QHash<ReportDataSet*, int>& rows) { m_rows = rows; }

    int page = 1;
    int totalPages = 0;
    int line = 0;
    QDateTime now;

    // Aggregates.
    void accumulate(int masterBand);                // a row of that band was printed
    void resetAggregates(int resetPoint);           // a group (header band index) or the page restarts
    bool hasAggregatesFor(int masterBand) const { return m_byMaster.contains(masterBand); }
    // The running values of every aggregate, to take back a part printed again elsewhere.
    struct AggregateValues {
        QVector<script::Value> values; // total, min, max of each
        QVector<qint64> counts;
    };
    AggregateValues saveAggregates() const;
    void restoreAggregates(const AggregateValues& saved);

    // EvaluationContext
    int bindField(const QString& dataSet, const QString& field) override;
    int bindVariable(const QString& name) override;
    int bindFunction(const QString& upperName, const script::ArgumentExpressions& args) override;
    script::Value field(int slot) override;
    script::Value variable(int slot) override;
    script::Value callFunction(int slot, const script::ArgumentExpressions& args) override;

private:
    enum class Var { Page, TotalPages, Date, Time, Line, BandName, Control };
    enum class Agg { Sum, Count, Avg, Min, Max };
    struct FieldSlot {
        ReportDataSet* ds;
        int column;
    };
    struct VarSlot {
        Var kind;
        QString text;
        script::Value value; // Control: its value, fixed while the report is prepared
    };
    struct Aggregate {
        Agg kind;
        script::Subexpression arg; // invalid: count rows
        int master;
        int resetPoint;
        script::Value total;
        script::Value min, max;
        qint64 count = 0;
    };

    int bandNamed(const QString& name) const;

    Binding m_binding;
    QString m_bindError;
    QVector<FieldSlot> m_fields;
    QVector<VarSlot> m_vars;
    QVector<Aggregate> m_aggregates;
    QHash<int, QVector<int>> m_byMaster;
    QHash<ReportDataSet*, int> m_rows;
};

} // namespace platform::report
