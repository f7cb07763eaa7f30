// Evaluates a typical report expression (two function calls and a field reference)
// a million times against a changing row; the expression is parsed once. The direct
// C++ call of the same rules is the baseline.
#include "platform/script/Scope.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"

#include <QElapsedTimer>
#include <QLocale>
#include <cstdio>

using namespace platform::script;

namespace {

// An evaluation context with a single bindable field. DS.VALOR binds to index 0 and any other name
// gets -1. field() ignores the index and returns valor, which each loop sets before evaluating.
class Row : public EvaluationContext {
public:
    Value valor;
    int bindField(const QString& dataSet, const QString& field) override
    {
        return dataSet == QLatin1String("DS") && field == QLatin1String("VALOR") ? 0 : -1;
    }
    Value field(int) override { return valor; }
};

} // namespace

int main()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    RegistrarFuncoesRelatorio();
    Scope scope;
    Row row;
    const QString text = QStringLiteral("PadL(FormatarCurr('#,##0.00', <DS.\"VALOR\">), 15)");
    // The expression is compiled once with row as its context; the timed loops only evaluate it.
    const Expression expr = scope.compile(text, &row);
    const int n = 1000000;

    QElapsedTimer timer;
    qint64 length = 0;
    timer.start();
    for (int i = 0; i < n; ++i) {
        row.valor = Value(1234.5 + i);
        // Result lengths are summed, and the sum is printed as the checksum, so every evaluation's
        // result is actually used.
        length += expr.evaluate(row).rawText().size();
    }
    const double perCall = double(timer.nsecsElapsed()) / n;

    timer.restart();
    for (int i = 0; i < n; ++i) {
        const double v = 1234.5 + i;
        // The baseline calls the same padding and currency formatting directly, with the value
        // converted through toCurrencyScaled.
        length += FuncoesRelatorio::PadL(FuncoesRelatorio::FormatarCurr(QStringLiteral("#,##0.00"),
                                                                         Value(v).toCurrencyScaled()),
                                         15)
                      .size();
    }
    const double direct = double(timer.nsecsElapsed()) / n;

    // The third measure is a field read plus arithmetic with no function calls. Its results are
    // summed into sum, which is also printed.
    const Expression field = scope.compile(QStringLiteral("<DS.\"VALOR\"> * 2 + 1"), &row);
    timer.restart();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        row.valor = Value(double(i));
        sum += field.evaluate(row).rawReal();
    }
    const double arithmetic = double(timer.nsecsElapsed()) / n;

    std::printf("expression: %s\n", qPrintable(text));
    std::printf("evaluations: %d\n", n);
    std::printf("script evaluation: %.1f ns per call\n", perCall);
    std::printf("direct C++ calls (baseline): %.1f ns per call\n", direct);
    std::printf("ratio script/direct: %.2f\n", perCall / direct);
    std::printf("field arithmetic <DS.\"VALOR\"> * 2 + 1: %.1f ns per call\n", arithmetic);
    std::printf("(checksum %lld %.0f)\n", static_cast<long long>(length), sum);
    return 0;
}
