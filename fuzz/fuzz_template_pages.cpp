// Templates prepared into pages over small datasets: bands, groups, aggregates, growing
// texts and page breaks on whatever a template file holds.
#include "FuzzSupport.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/Scope.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"

#include <QDateTime>

#include <memory>

using namespace platform::report;
using platform::script::Value;

namespace {

// Rows is a fixed dataset of four fields and seven rows, with each value derived from its row
// number.
class Rows : public ReportDataSet {
public:
    int fieldCount() const override { return 4; }
    QString fieldName(int index) const override
    {
        static const QStringList names{QStringLiteral("NOME"), QStringLiteral("VALOR"), QStringLiteral("QTD"),
                                       QStringLiteral("DATA")};
        // An index outside 0..3 gives an empty name.
        return names.value(index);
    }
    int rowCount() const override { return 7; }
    Value value(int row, int field) const override
    {
        switch (field) {
        // row / 3 makes three name groups, rows 0–2, 3–5 and 6. Row 5 is null, so a group holds a
        // null among its names.
        case 0: return row == 5 ? Value() : Value(QStringLiteral("Cliente %1 com um nome longo").arg(row / 3));
        // Values run from -2000 at row 0 to 5407.36 at row 6 and cross zero between row 1
        // (-765.44) and row 2 (469.12).
        case 1: return Value::fromCurrency(row * 1234.56 - 2000);
        // Quantities run -10, -3, 4 and on to 32, mixing signs.
        case 2: return Value(row * 7 - 10);
        // Dates fall on the 10th of months 1 to 7 of the same year.
        default: return Value::fromDate(QDate(2026, 1 + row, 10));
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The scope is created once, after RegistrarFuncoesRelatorio has run, and is kept for all
    // inputs.
    static std::unique_ptr<platform::script::Scope> scope;
    if (!scope) {
        fuzzsupport::initQt();
        platform::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        RegistrarFuncoesRelatorio();
        scope = std::make_unique<platform::script::Scope>(true);
    }
    Template t;
    try {
        t = parseTemplate(fuzzsupport::bytes(data, size), QStringLiteral("FUZZ.FR3"));
    } catch (const platform::Exception&) {
        return 0;
    }
    t.queries.clear(); // no database here: the bands read the datasets below
    // The datasets are owned here and outlive prepare, because the engine is given raw pointers to
    // them.
    std::vector<std::unique_ptr<Rows>> sets;
    ReportEngine engine;
    engine.setTemplate(t, QStringLiteral("FUZZ.FR3"));
    engine.setScope(scope.get());
    // DadosRelatorio always gets a dataset. Each band's dataset name is added once, compared
    // case-insensitively, until there are four names in all.
    QStringList names{QStringLiteral("DadosRelatorio")};
    for (const Band& b : t.bands)
        if (!b.dataSet.isEmpty() && !names.contains(b.dataSet, Qt::CaseInsensitive) && names.size() < 4)
            names << b.dataSet;
    for (const QString& n : names) {
        sets.push_back(std::make_unique<Rows>());
        sets.back()->setName(n);
        engine.addDataSet(sets.back().get());
    }
    try {
        // Every prepared text must refer to a font inside the report's font list.
        const PreparedReport r = engine.prepare();
        for (const PreparedPage& p : r.pages)
            for (const TextItem& text : p.texts)
                if (text.font < 0 || text.font >= r.fonts.size())
                    fuzzsupport::fail("a text without its font");
    } catch (const platform::Exception&) {
    }
    return 0;
}
