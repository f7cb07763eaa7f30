/*
 * Exercises the report expression engine: compiling text in a Scope, evaluating it with or without
 * an EvaluationContext, Value conversions and operators, picture formats, locale parsing and
 * template splitting. RowContext plays a small dataset: compile calls its bind methods once and
 * keeps the slot numbers they return, and evaluate then reads values by slot, so changing row
 * between evaluations needs no recompiling. initTestCase fixes a Brazilian Portuguese default
 * locale, which is why expected texts use a decimal comma and dd/MM/yyyy dates. ScriptError
 * carries a reason, the expression text and the 1-based position of the offending token.
 */
#include "platform/core/Environment.h"
#include "platform/script/Formatting.h"
#include "platform/script/Scope.h"
#include "platform/script/TemplateText.h"

#include <QtTest>

#include <limits>

using namespace platform::script;

namespace {

// A small report surrounding: one dataset with rows, two variables and a SUM aggregate.
class RowContext : public EvaluationContext {
public:
    // A field slot is the index into this list, so VALOR is 0, NOME 1 and DATA 2, and each row
    // must hold its values in that order.
    QStringList fieldNames{QStringLiteral("VALOR"), QStringLiteral("NOME"), QStringLiteral("DATA")};
    QVector<QVector<Value>> rows;
    // Index of the current row in rows; field() reads from it.
    int row = 0;
    int page = 3;
    // Counts bindField calls so a test can prove binding happens at compile time only.
    int bindCalls = 0;
    // Argument expressions of each SUM seen at compile time; the function slot is the index here.
    QVector<Subexpression> sums;

    int bindField(const QString& dataSet, const QString& field) override
    {
        ++bindCalls;
        // Only the dataset DS, in any case, is known; -1 reports an unknown field. indexOf is
        // case-sensitive, so field names must match exactly.
        if (dataSet.compare(QLatin1String("DS"), Qt::CaseInsensitive) != 0)
            return -1;
        return int(fieldNames.indexOf(field));
    }
    int bindVariable(const QString& name) override
    {
        if (name == QLatin1String("Page#"))
            return 0;
        if (name == QLatin1String("Titulo"))
            return 1;
        return -1;
    }
    int bindFunction(const QString& upperName, const ArgumentExpressions& args) override
    {
        if (upperName != QLatin1String("SUM") || args.size() != 1)
            return -1;
        // The first SUM compiled gets slot 0, the second slot 1, and so on.
        sums.append(args.at(0));
        return int(sums.size()) - 1;
    }
    Value field(int slot) override { return rows.at(row).at(slot); }
    // Slot 0 is Page# and yields page; every other slot yields the title text.
    Value variable(int slot) override { return slot == 0 ? Value(page) : Value(QStringLiteral("Vendas")); }
    Value callFunction(int slot, const ArgumentExpressions&) override
    {
        // the aggregate runs its argument over every row
        const int saved = row;
        Value total(0);
        for (row = 0; row < rows.size(); ++row)
            total = ops::binary(ops::Binary::Add, total, sums.at(slot).evaluate(*this));
        row = saved;
        return total;
    }
};

// Binds names through ctx when one is given and evaluates with it; otherwise it compiles and
// evaluates with no context.
Value eval(const Scope& scope, const QString& text, EvaluationContext* ctx = nullptr)
{
    Expression e = scope.compile(text, ctx);
    return ctx ? e.evaluate(*ctx) : e.evaluate();
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("shown");
        // Results are compared through toDisplayText, which shows Null as an empty string.
        QTest::newRow("precedence") << "2 + 3 * 4" << "14";
        QTest::newRow("parentheses") << "(2 + 3) * 4" << "20";
        QTest::newRow("left to right") << "10 - 4 - 3" << "3";
        QTest::newRow("division is real") << "7 / 2" << "3,5";
        // div, mod and * share one level and run left to right: 3 + (1 * 10) = 13.
        QTest::newRow("div mod") << "7 div 2 + 7 mod 2 * 10" << "13";
        QTest::newRow("unary minus") << "-2 * -3" << "6";
        QTest::newRow("real literal") << "1.25 + 1" << "2,25";
        QTest::newRow("text concat") << "'a' + 'b'" << "ab";
        QTest::newRow("quote doubled") << "'it''s'" << "it's";
        QTest::newRow("char code") << "'a'#65'b'" << "aAb";
        // #$41 is code 65 and #$FFFF is 65535, the largest 16-bit code accepted.
        QTest::newRow("hex char code") << "#$41#$FFFF = 'A'#65535" << "True";
        QTest::newRow("comparison") << "1 + 1 = 2" << "True";
        QTest::newRow("not equal") << "'a' <> 'b'" << "True";
        QTest::newRow("and or") << "(1 < 2) and (3 > 4) or (2 >= 2)" << "True";
        QTest::newRow("not binds tight") << "not (1 = 2) and True" << "True";
        QTest::newRow("case blind keywords") << "NOT FALSE AND true" << "True";
        QTest::newRow("null propagates") << "Null + 1" << "";
        QTest::newRow("null equals null") << "Null = Null" << "True";
        // An Integer overflow widens to Int64 instead of wrapping to a negative value.
        QTest::newRow("int overflow to int64") << "2147483647 + 1" << "2147483648";
        QTest::newRow("hex") << "$10 + 1" << "17";
        QTest::newRow("numeric text with number") << "'2' + 3" << "5";
        QTest::newRow("comment") << "1 { um } + 2" << "3";
        QTest::newRow("null is least") << "Null < 1" << "True";
        QTest::newRow("nothing below null") << "1 < Null" << "False";
        QTest::newRow("text order") << "'abc' < 'abd'" << "True";
        // Under the pt_BR locale '5,0' reads as the number 5.
        QTest::newRow("number equals numeric text") << "5 = '5,0'" << "True";
        QTest::newRow("number and other text") << "5 = 'x'" << "False";
        // With two integers, and is bitwise: 110 and 011 give 010, that is 2.
        QTest::newRow("bitwise on integers") << "6 and 3" << "2";
        // The right side is never evaluated once the left is False, so the division by zero does
        // not raise.
        QTest::newRow("short circuit") << "False and (1 div 0 = 1)" << "False";
    }
    void arithmetic()
    {
        QFETCH(QString, expr);
        QFETCH(QString, shown);
        Scope scope(false);
        QCOMPARE(eval(scope, expr).toDisplayText(), shown);
    }

    void errorsNamePosition_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("reason");
        // Positions are 1-based character offsets of the offending token: F of Foo is the fifth
        // character.
        QTest::newRow("unknown function") << "1 + Foo(2)" << 5 << "Função desconhecida: Foo";
        QTest::newRow("unknown name") << "1 + Bar" << 5 << "Identificador desconhecido: Bar";
        QTest::newRow("unclosed text") << "'abc" << 1 << "Texto sem aspas de fechamento";
        // A missing close paren is reported one past the end of the six-character text.
        QTest::newRow("missing paren") << "(1 + 2" << 7 << "Esperado ')'";
        QTest::newRow("trailing") << "1 2" << 3 << "Texto inesperado: 2";
        // The runtime error points at the div operator (character 7), not at the zero operand.
        QTest::newRow("division by zero") << "1 + 1 div (1 - 1)" << 7 << "Divisão por zero";
        // An empty reason means only the position (the * sign) and the message are checked.
        QTest::newRow("conversion") << "'abc' * 2" << 7 << "";
        QTest::newRow("unknown field") << "<DS.\"XYZ\">" << 1 << "Campo desconhecido: <DS.\"XYZ\">";
        QTest::newRow("unknown variable") << "<Nada>" << 1 << "Variável desconhecida: <Nada>";
        QTest::newRow("empty") << "  " << 1 << "Expressão vazia";
        QTest::newRow("chained comparison") << "1 < 2 < 3" << 7 << "Comparações seguidas precisam de parênteses";
        // and binds tighter than >, so 0 and 2 group first and the second > at character 13 chains
        // a comparison.
        QTest::newRow("pascal precedence") << "1 > 0 and 2 > 0" << 13 << "Comparações seguidas precisam de parênteses";
        QTest::newRow("hex char code too long") << "#$DDDDDDDD" << 1 << "Código de caractere inválido";
        // A code past 16 bits is refused at its # sign, here character 4 after the 'a' literal.
        QTest::newRow("hex char code past 16 bits") << "'a'#$10000" << 4 << "Código de caractere inválido";
        QTest::newRow("char code past 16 bits") << "#65536" << 1 << "Código de caractere inválido";
    }
    void errorsNamePosition()
    {
        QFETCH(QString, expr);
        QFETCH(int, position);
        QFETCH(QString, reason);
        Scope scope(false);
        RowContext ctx;
        // One row whose VALOR, NOME and DATA are known, so only the unknown names fail to bind.
        ctx.rows = {{Value(1), Value("x"), Value()}};
        try {
            eval(scope, expr, &ctx);
            QFAIL("no error");
        } catch (const ScriptError& e) {
            QCOMPARE(e.position(), position);
            QCOMPARE(e.expression(), expr);
            if (!reason.isEmpty())
                QCOMPARE(e.reason(), reason);
            // The full message must quote the expression so the reader can locate the error.
            QVERIFY(e.message().contains(expr));
        }
    }

    void fieldsVariablesAndAggregates()
    {
        Scope scope(false);
        RowContext ctx;
        ctx.rows = {{Value(10.5), Value("Ana"), Value::fromDate(QDate(2026, 12, 15))},
                    {Value(2), Value("Bia"), Value()}};
        // Compiling binds the field once: row 0 gives 10.5 * 2 = 21, and after moving to row 1 the
        // same Expression gives 2 * 2 = 4.
        Expression e = scope.compile(QStringLiteral("<DS.\"VALOR\"> * 2"), &ctx);
        QCOMPARE(ctx.bindCalls, 1);
        QCOMPARE(e.evaluate(ctx).toReal(), 21.0);
        ctx.row = 1;
        QCOMPARE(e.evaluate(ctx).toReal(), 4.0);
        QCOMPARE(ctx.bindCalls, 1); // bound once, read by slot

        // Angle brackets and the quotes around the field name are both optional, and the dataset
        // name goes to bindField as written.
        QCOMPARE(eval(scope, QStringLiteral("ds.\"NOME\" + '!'"), &ctx).toText(), QStringLiteral("Bia!"));
        QCOMPARE(eval(scope, QStringLiteral("<DS.NOME>"), &ctx).toText(), QStringLiteral("Bia"));
        QCOMPARE(eval(scope, QStringLiteral("<Page#> + 1"), &ctx).toInteger(), 4);
        QCOMPARE(eval(scope, QStringLiteral("Page# < 10"), &ctx).toBoolean(), true);
        QCOMPARE(eval(scope, QStringLiteral("<Titulo>"), &ctx).toText(), QStringLiteral("Vendas"));
        // A Null field value evaluates to Null rather than raising.
        QVERIFY(eval(scope, QStringLiteral("<DS.\"DATA\">"), &ctx).isNull());

        // Compiling hands the SUM argument to bindFunction with its own text, without the
        // surrounding call or trailing space.
        Expression sum = scope.compile(QStringLiteral("'Total: ' + SUM(<DS.\"VALOR\"> * 2) "), &ctx);
        QCOMPARE(ctx.sums.size(), 1);
        QCOMPARE(ctx.sums.at(0).text(), QStringLiteral("<DS.\"VALOR\"> * 2"));
        // '+' of a text and a number is numeric in the variant rules: the text is no number
        QVERIFY_THROWS_EXCEPTION(ScriptError, sum.evaluate(ctx));
        // SUM of VALOR over both rows is 10.5 + 2 = 12.5, which is above 12.
        QCOMPARE(eval(scope, QStringLiteral("sum(<DS.\"VALOR\">) > 12"), &ctx).toBoolean(), true);
    }

    void functionsAndArgumentCount()
    {
        Scope scope(false);
        QStringList seen;
        // The handler receives the called name upper-cased, whatever case the expression used, as
        // seen confirms.
        scope.addFunction(QStringLiteral("function Dobro(X: Real): Real"),
                          [&](const QString& name, const Arguments& a) {
                              seen << name;
                              return Value(a[0].toReal() * 2);
                          },
                          QStringLiteral("Teste"), QStringLiteral("Dobra"));
        // The default '-' fills the missing B, so Junta('a') yields a-.
        scope.addFunction(QStringLiteral("function Junta(A: String; B: String = '-'): String;"),
                          [](const QString&, const Arguments& a) { return Value(a[0].toText() + a[1].toText()); },
                          QStringLiteral("Teste"), QStringLiteral("Junta"));
        // CallMethod and FR_GROUP count as parameters, giving four, which the handler returns as
        // a.size().
        scope.addFunction(QStringLiteral("function Quatro(A: Real, CallMethod, FR_GROUP,  B:Integer): Integer"),
                          [](const QString&, const Arguments& a) { return Value(a.size()); },
                          QStringLiteral("Outra"), QString());
        QCOMPARE(eval(scope, QStringLiteral("dObRo(2) + DOBRO(1)")).toReal(), 6.0);
        QCOMPARE(seen, (QStringList{QStringLiteral("DOBRO"), QStringLiteral("DOBRO")}));
        QCOMPARE(eval(scope, QStringLiteral("Junta('a')")).toText(), QStringLiteral("a-"));
        QCOMPARE(eval(scope, QStringLiteral("Junta('a', 'b')")).toText(), QStringLiteral("ab"));
        QCOMPARE(eval(scope, QStringLiteral("Quatro(1, 2, 3, 4)")).toInteger(), 4);
        // Wrong argument counts fail at compile time, with the position at the function name.
        for (const char* bad : {"Dobro()", "Dobro(1, 2)", "Junta()", "Junta('a','b','c')", "Quatro(1, 2)"}) {
            try {
                scope.compile(QString::fromLatin1(bad));
                QFAIL(bad);
            } catch (const ScriptError& e) {
                QVERIFY2(e.reason().startsWith(QStringLiteral("Número de parâmetros incorreto")), bad);
                QCOMPARE(e.position(), 1);
            }
        }
        // Categories come in order of first registration, and functions() keeps registration
        // order, so index 2 is Quatro.
        QCOMPARE(scope.categories(), (QStringList{QStringLiteral("Teste"), QStringLiteral("Outra")}));
        QCOMPARE(int(scope.functionsOf(QStringLiteral("Teste")).size()), 2);
        QCOMPARE(scope.functions().at(2)->declaration.parameters.size(), 4);
    }

    void handlerErrorsCarryPosition()
    {
        Scope scope(false);
        // A platform::Exception thrown by a handler reaches the caller as a ScriptError that keeps
        // its reason and the position of the call, here character 5.
        scope.addFunction(QStringLiteral("function Falha(X: Real): Real"),
                          [](const QString&, const Arguments& a) -> Value {
                              a[0].toReal();
                              throw platform::Exception(QStringLiteral("falhou"));
                          },
                          QStringLiteral("Teste"), QString());
        try {
            eval(scope, QStringLiteral("1 + Falha(2)"));
            QFAIL("no error");
        } catch (const ScriptError& e) {
            QCOMPARE(e.reason(), QStringLiteral("falhou"));
            QCOMPARE(e.position(), 5);
        }
        try {
            eval(scope, QStringLiteral("Falha(Null)"));
            QFAIL("no error");
        } catch (const ScriptError& e) {
            // Passing Null where a Real is declared fails with a reason that mentions Null.
            QVERIFY(e.reason().contains(QStringLiteral("Null")));
        }
    }

    void declarations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("required");
        // A comma group such as X, Y: Real declares two parameters; required counts only those
        // without a default, so LeftZero gives 3 and 2.
        QTest::newRow("two reals") << "function Divide(X, Y: Real): Real" << "Divide" << 2 << 2;
        QTest::newRow("semicolons") << "function Nz(Value: Variant; ValueIfNull: Variant): Variant" << "Nz" << 2 << 2;
        QTest::newRow("const and blank") << "function Ceil(const X: Extended): Integer" << "Ceil" << 1 << 1;
        QTest::newRow("empty parens") << "function GetCodigoEmpresa() : String;" << "GetCodigoEmpresa" << 0 << 0;
        QTest::newRow("odd group") << "function Preenche(X, Y: String, CallMethod, FR_GROUP, Z:Integer):String"
                                   << "Preenche" << 5 << 5;
        QTest::newRow("default") << "function LeftZero(Const Text: string; Const Tam: word; Const RetQdoVazio: String = ''): string;"
                                 << "LeftZero" << 3 << 2;
        QTest::newRow("space before paren") << "function PrimeiroNome (Nome : String) : String" << "PrimeiroNome" << 1 << 1;
    }
    void declarations()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(int, required);
        const Declaration d = Declaration::parse(text);
        QCOMPARE(d.name, name);
        QCOMPARE(d.parameters.size(), count);
        QCOMPARE(d.requiredCount(), required);
        // The declaration keeps its source text verbatim, trailing semicolon included.
        QCOMPARE(d.text, text);
    }
    void declarationKinds()
    {
        const Declaration d = Declaration::parse(QStringLiteral("function DifDias(DataVenc:TDateTime, CallMethod, FR_GROUP,  DataAtual:TDateTime): String"));
        QCOMPARE(d.parameters.size(), 4);
        // CallMethod has no type of its own and takes TDateTime from DataAtual, the last name of
        // its comma group.
        QVERIFY(d.parameters.at(1).kind == Kind::DateTime);
        QVERIFY(d.result == Kind::Text);
        // A missing name or close paren is refused as a ScriptError.
        QVERIFY_THROWS_EXCEPTION(ScriptError, Declaration::parse(QStringLiteral("function (X: Real): Real")));
        QVERIFY_THROWS_EXCEPTION(ScriptError, Declaration::parse(QStringLiteral("function F(X: Real")));
    }

    void moduleList()
    {
        struct Module : FunctionModule {
            explicit Module(Scope& s) : FunctionModule(s)
            {
                s.addFunction(QStringLiteral("function Um: Integer"), [](const QString&, const Arguments&) { return Value(1); },
                              QStringLiteral("M"), QString());
            }
        };
        // addModuleClass registers a type once, so adding Module twice raises the count by one;
        // the module constructor adds its functions to each Scope built while it is registered.
        const int before = moduleClassCount();
        addModuleClass<Module>();
        addModuleClass<Module>();
        QCOMPARE(moduleClassCount(), before + 1);
        {
            Scope a, b;
            QVERIFY(a.find(QStringLiteral("um")));
            // Lookup is case-blind, and a parameterless function can be called with or without
            // parentheses.
            QCOMPARE(eval(b, QStringLiteral("Um + um()")).toInteger(), 2);
        }
        removeModuleClass<Module>();
        QCOMPARE(moduleClassCount(), before);
        // A Scope built after removeModuleClass no longer gets the module's function.
        Scope c;
        QVERIFY(!c.find(QStringLiteral("Um")));
    }

    void conversions()
    {
        QCOMPARE(Value(2.5).toInteger(), 2); // ties to even
        QCOMPARE(Value(3.5).toInteger(), 4);
        // Text converts with the pt_BR decimal comma; a dot is refused with ConversionError.
        QCOMPARE(Value("1,5").toReal(), 1.5);
        QVERIFY_THROWS_EXCEPTION(ConversionError, Value("1.5").toReal());
        // Null converts neither to text nor to a number and throws instead.
        QVERIFY_THROWS_EXCEPTION(ConversionError, Value().toText());
        QVERIFY_THROWS_EXCEPTION(ConversionError, Value().toReal());
        // Currency is kept as an integer scaled by 10000, rounded: 1234.56789 becomes 12345679.
        QCOMPARE(Value::fromCurrency(1234.56789).toCurrencyScaled(), qint64(12345679));
        QCOMPARE(Value::fromCurrency(1.5).toText(), QStringLiteral("1,5"));
        // Text shows limited digits, so the binary error in 0.1 + 0.2 does not appear.
        QCOMPARE(Value(0.1 + 0.2).toText(), QStringLiteral("0,3"));
        QCOMPARE(Value(1e20).toText(), QStringLiteral("1E20"));
        QCOMPARE(Value(1.5e-7).toText(), QStringLiteral("1,5E-7"));
        QCOMPARE(Value(true).toText(), QStringLiteral("True"));
        QCOMPARE(Value("true").toBoolean(), true);
        // Dates are days since 30/12/1899: 15/12/2026 is day 46371, and 06:00 adds a quarter, .25.
        QCOMPARE(Value::fromDate(QDate(1899, 12, 30)).toReal(), 0.0);
        QCOMPARE(Value::fromDateTime(QDateTime(QDate(2026, 12, 15), QTime(6, 0))).toReal(), 46371.25);
        QCOMPARE(Value::fromDateTime(46371.25).toText(), QStringLiteral("15/12/2026 06:00:00"));
        // A whole-day value prints as a date only; a fraction adds the time.
        QCOMPARE(Value::fromDateTime(46371.0).toText(), QStringLiteral("15/12/2026"));
        QCOMPARE(Value("15/12/2026").toDateTime(), 46371.0);
        QCOMPARE(Value("15/12/2026 06:00").toDateTime(), 46371.25);
        // For -1.25 the integer part -1 gives the day before day 0 and the .25 still counts
        // forward to 06:00.
        QCOMPARE(Value::dateTimeFromDays(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
        QVERIFY(Value::fromVariant(QVariant(QMetaType(QMetaType::Int))).isNull());
        QCOMPARE(Value::fromVariant(QVariant(QDate(2026, 12, 15))).toReal(), 46371.0);
        // A qlonglong variant keeps the Int64 type instead of narrowing.
        QVERIFY(Value::fromVariant(QVariant(qlonglong(5))).type() == Value::Type::Int64);
    }

    void currencyArithmetic()
    {
        using ops::Binary;
        // Currency with Currency stays Currency; Currency times Integer too, 2.25 * 3 = 6.75
        // scaled to 67500; Currency with a Real becomes Real.
        const Value a = Value::fromCurrency(1.5), b = Value::fromCurrency(2.25);
        const Value sum = ops::binary(Binary::Add, a, b);
        QVERIFY(sum.type() == Value::Type::Currency);
        QCOMPARE(sum.toText(), QStringLiteral("3,75"));
        const Value product = ops::binary(Binary::Multiply, b, Value(3));
        QVERIFY(product.type() == Value::Type::Currency);
        QCOMPARE(product.toCurrencyScaled(), qint64(67500));
        QVERIFY(ops::binary(Binary::Add, a, Value(0.1)).type() == Value::Type::Real);
        QCOMPARE(ops::compare(Value::fromCurrency(0.3), Value(0.3)), 0);
        // 2^62 * 4 overflows Int64, so the product becomes Real.
        const Value big = ops::binary(Binary::Multiply, Value(qint64(1) << 62), Value(4));
        QVERIFY(big.type() == Value::Type::Real);
    }

    // A currency meets an integer too large to scale: the result is the real sum, and
    // comparisons hold, instead of a wrapped value.
    void currencyWithHugeIntegers_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("shown");
        // 2.5 + 10^15 cannot be scaled, since 10^15 * 10000 = 10^19 exceeds the Int64 maximum of
        // about 9.22e18, so the sum is real and still compares correctly.
        QTest::newRow("sum") << "<DS.\"VALOR\"> + 1000000000000000 > 1000000000000002" << "True";
        QTest::newRow("difference") << "<DS.\"VALOR\"> - 1000000000000000 < -999999999999990" << "True";
        QTest::newRow("product") << "<DS.\"VALOR\"> * 1000000000000000 > 0" << "True";
        QTest::newRow("less") << "<DS.\"VALOR\"> < 1000000000000000" << "True";
        QTest::newRow("greater") << "1000000000000000 > <DS.\"VALOR\">" << "True";
        QTest::newRow("negative") << "<DS.\"VALOR\"> > -1000000000000000" << "True";
        QTest::newRow("equal") << "<DS.\"VALOR\"> = 1000000000000000" << "False";
        QTest::newRow("int64 limit") << "<DS.\"VALOR\"> < 9223372036854775807" << "True";
        // A small integer still fits the scale, giving the currency 1002,5.
        QTest::newRow("fits") << "<DS.\"VALOR\"> + 1000" << "1002,5";
    }
    void currencyWithHugeIntegers()
    {
        QFETCH(QString, expr);
        QFETCH(QString, shown);
        Scope scope(false);
        RowContext ctx;
        ctx.rows = {{Value::fromCurrency(2.5), Value("x"), Value()}};
        QCOMPARE(eval(scope, expr, &ctx).toDisplayText(), shown);
        // Comparing against the Int64 extremes orders correctly instead of wrapping.
        QCOMPARE(ops::compare(Value::fromCurrency(2.5), Value(std::numeric_limits<qint64>::min())), 1);
        QCOMPARE(ops::compare(Value(std::numeric_limits<qint64>::max()), Value::fromCurrency(-2.5)), 1);
    }

    void dateArithmetic()
    {
        Scope scope(false);
        RowContext ctx;
        ctx.rows = {{Value(1), Value("x"), Value::fromDate(QDate(2026, 12, 15))}};
        // Adding a number to a date keeps DateTime, while subtracting two dates gives Real days,
        // here 3.
        const Value next = eval(scope, QStringLiteral("<DS.\"DATA\"> + 1"), &ctx);
        QVERIFY(next.type() == Value::Type::DateTime);
        QCOMPARE(next.toText(), QStringLiteral("16/12/2026"));
        const Value span = eval(scope, QStringLiteral("<DS.\"DATA\"> - (<DS.\"DATA\"> - 3)"), &ctx);
        QVERIFY(span.type() == Value::Type::Real);
        QCOMPARE(span.toInteger(), 3);
        // A date compares equal to the same date written as pt_BR text.
        QCOMPARE(eval(scope, QStringLiteral("<DS.\"DATA\"> = '15/12/2026'"), &ctx).toBoolean(), true);
    }

    void pictureFormats_data()
    {
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // Whatever the picture writes, output uses pt_BR separators: a dot for thousands and a
        // comma for decimals.
        QTest::newRow("thousands") << "#,##0.00" << 1234.5 << "1.234,50";
        QTest::newRow("negative") << "#,##0.00" << -1234.5 << "-1.234,50";
        QTest::newRow("millions") << "#,##0.00" << 1234567.891 << "1.234.567,89";
        QTest::newRow("zeros") << "000" << 7.0 << "007";
        // # digits drop the leading zero, so 0.5 shows as ,5.
        QTest::newRow("hash") << "#.##" << 0.5 << ",5";
        QTest::newRow("literal") << "'R$ '#,##0.00" << 5.0 << "R$ 5,00";
        // Sections are positive;negative;zero, and the negative section adds no minus sign of its
        // own.
        QTest::newRow("sections") << "0.00;(0.00);zero" << -2.0 << "(2,00)";
        QTest::newRow("zero section") << "0.00;(0.00);'zero'" << 0.0 << "zero";
        QTest::newRow("exponent") << "0.00E+00" << 12345.0 << "1,23E+04";
        // The picture rounds 2.5 up to 3, unlike toInteger, which ties to even.
        QTest::newRow("rounding") << "0" << 2.5 << "3";
        // Literal characters sit between digit places, splitting 123456 into 123-456.
        QTest::newRow("mask") << "000-000" << 123456.0 << "123-456";
        // An empty picture falls back to the general number form.
        QTest::newRow("empty") << "" << 1.5 << "1,5";
    }
    void pictureFormats()
    {
        QFETCH(QString, fmt);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(format::picture(fmt, value), shown);
    }

    void bindingErrorsAndLimits()
    {
        // Bind methods that throw are turned into ScriptErrors keeping the reason and the position
        // of the reference.
        struct Strict : EvaluationContext {
            int bindField(const QString& dataSet, const QString&) override
            {
                throw ScriptError(QStringLiteral("o conjunto de dados \"%1\" não existe").arg(dataSet));
            }
            int bindVariable(const QString&) override { throw platform::Exception(QStringLiteral("sem variáveis")); }
        } strict;
        Scope scope(false);
        try {
            scope.compile(QStringLiteral("1 + <X.\"A\">"), &strict);
            QFAIL("no error");
        } catch (const ScriptError& e) {
            QCOMPARE(e.reason(), QStringLiteral("o conjunto de dados \"X\" não existe"));
            QCOMPARE(e.position(), 5);
        }
        try {
            scope.compile(QStringLiteral("<Page>"), &strict);
            QFAIL("no error");
        } catch (const ScriptError& e) {
            QCOMPARE(e.reason(), QStringLiteral("sem variáveis"));
            QCOMPARE(e.position(), 1);
        }
        // pathological texts are refused, not a crash
        QVERIFY_THROWS_EXCEPTION(ScriptError, scope.compile(QString(100000, QLatin1Char('(')) + QLatin1Char('1')));
        QVERIFY_THROWS_EXCEPTION(ScriptError, scope.compile(QString(100000, QLatin1Char('-')) + QLatin1Char('1')));
        RowContext ctx;
        ctx.rows = {{Value(1), Value("x"), Value()}};
        QStringList terms;
        for (int i = 0; i < 5000; ++i)
            terms << QStringLiteral("<DS.\"VALOR\">");
        // 5000 field terms exceed the engine's limit, while 5000 constant ones fold into one
        // constant and compile.
        QVERIFY_THROWS_EXCEPTION(ScriptError, scope.compile(terms.join(QLatin1Char('+')), &ctx));
        // constants fold, so a long constant sum is fine
        QStringList ones(5000, QStringLiteral("1"));
        QCOMPARE(scope.compile(ones.join(QLatin1Char('+'))).evaluate().toInteger(), 5000);
        QVERIFY(scope.compile(ones.join(QLatin1Char('+'))).isConstant());
    }

    void localeParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::newRow("date") << "15/12/2026" << "date" << "15/12/2026";
        QTest::newRow("date no year") << "1/2" << "date" << "01/02/2026";
        QTest::newRow("date two-digit year") << "1/2/30" << "date" << "01/02/2030";
        QTest::newRow("date old two-digit year") << "1/2/99" << "date" << "01/02/1999";
        QTest::newRow("date invalid") << "31/02/2026" << "date" << "";
        QTest::newRow("date wrong separator") << "15-12-2026" << "date" << "";
        QTest::newRow("time") << "8:05" << "time" << "08:05:00";
        QTest::newRow("time seconds") << "23:59:59" << "time" << "23:59:59";
        // A 12-hour time with PM is accepted, while 24:00 is out of range and refused.
        QTest::newRow("time pm") << "1:30 PM" << "time" << "13:30:00";
        QTest::newRow("time out of range") << "24:00" << "time" << "";
        QTest::newRow("datetime") << "15/12/2026 18:00:00" << "datetime" << "15/12/2026 18:00:00";
        // Surrounding spaces and an exponent are accepted; a thousands separator or trailing
        // letters are refused.
        QTest::newRow("number") << " -1,5e3 " << "number" << "-1500";
        QTest::newRow("number grouping refused") << "1.234,5" << "number" << "";
        QTest::newRow("number text refused") << "12abc" << "number" << "";
    }
    void localeParsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        // The clock is fixed so dates without a year take 2026, and two-digit years give 2030 for
        // 30 and 1999 for 99.
        platform::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        double v = 0;
        bool ok = false;
        if (kind == QLatin1String("date"))
            ok = format::parseDate(text, &v);
        else if (kind == QLatin1String("time"))
            ok = format::parseTime(text, &v);
        else if (kind == QLatin1String("datetime"))
            ok = format::parseDateTime(text, &v);
        else
            ok = format::parseNumber(text, &v);
        // Reset before any comparison, since a failing QCOMPARE returns early and would leave the
        // clock fixed for later tests.
        platform::setCurrentDateTime(QDateTime());
        QCOMPARE(ok, !shown.isEmpty());
        if (!ok)
            return;
        if (kind == QLatin1String("number"))
            QCOMPARE(format::general(v), shown);
        else if (kind == QLatin1String("time"))
            QCOMPARE(format::time(v), shown);
        else
            QCOMPARE(format::dateTime(v), shown);
    }

    void templateSplitting()
    {
        // Brackets inside a quoted string do not end an expression, and the empty [] and the
        // unclosed [ stay literal text joined with the tail, giving five parts.
        const auto parts = splitTemplate(QStringLiteral("Total: [SUM(<DS.\"VALOR\">)] em [IIF(1 = 1, '[x]', 'y')] [] fim ["));
        QCOMPARE(parts.size(), 5);
        QVERIFY(!parts.at(0).isExpression);
        QCOMPARE(parts.at(0).text, QStringLiteral("Total: "));
        QVERIFY(parts.at(1).isExpression);
        QCOMPARE(parts.at(1).text, QStringLiteral("SUM(<DS.\"VALOR\">)"));
        QCOMPARE(parts.at(1).offset, 8);
        QCOMPARE(parts.at(2).text, QStringLiteral(" em "));
        QCOMPARE(parts.at(3).text, QStringLiteral("IIF(1 = 1, '[x]', 'y')"));
        QCOMPARE(parts.at(4).text, QStringLiteral(" [] fim ["));
        QVERIFY(!hasExpressions(QStringLiteral("sem nada")));
        // An empty template yields an empty list rather than one empty text part.
        QVERIFY(splitTemplate(QString()).isEmpty());
    }
};

QTEST_MAIN(TestEngine)
#include "test_engine.moc"
