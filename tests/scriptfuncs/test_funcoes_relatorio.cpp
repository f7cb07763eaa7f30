/*
 * Checks the report module's script functions by compiling each expression in a fresh Scope and
 * reading the result, with a fake one-row dataset supplying fields written as DS."…". initTestCase
 * registers the module, sets the locale to Brazilian Portuguese, points the program folder at a
 * temporary folder and fixes the clock at 15/12/2026 10:30, so every expected date, decimal comma
 * and default below depends on that setup. The data-driven slots pair an expression either with
 * its expected display text or with text its ScriptError must contain. The file tests read and
 * rewrite the dates file under the program folder's Config path, so each one first removes or
 * prepares that path.
 */
#include "platform/core/Environment.h"
#include "scriptfuncs/UntFuncoesRelatorio.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace platform::script;

namespace {

// Turns a date into the day number the script language uses, as text, so a row can put a literal
// date into an expression; for 15/12/2026 this is the same number the file tests write as 46371.
QString dia(const QDate& d) { return QString::number(qint64(Value::daysFromDate(d))); }

// Fields of one row, as a report's dataset gives them.
class Linha : public EvaluationContext {
public:
    // Field values by name; initTestCase fills it, and a name absent here cannot be bound.
    QHash<QString, Value> campos;
    // Bound names in slot order, so a slot number is an index into this list.
    QStringList nomes;
    // Only dataset DS is known; an unknown dataset or field gives -1. Each call appends the name,
    // so binding the same field twice takes two slots that read the same value.
    int bindField(const QString& dataSet, const QString& field) override
    {
        if (dataSet != QLatin1String("DS") || !campos.contains(field))
            return -1;
        nomes << field;
        return int(nomes.size()) - 1;
    }
    // Reads by name through the slot, so the value comes from campos as it is when evaluated, not
    // when compiled.
    Value field(int slot) override { return campos.value(nomes.at(slot)); }
};

} // namespace

// Every slot runs with the Brazilian locale and the fixed clock, so numbers show a decimal comma
// (0,25) and dates show as dd/MM/yyyy.
class TestFuncoesRelatorio : public QObject {
    Q_OBJECT

    Value avaliar(const QString& expr)
    {
        // A new Scope per call still sees the module's functions, because registration is global
        // and done once in initTestCase.
        Scope scope;
        // The row is passed at compile time so DS field references can be bound to slots, and
        // again at evaluation so those slots can be read.
        Expression e = scope.compile(expr, &m_linha);
        return e.evaluate(m_linha);
    }

    // Shared by every slot; its fields are set once and never changed.
    Linha m_linha;
    // Temporary program folder; the Config path and the dates file are built from it.
    QString m_pasta;

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Registering a second time must not add the category again, which registration() checks
        // through scope.categories().
        RegistrarFuncoesRelatorio();
        RegistrarFuncoesRelatorio(); // listed once
        m_pasta = testsupport::tempFolder();
        platform::setProgramFolder(m_pasta);
        // Fixed clock for LerData's defaults and DifDias; init() sets it again before each slot.
        platform::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        // A field that exists but holds null, for the rows that pass a null through a field rather
        // than the Null literal.
        m_linha.campos.insert(QStringLiteral("NULO"), Value());
        m_linha.campos.insert(QStringLiteral("VENC"), Value::fromDate(QDate(2026, 12, 10)));
        m_linha.campos.insert(QStringLiteral("ATUAL"), Value::fromDate(QDate(2026, 12, 15)));
        // A currency value, so Extenso and Nz can be checked with a currency argument as well as a
        // real one.
        m_linha.campos.insert(QStringLiteral("VALOR"), Value::fromCurrency(1234.56));
    }
    // Resets the clock because ages() moves it per row, and later slots expect 15/12/2026 again.
    void init() { platform::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 30))); }

    void registration()
    {
        Scope scope;
        QCOMPARE(scope.categories(), QStringList{CategoriaFuncoesEspeciais});
        const auto funcs = scope.functionsOf(QStringLiteral("Funções Especiais"));
        // The module lists 38 functions in a fixed order; the indexes checked below depend on that
        // order.
        QCOMPARE(int(funcs.size()), 38);
        QCOMPARE(funcs.front()->declaration.text, QStringLiteral("function Extenso(Numero: Real): String"));
        QCOMPARE(funcs.front()->description, QStringLiteral("Retorna o valor por extenso"));
        QCOMPARE(funcs.at(15)->declaration.text,
                 QStringLiteral("function DifDias(DataVenc:TDateTime, CallMethod, FR_GROUP,  DataAtual:TDateTime): String"));
        // Declaration texts are kept exactly as written, including the trailing semicolon and the
        // space before the colon.
        QCOMPARE(funcs.at(29)->declaration.text, QStringLiteral("function GetCodigoEmpresa() : String;"));
        QCOMPARE(funcs.at(35)->declaration.text,
                 QStringLiteral("function LeftZero(Const Text: string; Const Tam: word; Const RetQdoVazio: String = ''): string;"));
        // Only two of the three parameters count as required, because RetQdoVazio has a default
        // value.
        QCOMPARE(funcs.at(35)->declaration.requiredCount(), 2);
        QCOMPARE(funcs.at(13)->description,
                 QStringLiteral("Abrevia nomes. Ex: Maria Aparecida Souza da Silva vira Maria A. S. da Silva."));
        QCOMPARE(funcs.back()->declaration.name, QStringLiteral("TrocaVirgulaPorPonto"));

        // a report adds its own function beside the module, under its own category
        scope.addFunction(QStringLiteral("function QuotedStr(const S: string): string"),
                          [](const QString& name, const Arguments& a) {
                              // The handler receives the name upper-cased whatever case the script
                              // uses, which is why the call below written as quotedSTR still
                              // matches.
                              return name == QLatin1String("QUOTEDSTR") ? Value(FuncoesRelatorio::QuotedStr2(a[0].toText()))
                                                                        : Value();
                          },
                          QStringLiteral("Minhas Funções"), QStringLiteral("Retorna uma String entre aspas."));
        // A function added under a new category makes that category appear after the module's one.
        QCOMPARE(scope.categories(), (QStringList{CategoriaFuncoesEspeciais, QStringLiteral("Minhas Funções")}));
        // QuotedStr2 wraps the text in single quotes and doubles each quote inside, so O'Brien
        // becomes 'O''Brien'.
        QCOMPARE(scope.compile(QStringLiteral("quotedSTR('O''Brien')")).evaluate().toText(), QStringLiteral("'O''Brien'"));
        // An empty text still gets its pair of quotes.
        QCOMPARE(scope.compile(QStringLiteral("QuotedStr('')")).evaluate().toText(), QStringLiteral("''"));
    }

    void handlerUpperCasesTheName()
    {
        // The module is built on a Scope created with false rather than with the default.
        Scope scope(false);
        TFuncoesRelatorio modulo(scope);
        const Value args[] = {Value(1)};
        // CallMethod takes the name in any case: lowercase extenso reaches the same code as
        // Extenso.
        QCOMPARE(modulo.CallMethod(QStringLiteral("extenso"), Arguments(args, 1)).toText(), QStringLiteral("um real"));
        // An unknown name gives a null value rather than an error.
        QVERIFY(modulo.CallMethod(QStringLiteral("NENHUMA"), Arguments(args, 1)).isNull());
    }

    void results_data()
    {
        // The expression compiled by avaliar.
        QTest::addColumn<QString>("expr");
        // Expected text from toDisplayText, with the Brazilian decimal comma.
        QTest::addColumn<QString>("esperado");
        // amounts in words
        QTest::newRow("extenso 0") << "Extenso(0)" << "";
        // Zero and null both give an empty text, while values between zero and 0,01 are refused
        // (see refusals_data).
        QTest::newRow("extenso null") << "Extenso(Null)" << "";
        QTest::newRow("extenso null field") << "Extenso(<DS.\"NULO\">)" << "";
        QTest::newRow("extenso 0.01") << "Extenso(0.01)" << "um centavo";
        QTest::newRow("extenso 0.5") << "Extenso(0.5)" << "cinqüenta centavos";
        QTest::newRow("extenso 1") << "Extenso(1)" << "um real";
        QTest::newRow("extenso 1.01") << "Extenso(1.01)" << "um real e um centavo";
        QTest::newRow("extenso 21") << "Extenso(21)" << "vinte e um reais";
        QTest::newRow("extenso 100") << "Extenso(100)" << "cem reais";
        // The expected texts are compared exactly, including the leading blank before "cento" and
        // the double blank before "reais" in the rows below.
        QTest::newRow("extenso 101") << "Extenso(101)" << " cento e um reais";
        QTest::newRow("extenso 1000") << "Extenso(1000)" << "um mil reais";
        QTest::newRow("extenso 1001") << "Extenso(1001)" << "um mil um reais";
        QTest::newRow("extenso 100000") << "Extenso(100000)" << "cem mil  reais";
        QTest::newRow("extenso 120000") << "Extenso(120000)" << " cento e vinte mil  reais";
        QTest::newRow("extenso 1000000") << "Extenso(1000000)" << "um milhão reais";
        QTest::newRow("extenso 2000000") << "Extenso(2000000)" << "dois milhões reais";
        QTest::newRow("extenso 1234.56") << "Extenso(1234.56)"
                                         << "um mil duzentos e trinta e quatro reais e cinqüenta e seis centavos";
        QTest::newRow("extenso currency field") << "extenso(<DS.\"VALOR\">)"
                                                << "um mil duzentos e trinta e quatro reais e cinqüenta e seis centavos";
        // The largest accepted amount, 4294967295; one more is refused in refusals_data.
        QTest::newRow("extenso max") << "EXTENSO(4294967295)"
                                     << "quatro bilhões duzentos e noventa e quatro milhões novecentos e sessenta e "
                                        "sete mil duzentos e noventa e cinco reais";
        // numbers
        QTest::newRow("divide by 0") << "Divide(1, 0)" << "0";
        // A zero or null divisor gives 0 instead of an error; a null dividend is refused.
        QTest::newRow("divide by null") << "Divide(1, Null)" << "0";
        QTest::newRow("divide") << "Divide(1, 4)" << "0,25";
        QTest::newRow("nz null") << "Nz(Null, 5)" << "5";
        QTest::newRow("nz null 0") << "Nz(<DS.\"NULO\">, 0)" << "0";
        // An empty text is not null, so Nz returns it unchanged instead of the 0.
        QTest::newRow("nz empty text") << "Nz('', 0)" << "";
        QTest::newRow("ceil 1.2") << "Ceil(1.2)" << "2";
        QTest::newRow("ceil -1.2") << "Ceil(-1.2)" << "-1";
        QTest::newRow("ceil 2") << "Ceil(2)" << "2";
        QTest::newRow("formatarcurr") << "FormatarCurr('#,##0.00', 1234.5)" << "1.234,50";
        // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3.
        QTest::newRow("roundx 2.5") << "roundx(2.5, 0, 0, 0)" << "3";
        QTest::newRow("roundx -2.5") << "roundx(-2.5, 0, 0, 0)" << "-3";
        QTest::newRow("roundx 0.125") << "roundx(0.125, 2, 0, 0)" << "0,13";
        QTest::newRow("roundx -0.125") << "roundx(-0.125, 2, 0, 0)" << "-0,13";
        // A negative digit count rounds to tens: 1234.5 gives 1230.
        QTest::newRow("roundx tens") << "roundx(1234.5, -1, 0, 0)" << "1230";
        QTest::newRow("roundx 1.005") << "roundx(1.005, 2, 0, 0)" << "1";
        QTest::newRow("roman 4") << "RomanNum(4)" << "IV";
        QTest::newRow("roman 9") << "RomanNum(9)" << "IX";
        QTest::newRow("roman 14") << "RomanNum(14)" << "XIV";
        QTest::newRow("roman 1994") << "RomanNum(1994)" << "MCMXCIV";
        QTest::newRow("roman 3999") << "RomanNum(3999)" << "MMMCMXCIX";
        // Above 3999 the thousands are written as repeated M: 4000 is MMMM and 9999 is nine M
        // followed by CMXCIX.
        QTest::newRow("roman 4000") << "RomanNum(4000)" << "MMMM";
        QTest::newRow("roman 9999") << "RomanNum(9999)" << "MMMMMMMMMCMXCIX";
        // Only 1 to 9999 are converted; 0 and 10000 give the text Error!.
        QTest::newRow("roman 0") << "RomanNum(0)" << "Error!";
        QTest::newRow("roman 10000") << "RomanNum(10000)" << "Error!";
        QTest::newRow("bool true") << "StrToBoolean('true')" << "True";
        QTest::newRow("bool On") << "StrToBoolean('On')" << "True";
        // Only the first character seems to count: 'o' is true like 'On', but a leading blank
        // makes ' TRUE' false, and 'S' is false.
        QTest::newRow("bool o") << "StrToBoolean('o')" << "True";
        QTest::newRow("bool 1") << "StrToBoolean('1')" << "True";
        QTest::newRow("bool blank") << "StrToBoolean(' TRUE')" << "False";
        QTest::newRow("bool S") << "StrToBoolean('S')" << "False";
        QTest::newRow("bool 0") << "StrToBoolean('0')" << "False";
        QTest::newRow("troca") << "TrocaVirgulaPorPonto('1,5', ',', '.')" << "1.5";
        // An empty replacement removes the separator: '1,5' becomes '15'.
        QTest::newRow("troca empty") << "TrocaVirgulaPorPonto('1,5', ',', '')" << "15";
        QTest::newRow("troca blank") << "TrocaVirgulaPorPonto(' ', ',', '.')" << "";
        // A two-character search text leaves '1,5' unchanged even though ',5' occurs in it.
        QTest::newRow("troca long De") << "TrocaVirgulaPorPonto('1,5', ',5', '.')" << "1,5";
        // texts and names
        QTest::newRow("primaiuscula empty") << "PriMaiuscula('')" << "";
        QTest::newRow("primaiuscula null") << "PriMaiuscula(Null)" << "";
        // Only A–Z and a–z change case: Ã stays upper-case in the rest of the word, and a
        // lower-case á is not raised at the start.
        QTest::newRow("primaiuscula") << "PriMaiuscula('jOÃO SILVA')" << "JoÃo silva";
        QTest::newRow("primaiuscula accent") << "PriMaiuscula('ÁBC')" << "Ábc";
        QTest::newRow("primaiuscula lower accent") << "PriMaiuscula('ábc')" << "ábc";
        QTest::newRow("cpf") << "FormataCPF('abcdefghijk')" << "abc.def.ghi-jk";
        // The separators are placed even when the text is too short, so 'abc' gives 'abc..-'.
        QTest::newRow("cpf short") << "FormataCPF('abc')" << "abc..-";
        QTest::newRow("cgc") << "FormataCGC('abcdefghijklmn')" << "ab.cde.fgh/ijkl-mn";
        QTest::newRow("sobrenome") << "Sobrenome('Alfa Bravo Eco')" << "Bravo Eco";
        // A single word is returned whole, and a leading blank makes the first word empty, so the
        // rest is the whole name.
        QTest::newRow("sobrenome one") << "Sobrenome('Alfa')" << "Alfa";
        QTest::newRow("sobrenome lead") << "Sobrenome(' Alfa Bravo')" << "Alfa Bravo";
        QTest::newRow("primeiro") << "PrimeiroNome('Alfa Bravo Eco')" << "Alfa";
        // With no blank after the first word, or with a leading blank, the result is empty.
        QTest::newRow("primeiro one") << "PrimeiroNome('Alfa')" << "";
        QTest::newRow("primeiro lead") << "PrimeiroNome(' Alfa')" << "";
        // Only the listed accented letters lose their accents; è, ì, ñ and Ñ stay as they are.
        QTest::newRow("acentos") << "RemoveAcentos('àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ èìñÑ')"
                                 << "aaeouaoaeioucuAAEOUAOAEIOUCU èìñÑ";
        // First and last names stay whole, as does Eco here, while other middle names become an
        // initial and a dot.
        QTest::newRow("abrevia") << "AbreviaNome('Alfa Bravo Eco Delta Gama')" << "Alfa B. Eco D. Gama";
        // Surrounding blanks are dropped and a two-word name is not abbreviated.
        QTest::newRow("abrevia two") << "AbreviaNome('  Alfa Bravo ')" << "Alfa Bravo";
        QTest::newRow("abrevia one") << "AbreviaNome('Alfa')" << "Alfa";
        QTest::newRow("replicate") << "Replicate('ab', 3)" << "ababab";
        QTest::newRow("replicate 0") << "Replicate('x', 0)" << "";
        QTest::newRow("preenche") << "Preenche('AB', '*', 5, 0, 0)" << "AB***";
        QTest::newRow("preenche cut") << "Preenche('ABCDEF', '*', 3, 0, 0)" << "ABC";
        // A longer fill text repeats and is cut at the width: 'AB' + 'xyx' makes five characters.
        QTest::newRow("preenche xy") << "Preenche('AB', 'xy', 5, 0, 0)" << "ABxyx";
        // A width of 0 gives an empty text whatever the last two arguments are.
        QTest::newRow("preenche 0") << "Preenche('AB', '*', 0, 9, 9)" << "";
        QTest::newRow("quoted2") << "QuotedStr2('it''s')" << "'it''s'";
        QTest::newRow("padr") << "PadR('abc', 5)" << "abc  ";
        QTest::newRow("padl") << "PadL('abc', 5)" << "  abc";
        QTest::newRow("padr cut") << "PadR('abcdef', 3)" << "abc";
        // PadL cuts from the left end just like PadR, so both keep 'abc'.
        QTest::newRow("padl cut") << "PadL('abcdef', 3)" << "abc";
        QTest::newRow("leftcaracter") << "LeftCaracter('  12', '0', 3)" << "00012";
        // A text of blanks only gives an empty result instead of padding.
        QTest::newRow("leftcaracter empty") << "LeftCaracter('   ', '0', 3)" << "";
        QTest::newRow("leftzero") << "LeftZero(' 42 ', 5)" << "00042";
        // Leading zeros are stripped before padding: '000123' becomes '123', then '0123'.
        QTest::newRow("leftzero strip") << "LeftZero('000123', 4)" << "0123";
        QTest::newRow("leftzero cut") << "LeftZero('123456', 4)" << "1234";
        QTest::newRow("leftzero empty dash") << "LeftZero('', 3, '-')" << "---";
        QTest::newRow("leftzero empty") << "LeftZero('', 3)" << "";
        // The width is taken as a 16-bit word, so 65539 wraps to 65539 − 65536 = 3 and '7' becomes
        // '007'.
        QTest::newRow("leftzero word") << "LeftZero('7', 65539)" << "007";
        QTest::newRow("perform") << "Perform(4294967297, 0, 0)" << "0";
        // dates on 15/12/2026
        QTest::newRow("difhora") << "DifHora('08:00:00', '17:30:00')" << "09:30:00";
        // Equal times give zero.
        QTest::newRow("difhora equal") << "DifHora('08:00:00', '08:00:00')" << "00:00:00";
        QTest::newRow("difhora midnight") << "DifHora('22:00:00', '02:00:00')" << "03:59:59";
        // Five days between the due date 10/12 and the current date 15/12.
        QTest::newRow("difdias") << "DifDias(" + dia(QDate(2026, 12, 10)) + ", " + dia(QDate(2026, 12, 15)) + ", 0, 0)" << "5";
        // The third and fourth arguments do not change the result: a null field and 1 give the
        // same 5 as 0 and 0.
        QTest::newRow("difdias fields") << "DifDias(<DS.\"VENC\">, <DS.\"ATUAL\">, <DS.\"NULO\">, 1)" << "5";
        // A due date after the current date gives the text erro instead of a negative count.
        QTest::newRow("difdias swapped") << "DifDias(<DS.\"ATUAL\">, <DS.\"VENC\">, 0, 0)" << "erro";
        QTest::newRow("difdias equal") << "DifDias(<DS.\"ATUAL\">, <DS.\"ATUAL\">, 0, 0)" << "0";
        // Fractions of a day are kept: half a day shows as 0,5.
        QTest::newRow("difdias half") << "DifDias(<DS.\"ATUAL\">, <DS.\"ATUAL\"> + 0.5, 0, 0)" << "0,5";
        QTest::newRow("nomedomes") << "NomedoMes(<DS.\"ATUAL\">)" << "Dezembro";
        QTest::newRow("nomedomes march") << "NomedoMes(" + dia(QDate(2026, 3, 1)) + ")" << "Março";
        QTest::newRow("dataextenso") << "DataExtenso(<DS.\"ATUAL\">)" << "Terça-feira, 15 de Dezembro de 2026";
        QTest::newRow("dataextenso sunday") << "DataExtenso(" + dia(QDate(2026, 1, 4)) + ")"
                                            << "Domingo, 4 de Janeiro de 2026";
        // Saturday and Sunday move forward to Monday 21/12; a Friday is returned unchanged.
        QTest::newRow("util saturday") << "ProximoDiaUtil(" + dia(QDate(2026, 12, 19)) + ")" << "21/12/2026";
        QTest::newRow("util sunday") << "ProximoDiaUtil(" + dia(QDate(2026, 12, 20)) + ")" << "21/12/2026";
        QTest::newRow("util friday") << "ProximoDiaUtil(" + dia(QDate(2026, 12, 18)) + ")" << "18/12/2026";
        // The .25 fraction (six hours) is kept when the day moves, so the result shows 06:00:00.
        QTest::newRow("util keeps time") << "ProximoDiaUtil(" + dia(QDate(2026, 12, 19)) + ".25)" << "21/12/2026 06:00:00";
        QTest::newRow("idade") << "idade('20/06/2000', '15/12/2026')" << "26";
        // A birthday not yet reached within the year gives 0, not 1.
        QTest::newRow("idade same year") << "idade('01/01/2026', '31/12/2026')" << "0";
        // the program's values
        QTest::newRow("empresa") << "GetCodigoEmpresa()" << "01";
        // A function with no parameters can also be called without parentheses.
        QTest::newRow("empresa bare") << "GetCodigoEmpresa" << "01";
        QTest::newRow("usuario") << "getcodigousuario()" << "ADM";
    }
    // Each row sets the branch and user codes first, because GetCodigoEmpresa and getcodigousuario
    // return these values.
    void results()
    {
        QFETCH(QString, expr);
        QFETCH(QString, esperado);
        CodigoFilial = QStringLiteral("01");
        CodigoUsuario = QStringLiteral("ADM");
        QCOMPARE(avaliar(expr).toDisplayText(), esperado);
    }

    // Counts up to the limit still work, and an empty text with a large count is quick.
    void countsAtTheLimit()
    {
        // The limit is 1,000,000 characters: 'ab' × 500000 fits exactly, and 500001 is refused in
        // refusals_data.
        QCOMPARE(avaliar(QStringLiteral("Replicate('ab', 500000)")).toText().size(), 1000000);
        QCOMPARE(avaliar(QStringLiteral("PadL('a', 1000000)")).toText().size(), 1000000);
        QCOMPARE(avaliar(QStringLiteral("Preenche('', 'xyz', 1000000, 0, 0)")).toText().size(), 1000000);
        // An empty fill text with a huge count returns the text unchanged, without building the
        // requested length.
        QCOMPARE(avaliar(QStringLiteral("Preenche('ab', '', 2000000000, 0, 0)")).toText(), QStringLiteral("ab"));
        // 65535 is the largest width a word can hold, and it is filled completely.
        QCOMPARE(avaliar(QStringLiteral("LeftZero('', 65535, '-')")).toText(), QString(65535, QLatin1Char('-')));
        // A fill text longer than one character repeats and is cut: 'ab' gives 'ababa' for width
        // 5.
        QCOMPARE(avaliar(QStringLiteral("LeftZero('', 5, 'ab')")).toText(), QStringLiteral("ababa"));
    }

    void resultKinds()
    {
        // 46371 is 15/12/2026; the result stays a DateTime rather than a number.
        QVERIFY(avaliar(QStringLiteral("ProximoDiaUtil(46371)")).type() == Value::Type::DateTime);
        QVERIFY(avaliar(QStringLiteral("Ceil(1.5)")).type() == Value::Type::Integer);
        QVERIFY(avaliar(QStringLiteral("StrToBoolean('y')")).type() == Value::Type::Boolean);
        // Nz returns the second argument's value as is, so a currency field stays Currency.
        QVERIFY(avaliar(QStringLiteral("Nz(Null, <DS.\"VALOR\">)")).type() == Value::Type::Currency);
        QVERIFY(avaliar(QStringLiteral("Divide(1, 3)")).type() == Value::Type::Real);
    }

    void ages_data()
    {
        // The date the clock is set to for the row.
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QDate>("nascimento");
        // Expected IdadeN text, in years, months and days.
        QTest::addColumn<QString>("idadeN");
        QTest::addColumn<int>("idadeAtual");
        const QDate d(2026, 12, 15);
        // From 20/06/2000 to 15/12/2026: 26 years reach 20/06/2026, five months reach 20/11/2026,
        // and 25 days reach 15/12/2026.
        QTest::newRow("june") << d << QDate(2000, 6, 20) << "26 Anos 5 Meses 25 Dias" << 26;
        // Five days before the birthday, the year is not yet complete: 35 years, 11 months and 25
        // days.
        QTest::newRow("before birthday") << d << QDate(1990, 12, 20) << "35 Anos 11 Meses 25 Dias" << 35;
        QTest::newRow("birthday") << d << QDate(1990, 12, 15) << "36 Anos 0 Meses 0 Dias" << 36;
        QTest::newRow("today") << d << d << "0 Anos 0 Meses 0 Dias" << 0;
        // Across a year end: 10/12/2000 to 05/01/2027 is 26 years, then 26 days from 10/12/2026.
        QTest::newRow("january") << QDate(2027, 1, 5) << QDate(2000, 12, 10) << "26 Anos 0 Meses 26 Dias" << 26;
        // Born on 29/02/2000 and checked on 01/03/2028: 2028 has a 29 February, so 28 years are
        // complete and one day has passed.
        QTest::newRow("leap") << QDate(2028, 3, 1) << QDate(2000, 2, 29) << "28 Anos 0 Meses 1 Dias" << 28;
    }
    void ages()
    {
        QFETCH(QDate, hoje);
        QFETCH(QDate, nascimento);
        QFETCH(QString, idadeN);
        QFETCH(int, idadeAtual);
        // Moves the clock to the row's date; init() resets it before the next slot.
        platform::setCurrentDateTime(QDateTime(hoje, QTime(23, 59)));
        QCOMPARE(avaliar("IdadeN(" + dia(nascimento) + ")").toText(), idadeN);
        QCOMPARE(avaliar("IdadeAtual(" + dia(nascimento) + ")").toInteger(), idadeAtual);
    }

    void refusals_data()
    {
        // The expression that must raise a ScriptError.
        QTest::addColumn<QString>("expr");
        // Text the error's reason must contain.
        QTest::addColumn<QString>("motivo");
        const QString contagem = QStringLiteral("Número de parâmetros incorreto");
        QTest::newRow("extenso none") << "Extenso()" << contagem;
        QTest::newRow("extenso two") << "Extenso(1, 2)" << contagem;
        QTest::newRow("difdias two") << "DifDias(1, 2)" << contagem;
        QTest::newRow("roundx two") << "roundx(1.5, 0)" << contagem;
        QTest::newRow("preenche three") << "Preenche('a', 'b', 3)" << contagem;
        QTest::newRow("leftzero one") << "LeftZero('1')" << contagem;
        QTest::newRow("leftzero four") << "LeftZero('1', 2, '', '')" << contagem;
        QTest::newRow("empresa one") << "GetCodigoEmpresa(1)" << contagem;
        // The message starts with the value as the locale shows it, so 0.001 appears as 0,001.
        QTest::newRow("extenso range -1") << "Extenso(-1)" << "-1 Valor fora da faixa 0,01..4294967295,99";
        QTest::newRow("extenso range -5") << "Extenso(-5)" << "-5 Valor fora da faixa 0,01..4294967295,99";
        QTest::newRow("extenso range small") << "Extenso(0.001)" << "0,001 Valor fora da faixa 0,01..4294967295,99";
        QTest::newRow("extenso range big") << "Extenso(4294967296)" << "4294967296 Valor fora da faixa 0,01..4294967295,99";
        // A null where a value is needed is refused, and the message shows it as (Null).
        QTest::newRow("divide null x") << "Divide(Null, 2)" << "(Null)";
        QTest::newRow("acentos null") << "RemoveAcentos(Null)" << "(Null)";
        QTest::newRow("nomedomes null") << "NomedoMes(<DS.\"NULO\">)" << "(Null)";
        // A text where a number is needed is refused, and the message shows it in quotes.
        QTest::newRow("roman text") << "RomanNum('abc')" << "'abc'";
        QTest::newRow("difhora not time") << "DifHora('xx', '10:00:00')" << "'xx'";
        // 31/02/2000 is not a valid date, so idade refuses it instead of rolling it over.
        QTest::newRow("idade not date") << "idade('31/02/2000', '15/12/2026')" << "'31/02/2000'";
        // counts and day numbers far out of range
        const QString grande = QStringLiteral("Texto pedido grande demais");
        // Counts whose result would exceed the 1,000,000-character limit are refused before
        // anything is built.
        QTest::newRow("replicate huge") << "Replicate('ab', 2000000000)" << grande;
        QTest::newRow("replicate past limit") << "Replicate('ab', 500001)" << grande;
        QTest::newRow("padl huge") << "PadL('a', 2000000000)" << grande;
        QTest::newRow("padr huge") << "PadR('a', 2000000000)" << grande;
        QTest::newRow("leftcaracter huge") << "LeftCaracter('a', 'bc', 2000000000)" << grande;
        QTest::newRow("preenche huge") << "Preenche('a', 'b', 2000000000, 0, 0)" << grande;
        const QString data = QStringLiteral("Data inválida");
        // Day numbers too far from any real date are refused by every date function, including
        // SalvarData.
        QTest::newRow("idadeatual far") << "IdadeAtual(1e30)" << data;
        QTest::newRow("idadeatual far back") << "IdadeAtual(-1e30)" << data;
        QTest::newRow("idaden far") << "IdadeN(1e30)" << data;
        QTest::newRow("nomedomes far") << "NomedoMes(1e30)" << data;
        QTest::newRow("dataextenso far") << "DataExtenso(-1e30)" << data;
        QTest::newRow("proximodiautil far") << "ProximoDiaUtil(1e30)" << data;
        QTest::newRow("salvardata far") << "SalvarData('S', 1e30, 0)" << data;
    }
    void refusals()
    {
        QFETCH(QString, expr);
        QFETCH(QString, motivo);
        // avaliar must throw; reaching the next line means the expression was accepted.
        try {
            avaliar(expr);
            QFAIL("no error");
        } catch (const ScriptError& e) {
            QVERIFY2(e.reason().contains(motivo), qPrintable(e.message()));
            // The error carries the full expression text as given, and position 1 for each of
            // these rows.
            QCOMPARE(e.expression(), expr);
            QCOMPARE(e.position(), 1);
        }
    }

    void datePairFile()
    {
        const QString config = m_pasta + QStringLiteral("Config");
        // No Config folder at the start, so LerData has neither a folder nor a file to read.
        QDir(config).removeRecursively();
        // With no saved pair, LerData gives one month before today and today,
        // 15/11/2026;15/12/2026, joined by a semicolon.
        QCOMPARE(avaliar(QStringLiteral("LerData('Vendas')")).toText(), QStringLiteral("15/11/2026;15/12/2026"));
        // Reading creates the Config folder but does not create the dates file.
        QVERIFY(QFileInfo(config).isDir());
        QVERIFY(!QFile::exists(FuncoesRelatorio::ArquivoDatas()));

        QDir(config).removeRecursively();
        // SalvarData returns an empty text and creates the folder and the file itself.
        QCOMPARE(avaliar(QStringLiteral("SalvarData('Vendas', 46371, 46372)")).toText(), QString());
        // Section names match without regard to case: saved as Vendas, read as VENDAS.
        QCOMPARE(avaliar(QStringLiteral("LerData('VENDAS')")).toText(), QStringLiteral("15/12/2026;16/12/2026"));
        avaliar(QStringLiteral("SalvarData('Outro', 46000.25, 46001)"));
        // Saving under 'vendas' updates the existing [Vendas] section, whose stored spelling stays
        // as first written.
        avaliar(QStringLiteral("SalvarData('vendas', 46380, 46381.5)"));
        // A whole day shows without a time, and a fractional day keeps its time: 46381.5 is
        // 25/12/2026 12:00:00.
        QCOMPARE(avaliar(QStringLiteral("LerData('Vendas')")).toText(), QStringLiteral("24/12/2026;25/12/2026 12:00:00"));
        QCOMPARE(avaliar(QStringLiteral("LerData('Outro')")).toText(), QStringLiteral("09/12/2025 06:00:00;10/12/2025"));

        QFile f(FuncoesRelatorio::ArquivoDatas());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Sections are kept in the order they were first saved, each line ends with CR LF, and the
        // file reads as Latin-1 here.
        QCOMPARE(QString::fromLatin1(f.readAll()),
                 QStringLiteral("[Vendas]\r\nData1=24/12/2026\r\nData2=25/12/2026 12:00:00\r\n"
                                "[Outro]\r\nData1=09/12/2025 06:00:00\r\nData2=10/12/2025\r\n"));
        f.close();

        // a file written elsewhere: other keys, comments and blank lines stay; the value as stored
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A hand-written file: a comment line, a lower-case section, blanks around '=', another
        // key, a blank line and a second section.
        f.write("; datas\r\n[vendas]\r\ndata1 = 01/02/2026\r\nOutra=x\r\n\r\n[Fim]\r\nA=1\r\n");
        f.close();
        // Key names match without regard to case and blanks around '=' are ignored; the missing
        // Data2 falls back to today.
        QCOMPARE(avaliar(QStringLiteral("LerData('Vendas')")).toText(), QStringLiteral("01/02/2026;15/12/2026"));
        avaliar(QStringLiteral("SalvarData('Vendas', 46371, 46372)"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Data1 is rewritten in place as Data1=, Data2 is added after the section's last key and
        // before the blank line, and the rest is kept byte for byte.
        QCOMPARE(QString::fromLatin1(f.readAll()),
                 QStringLiteral("; datas\r\n[vendas]\r\nData1=15/12/2026\r\nOutra=x\r\nData2=16/12/2026\r\n\r\n"
                                "[Fim]\r\nA=1\r\n"));
        f.close();
    }

    void datePairFileKeepsEncoding_data()
    {
        // Bytes of the dates file before saving.
        QTest::addColumn<QByteArray>("antes");
        // Bytes expected after saving the pair 46371 and 46372.
        QTest::addColumn<QByteArray>("depois");
        QTest::newRow("windows-1252") << QByteArray("[Se\xE7\xE3o]\r\nData1=01/01/2026\r\n")
                                      << QByteArray("[Se\xE7\xE3o]\r\nData1=15/12/2026\r\nData2=16/12/2026\r\n");
        QTest::newRow("utf-8") << QByteArray("[Se\xC3\xA7\xC3\xA3o]\r\nData1=01/01/2026\r\n")
                               << QByteArray("[Se\xC3\xA7\xC3\xA3o]\r\nData1=15/12/2026\r\nData2=16/12/2026\r\n");
        // With a byte-order mark the file keeps it, and its LF endings are rewritten as CR LF.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[Se\xC3\xA7\xC3\xA3o]\nData1=01/01/2026\n")
                                   << QByteArray("\xEF\xBB\xBF[Se\xC3\xA7\xC3\xA3o]\r\nData1=15/12/2026\r\nData2=16/12/2026\r\n");
    }
    void datePairFileKeepsEncoding()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QByteArray, depois);
        // The Config folder may have been removed by an earlier slot, and the file cannot be
        // written without it.
        QDir().mkpath(m_pasta + QStringLiteral("Config"));
        QFile f(FuncoesRelatorio::ArquivoDatas());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(antes);
        f.close();
        // The section is found in each encoding, so the file's encoding is detected rather than
        // assumed.
        QCOMPARE(avaliar(QStringLiteral("LerData('Seção')")).toText(), QStringLiteral("01/01/2026;15/12/2026"));
        // accented letters keep their case: another section
        QCOMPARE(avaliar(QStringLiteral("LerData('SEÇÃO')")).toText(), QStringLiteral("15/11/2026;15/12/2026"));
        // Saving must write the file back in the encoding it was read in; depois holds the exact
        // bytes.
        avaliar(QStringLiteral("SalvarData('Seção', 46371, 46372)"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), depois);
    }

    void datePairFileCannotBeWritten()
    {
        const QString config = m_pasta + QStringLiteral("Config");
        QDir(config).removeRecursively();
        // A plain file named Config stops the folder from being created.
        QFile blocker(config); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // CaminhoAplicacao still returns the path although it is not a folder.
        QCOMPARE(avaliar(QStringLiteral("CaminhoAplicacao()")).toText(), config);
        // Reading falls back to the default pair instead of failing.
        QCOMPARE(avaliar(QStringLiteral("LerData('X')")).toText(), QStringLiteral("15/11/2026;15/12/2026"));
        try {
            avaliar(QStringLiteral("SalvarData('X', 1, 2)"));
            QFAIL("no error");
        } catch (const ScriptError& e) {
            // Saving fails with an error that names the Datas.Ini file.
            QVERIFY2(e.reason().contains(QStringLiteral("Datas.Ini")), qPrintable(e.message()));
        }
        // Removes the blocking file so later slots can create the folder.
        QFile::remove(config);
    }

    void filesAndFolders()
    {
        const QString config = m_pasta + QStringLiteral("Config");
        QDir(config).removeRecursively();
        // Called without parentheses, CaminhoAplicacao returns the Config path and creates the
        // folder.
        QCOMPARE(avaliar(QStringLiteral("CaminhoAplicacao")).toText(), config);
        QVERIFY(QFileInfo(config).isDir());
        // A folder does not count as an existing file.
        QCOMPARE(avaliar(QStringLiteral("ExisteArquivo('%1')").arg(config)).toBoolean(), false);
        QFile f(config + QStringLiteral("/a.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The path can be built inside the expression by joining strings with +.
        QCOMPARE(avaliar(QStringLiteral("ExisteArquivo(CaminhoAplicacao + '/a.txt')")).toBoolean(), true);
        QCOMPARE(avaliar(QStringLiteral("ExisteArquivo(CaminhoAplicacao + '/b.txt')")).toBoolean(), false);
    }
};

QTEST_MAIN(TestFuncoesRelatorio)
#include "test_funcoes_relatorio.moc"
