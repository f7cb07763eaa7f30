#include "common/UCodigoEstruturado.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QtTest>

// Fixtures write a blank as '␣' so that it shows.
static QString b(const char* text)
{
    // Only U+2423 changes; other characters, '_' mask marks included, pass through unchanged.
    return QString::fromUtf8(text).replace(QChar(0x2423), QChar(u' '));
}

// A stand-in for a text field: only its edit mask matters here.
struct CampoTexto {
    QString mascara;
    // Counts setEditMask calls, so a test can tell that a mask was left alone rather than
    // rewritten with the same text.
    int alteracoes = 0;
    QString editMask() const { return mascara; }
    void setEditMask(const QString& m) { mascara = m; ++alteracoes; }
};

class TestCodigo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so globals set by one test, such as caminhoRelatorios, never
    // carry into the next.
    void init() { LimparVariaveis(); }

    void aplicarMascara_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("depois");
        // Modes "1" and "0" set the middle field of the mask. An empty mode acts as "0" and
        // overwrites any mask already there. Any other mode leaves the field untouched, even when
        // it is empty.
        QTest::newRow("modo 1 keeps literals") << "" << "1" << "99.99.99.99;1;_";
        QTest::newRow("modo 0 drops literals") << "" << "0" << "99.99.99.99;0;_";
        QTest::newRow("modo vazio") << "" << "" << "99.99.99.99;0;_";
        QTest::newRow("modo vazio replaces") << "!9;1; " << "" << "99.99.99.99;0;_";
        QTest::newRow("other mode keeps") << "000;1;_" << "2" << "000;1;_";
        QTest::newRow("other mode keeps empty") << "" << "X" << "";
    }
    void aplicarMascara()
    {
        QFETCH(QString, antes);
        QFETCH(QString, modo);
        QFETCH(QString, depois);
        CampoTexto campo{antes};
        AplicarMascaraCodigo(campo, modo);
        QCOMPARE(campo.mascara, depois);
        // When the mask should not change, there must be no setEditMask call at all.
        QCOMPARE(campo.alteracoes, antes == depois ? 0 : 1);
    }

    void codigoCompacto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // The rows fix the cases: dots vanish, and a blank-padded digit ("1␣" or "␣1") becomes
        // "01". Letters, '[' and '_' marks stay. Characters such as '-', '/' or 'é' are dropped
        // without padding, so "1-2/3" gives "123".
        QTest::newRow("edit text with marks") << b("01.02.__.__") << b("0102____");
        QTest::newRow("one-digit groups padded") << b("1␣.2␣.␣␣.␣␣") << b("0102␣␣␣␣");
        QTest::newRow("blank before digit") << b("␣1.␣2") << b("0102");
        QTest::newRow("empty") << b("") << b("");
        QTest::newRow("letters and bracket kept") << b("a[.Z1") << b("a[Z1");
        QTest::newRow("other characters end runs") << b("1-2/3") << b("123");
        QTest::newRow("doubled dot") << b("01..2") << b("012");
        QTest::newRow("blank inside run") << b("1␣2␣.3") << b("01␣23");
        QTest::newRow("all blank groups") << b("␣␣.␣␣.␣␣.␣␣") << b("␣␣␣␣␣␣␣␣");
        QTest::newRow("accented letter ends run") << b("1é2") << b("12");
    }
    void codigoCompacto()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(CodigoCompacto(texto), esperado);
    }

    void nivelCodigo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("nivel");
        // The level counts the full groups before the first blank: "01.02.␣␣.␣␣" gives 2, and a
        // half-typed "0␣" gives 1. The rows with no dot or no blank all give 9: the stored form,
        // all four groups, "01␣", empty text and '_' marks.
        QTest::newRow("two groups") << b("01.02.␣␣.␣␣") << 2;
        QTest::newRow("half group") << b("01.0␣.␣␣.␣␣") << 1;
        QTest::newRow("nothing typed") << b("␣␣.␣␣.␣␣.␣␣") << 0;
        QTest::newRow("three groups") << b("01.02.03.␣␣") << 3;
        QTest::newRow("all four") << b("01.02.03.04") << 9;
        QTest::newRow("stored form") << b("01.02") << 9;
        QTest::newRow("trailing blank") << b("01.02␣") << 1;
        QTest::newRow("no dot") << b("0102") << 9;
        QTest::newRow("no dot with blank") << b("01␣") << 9;
        QTest::newRow("hash ends") << b("01.#.␣") << 2;
        QTest::newRow("empty") << b("") << 9;
        QTest::newRow("marks are not blanks") << b("01.__.__.__") << 9;
    }
    void nivelCodigo()
    {
        QFETCH(QString, texto);
        QFETCH(int, nivel);
        QCOMPARE(NivelCodigo(texto), nivel);
    }

    void normalizarCodigo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Any text containing a dot gives empty, so a code typed through the mask never normalizes
        // to anything. Runs split by '_' or '-' keep only the first two: "1_2_3" gives "12".
        QTest::newRow("typed code") << b("01.02.␣␣.␣␣") << b("");
        QTest::newRow("stored code") << b("01.02") << b("");
        QTest::newRow("underscore") << b("01_02") << b("01");
        QTest::newRow("hyphen") << b("AB-1") << b("AB");
        QTest::newRow("two separators") << b("1_2_3") << b("12");
        QTest::newRow("trailing marks become blanks") << b("01.__") << b("");
        QTest::newRow("small letters end runs") << b("1a2b3") << b("12");
        QTest::newRow("run padded") << b("␣1_2") << b("01");
        QTest::newRow("no digit or capital") << b("a_b_") << b("");
        QTest::newRow("empty") << b("") << b("");
    }
    void normalizarCodigo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(NormalizarCodigo(texto), esperado);
    }

    void codigoPreenchido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Typed form to stored form: blanks, '_' marks and letters go, and empty trailing groups
        // are dropped. A gap ends the code, so "01.␣␣.03" gives "01". An empty first group leaves
        // a leading dot, ".01".
        QTest::newRow("two groups") << b("01.02.␣␣.␣␣") << b("01.02");
        QTest::newRow("all four") << b("01.02.03.04") << b("01.02.03.04");
        QTest::newRow("one digit") << b("1␣.␣␣.␣␣.␣␣") << b("1");
        QTest::newRow("half group") << b("01.0␣.␣␣.␣␣") << b("01.0");
        QTest::newRow("gap drops the rest") << b("01.␣␣.03.␣␣") << b("01");
        QTest::newRow("first group empty") << b("␣␣.01.␣␣.␣␣") << b(".01");
        QTest::newRow("stored") << b("01.02") << b("01.02");
        QTest::newRow("marks dropped") << b("01.02.__.__") << b("01.02");
        QTest::newRow("nothing typed") << b("␣␣.␣␣.␣␣.␣␣") << b("");
        QTest::newRow("letters dropped") << b("A1.B2") << b("1.2");
    }
    void codigoPreenchido()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(CodigoPreenchido(texto), esperado);
    }

    void codigoAteNivel_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QString>("esperado");
        // The parent code is the groups before the level-th one: level 2 of "01.02" gives "01".
        // Level 9 gives the whole code. Levels 0 and 1 give empty. A level past the dot count
        // keeps everything. Capitals stay, while small letters and blanks are skipped.
        QTest::newRow("level 2") << b("01.02.␣␣.␣␣") << 2 << b("01");
        QTest::newRow("level 3") << b("01.02.03.␣␣") << 3 << b("01.02");
        QTest::newRow("level 4") << b("01.02.03.04") << 4 << b("01.02.03");
        QTest::newRow("level 9 whole code") << b("01.02.03.04") << 9 << b("01.02.03.04");
        QTest::newRow("level 1 empty") << b("01.02") << 1 << b("");
        QTest::newRow("level 0 empty") << b("01.02") << 0 << b("");
        QTest::newRow("trailing dot dropped") << b("01.02.") << 9 << b("01.02");
        QTest::newRow("fewer dots than level") << b("01.02") << 4 << b("01.02");
        QTest::newRow("blanks passed over") << b("0␣1.02") << 2 << b("01");
        QTest::newRow("first group empty") << b("␣␣.01.␣␣.␣␣") << 0 << b("");
        QTest::newRow("capitals kept") << b("A1.B2.c3") << 9 << b("A1.B2.3");
    }
    void codigoAteNivel()
    {
        QFETCH(QString, texto);
        QFETCH(int, nivel);
        QFETCH(QString, esperado);
        QCOMPARE(CodigoAteNivel(texto, nivel), esperado);
    }

    void contarPontos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("pontos");
        // Counts every dot, leading and doubled ones included.
        QTest::newRow("three groups") << b("01.02.03") << 2;
        QTest::newRow("one group") << b("01") << 0;
        QTest::newRow("leading dot") << b(".01") << 1;
        QTest::newRow("doubled") << b("01..") << 2;
        QTest::newRow("empty") << b("") << 0;
    }
    void contarPontos()
    {
        QFETCH(QString, texto);
        QFETCH(int, pontos);
        QCOMPARE(ContarPontos(texto), pontos);
    }

    void completarComZeros_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("preenchimento");
        QTest::addColumn<QString>("esperado");
        // Trims the text, then fits it to the width. Leading zeros are stripped first ("0001234"
        // to 5 gives "01234"), and otherwise the end is cut ("1234567" gives "12345"). Padding
        // goes on the left with the fill repeated and cut to length ("ab" gives "ababa").
        QTest::newRow("trimmed and padded") << b("␣7␣") << 3 << b("0") << b("007");
        QTest::newRow("leading zeros beyond width") << b("0001234") << 5 << b("0") << b("01234");
        QTest::newRow("long text cut at end") << b("1234567") << 5 << b("0") << b("12345");
        // An empty fill still pads text with zeros. Only blank text with an empty fill stays
        // empty, as in the row "blank with empty fill".
        QTest::newRow("user key 12") << b("12") << 5 << b("") << b("00012");
        QTest::newRow("blank with blank fill") << b("") << 3 << b("␣") << b("␣␣␣");
        QTest::newRow("blank with zero fill") << b("␣␣") << 5 << b("0") << b("00000");
        QTest::newRow("blank with empty fill") << b("␣") << 5 << b("") << b("");
        QTest::newRow("long fill cut") << b("") << 5 << b("ab") << b("ababa");
        QTest::newRow("width 0") << b("123") << 0 << b("0") << b("");
        QTest::newRow("width 0 blank") << b("") << 0 << b("0") << b("");
        QTest::newRow("control characters trimmed") << QString(QChar(9)) + "12" + QChar(13) << 4 << b("0") << b("0012");
        QTest::newRow("only zeros") << b("000000") << 3 << b("0") << b("000");
        QTest::newRow("inner blanks kept") << b("1␣2") << 4 << b("0") << b("01␣2");
        QTest::newRow("exact width") << b("AB") << 2 << b("0") << b("AB");
    }
    void completarComZeros()
    {
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QFETCH(QString, preenchimento);
        QFETCH(QString, esperado);
        QCOMPARE(CompletarComZeros(texto, largura, preenchimento), esperado);
    }

    void chaveUsuario_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("comZero");
        QTest::addColumn<QString>("semPreenchimento");
        // Five-character keys: with fill "0" a blank code becomes "00000", and with an empty fill
        // it becomes empty. "␣ADM␣" is trimmed and padded to "00ADM".
        QTest::newRow("7") << b("7") << b("00007") << b("00007");
        QTest::newRow("12") << b("12") << b("00012") << b("00012");
        QTest::newRow("0001234") << b("0001234") << b("01234") << b("01234");
        QTest::newRow("1234567") << b("1234567") << b("12345") << b("12345");
        QTest::newRow("blank") << b("␣␣") << b("00000") << b("");
        QTest::newRow("padded text") << b("␣ADM␣") << b("00ADM") << b("00ADM");
    }
    void chaveUsuario()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, comZero);
        QFETCH(QString, semPreenchimento);
        QCOMPARE(ChaveUsuario(codigo, QStringLiteral("0")), comZero);
        QCOMPARE(ChaveUsuario(codigo, QString()), semPreenchimento);
    }

    void caminhoRelatorios()
    {
        CaminhoSistema = QStringLiteral("/opt/gerador/");
        CodigoUsuario = QStringLiteral("7");
        // The folder is CaminhoSistema + "Usuarios/" + the five-character key + "/Relatorios e
        // Consultas/". A blank user code gets the key "00000".
        QCOMPARE(MontarCaminhoRelatorios(), QStringLiteral("/opt/gerador/Usuarios/00007/Relatorios e Consultas/"));
        CodigoUsuario = QStringLiteral("  ");
        QCOMPARE(MontarCaminhoRelatorios(), QStringLiteral("/opt/gerador/Usuarios/00000/Relatorios e Consultas/"));
    }

    // A user code from the command line names one folder under "Usuarios": no separator or ".."
    // in it reaches another folder.
    void caminhoRelatoriosForaDaPasta_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("pasta");
        // '/', '\' and control characters become '_', and the key is padded to five. Only a key
        // made of dots alone after padding turns into underscores: ".." becomes "000..", but
        // "....." becomes "_____".
        QTest::newRow("parent twice") << "../.." << ".._..";
        QTest::newRow("parent, padded") << ".." << "000..";
        QTest::newRow("dots only") << "....." << "_____";
        QTest::newRow("absolute") << "/etc" << "0_etc";
        QTest::newRow("backslash") << "..\\x" << "0.._x";
        QTest::newRow("nested") << "a/b" << "00a_b";
        QTest::newRow("dots inside kept") << "1.2" << "001.2";
        QTest::newRow("control character") << QStringLiteral("1\n2") << "001_2";
    }
    void caminhoRelatoriosForaDaPasta()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, pasta);
        CaminhoSistema = QStringLiteral("/opt/gerador/");
        CodigoUsuario = usuario;
        const QString caminho = MontarCaminhoRelatorios();
        QCOMPARE(caminho, QStringLiteral("/opt/gerador/Usuarios/") + pasta + QStringLiteral("/Relatorios e Consultas/"));
        // cleanPath must leave the path unchanged, which shows the key stays a single folder name
        // under Usuarios.
        QCOMPARE(QDir::cleanPath(caminho),
                 QStringLiteral("/opt/gerador/Usuarios/") + pasta + QStringLiteral("/Relatorios e Consultas"));
        // Reset here as well as by init, so later tests start from empty globals.
        CaminhoSistema.clear();
        CodigoUsuario.clear();
    }

    void cortarCodigo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("separador");
        QTest::addColumn<QString>("esperado");
        // Blanks are removed first, then the text is cut before the first doubled separator.
        // "01..03" gives "01", and so does "01.␣.03", because the blank goes before the check. A
        // single trailing separator stays.
        QTest::newRow("typed code") << b("01.02.␣␣.␣␣") << "." << b("01.02");
        QTest::newRow("stored code") << b("01.02") << "." << b("01.02");
        QTest::newRow("blank dropped") << b("1␣2") << "." << b("12");
        QTest::newRow("doubled dot") << b("01..03") << "." << b("01");
        QTest::newRow("blank between dots") << b("01.␣.03") << "." << b("01");
        QTest::newRow("trailing dot kept") << b("01.02.") << "." << b("01.02.");
        // An empty separator, or one longer than a character, never cuts: only blanks are removed.
        // A tab is not a blank.
        QTest::newRow("long separator never matches") << b("01..0␣2") << ".." << b("01..02");
        QTest::newRow("empty separator") << b("0␣1..2") << "" << b("01..2");
        QTest::newRow("other separator") << b("a--b") << "-" << b("a");
        QTest::newRow("tab is no blank") << QStringLiteral("1\t2") << "." << QStringLiteral("1\t2");
        QTest::newRow("empty") << b("") << "." << b("");
        QTest::newRow("leading doubled") << b("..1") << "." << b("");
    }
    void cortarCodigo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, separador);
        QFETCH(QString, esperado);
        QCOMPARE(CortarCodigo(texto, separador), esperado);
    }

    void codigoValido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        // After trimming, the text is valid when it has a digit and no two dots in a row: ".5" and
        // "1.2.3" pass, while ".", "1..2", "1.a.2" and "abc" fail.
        QTest::newRow("digits") << b("15") << true;
        QTest::newRow("empty") << b("") << false;
        QTest::newRow("doubled dot") << b("1..2") << false;
        QTest::newRow("leading dot") << b(".5") << true;
        QTest::newRow("letter between dots") << b("1.a.2") << false;
        QTest::newRow("code") << b("1.2") << true;
        QTest::newRow("blanks around") << b("␣␣12␣") << true;
        QTest::newRow("letters only") << b("abc") << false;
        QTest::newRow("dots only") << b(".") << false;
        QTest::newRow("digit resets dots") << b("1.2.3") << true;
    }
    void codigoValido()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(CodigoValido(texto), valido);
    }

    void removerNaoImprimiveis_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Characters outside printable ASCII are stripped from both ends only: 'é' goes at either
        // end but stays inside. At most 255 characters are kept, counted from the first printable
        // one, and the result is trimmed again after the cut.
        QTest::newRow("blanks") << b("␣␣01.02␣␣") << b("01.02");
        QTest::newRow("accented end") << b("␣Olá␣") << b("Ol");
        QTest::newRow("accented start") << b("éab") << b("ab");
        QTest::newRow("inner kept") << b("a␣é␣b") << b("a␣é␣b");
        QTest::newRow("nothing printable") << b("␣é\t␣") << b("");
        QTest::newRow("control characters") << QStringLiteral("\r\n01\x7f") << b("01");
        QTest::newRow("empty") << b("") << b("");
        QTest::newRow("300 printable keep 255") << QString(300, u'x') << QString(255, u'x');
        QTest::newRow("255 counted from first printable") << b("␣␣") + QString(260, u'y') << QString(255, u'y');
        QTest::newRow("cut then trimmed") << QString(254, u'z') + b("␣␣zz") << QString(254, u'z');
    }
    void removerNaoImprimiveis()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(RemoverNaoImprimiveis(texto), esperado);
    }

    // The record editors' chain: typed form -> level, parent, stored form, depth.
    void cadeiaDoEditor_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QString>("pai");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<int>("profundidade");
        QTest::newRow("two groups") << b("01.02.␣␣.␣␣") << 2 << b("01") << b("01.02") << 1;
        QTest::newRow("all four") << b("01.02.03.04") << 9 << b("01.02.03.04") << b("01.02.03.04") << 3;
        QTest::newRow("gap") << b("01.␣␣.03.␣␣") << 1 << b("") << b("01") << 0;
        QTest::newRow("first empty") << b("␣␣.01.␣␣.␣␣") << 0 << b("") << b(".01") << 1;
        QTest::newRow("one digit") << b("1␣.2␣.␣␣.␣␣") << 0 << b("") << b("1.2") << 1;
    }
    void cadeiaDoEditor()
    {
        QFETCH(QString, digitado);
        QFETCH(int, nivel);
        QFETCH(QString, pai);
        QFETCH(QString, gravado);
        QFETCH(int, profundidade);
        // Each row feeds the typed text through the helpers in the order a record editor would use
        // them.
        QCOMPARE(NivelCodigo(digitado), nivel);
        QCOMPARE(CodigoAteNivel(digitado, nivel), pai);
        // Stored form: the filled-in code with blanks removed and cut at a doubled dot; its dot
        // count is the depth, so "01.02" has depth 1.
        const QString g = CortarCodigo(CodigoPreenchido(digitado), QStringLiteral("."));
        QCOMPARE(g, gravado);
        QCOMPARE(ContarPontos(g), profundidade);
        // Every typed row contains dots, so NormalizarCodigo gives empty for each of them.
        QVERIFY(NormalizarCodigo(digitado).isEmpty());
    }
};

// QTEST_MAIN supplies the application object and runs each private slot, with init before each
// one.
QTEST_MAIN(TestCodigo)
#include "test_codigo.moc"
