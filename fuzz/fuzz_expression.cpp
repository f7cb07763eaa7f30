// Expressions of the report scripts: compiling and evaluating with every function module,
// fields of each type and the report's variables.
#include "FuzzSupport.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/script/Scope.h"
#include "platform/script/TemplateText.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"

#include <QDateTime>

using namespace platform::script;

namespace {

// Row gives compiled expressions a dataset DS with eight fields and two variables, which they bind
// to slots and read while evaluating.
class Row : public EvaluationContext {
public:
    // names and values are parallel: a name's index is the slot bindField returns and field()
    // reads, so QTD gives 2 and Value(42).
    const QStringList names{QStringLiteral("NOME"),  QStringLiteral("VALOR"), QStringLiteral("QTD"),
                            QStringLiteral("TOTAL"), QStringLiteral("DATA"),  QStringLiteral("NULO"),
                            QStringLiteral("ATIVO"), QStringLiteral("PRECO")};
    // There is one value of each kind, and NULO is an empty Value, so functions also see a null.
    const QVector<Value> values{Value(QStringLiteral("Ana Maria da Silva")),
                                Value::fromCurrency(1234.5678),
                                Value(42),
                                Value(qint64(9000000000000000000)),
                                Value::fromDate(QDate(2026, 12, 15)),
                                Value(),
                                Value(true),
                                Value(-0.125)};

    // Only dataset DS binds, in any case. Fields are matched upper-cased, so "ds.qtd" binds slot
    // 2, and an unknown field gives -1 from indexOf.
    int bindField(const QString& dataSet, const QString& field) override
    {
        if (dataSet.compare(QLatin1String("DS"), Qt::CaseInsensitive) != 0)
            return -1;
        return int(names.indexOf(field.toUpper()));
    }
    // PAGE and PAGE# share slot 0 and DATE takes slot 1; any other name is unbound.
    int bindVariable(const QString& name) override
    {
        const QString u = name.toUpper();
        if (u == QLatin1String("PAGE") || u == QLatin1String("PAGE#"))
            return 0;
        if (u == QLatin1String("DATE"))
            return 1;
        return -1;
    }
    Value field(int slot) override { return values.at(slot); }
    // Any slot other than 0 gives the fixed date of slot 1.
    Value variable(int slot) override { return slot == 0 ? Value(3) : Value::fromDate(QDate(2026, 12, 15)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Setup runs once per process. Fixing the current date and time keeps date functions giving
    // the same results on every run.
    static bool ready = false;
    if (!ready) {
        fuzzsupport::initQt();
        platform::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        RegistrarFuncoesRelatorio();
        ready = true;
    }
    // A single Scope is kept across all inputs and is not rebuilt per input.
    static Scope scope;
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    Row row;
    try {
        // Names are bound through row. Evaluating and both conversions run only for their code;
        // their results are unused.
        const Expression e = scope.compile(text, &row);
        const Value v = e.evaluate(row);
        v.toDisplayText();
        v.toVariant();
    } catch (const platform::Exception& e) {
        e.message();
    }
    // the same text as a report text with [expressions]
    for (const TemplatePart& p : splitTemplate(text)) {
        if (!p.isExpression)
            continue;
        // Each expression part must lie inside the text at its offset: a part "1+2" at offset 2 of
        // "a[1+2]b" must match text.mid(2, 3).
        if (p.offset < 0 || p.offset + p.text.size() > text.size() || text.mid(p.offset, p.text.size()) != p.text)
            fuzzsupport::fail("a part is not where its offset says", text);
        try {
            // An error in one part does not stop the parts after it.
            scope.compile(p.text, &row).evaluate(row);
        } catch (const platform::Exception&) {
        }
    }
    return 0;
}
