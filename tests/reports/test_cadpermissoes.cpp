/*
 * Table-driven QtTest cases for the permission text helpers, which split the stored text into
 * lines, upper-case the lines, read one key's letters, rewrite or remove a key's line, join the
 * lines back together and test whether one letter is granted. Each case first turns a literal text
 * into lines with DividirLinhasPermissao or LinhasPermissao and then passes them to the helper
 * under test. The rows therefore also fix how line breaks, lines without '=' and letter case are
 * handled.
 */
#include "common/UPermissoes.h"

#include <QtTest>

// The permission text: reading, writing back and the letter test.
class TestCadPermissoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dividir_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("linhas");
        // A null text gives an empty list, not a list holding one empty line.
        QTest::newRow("vazio") << QString() << QStringList();
        QTest::newRow("CR LF") << "00001=AV\r\n00002=C" << QStringList{"00001=AV", "00002=C"};
        QTest::newRow("LF") << "00001=AV\n00002=C\n" << QStringList{"00001=AV", "00002=C"};
        QTest::newRow("CR") << "00001=AV\r00002=C\r" << QStringList{"00001=AV", "00002=C"};
        QTest::newRow("linha vazia no meio") << "A=1\r\n\r\nB=2" << QStringList{"A=1", "", "B=2"};
        // CR LF, a lone LF and a lone CR each end a line, and a trailing break adds no line. LF
        // followed by CR counts as two breaks, so an empty line appears between them.
        QTest::newRow("LF CR") << "A=1\n\rB=2" << QStringList{"A=1", "", "B=2"};
        // A line without '=' is kept exactly as it is.
        QTest::newRow("sem igual") << "lixo\r\n00003=v" << QStringList{"lixo", "00003=v"};
    }
    void dividir()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, linhas);
        QCOMPARE(DividirLinhasPermissao(texto), linhas);
    }

    void linhasMaiusculas()
    {
        // Only a-z change case: accented letters stay as they are.
        QCOMPARE(LinhasPermissao(QString::fromUtf8("00001=av\nabc=é")),
                 (QStringList{"00001=AV", QString::fromUtf8("ABC=é")}));
    }

    void letras_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("letras");
        QTest::newRow("primeira linha") << "00001=AV\r\n00002=C" << "00001" << "AV";
        QTest::newRow("sem linha") << "00001=AV" << "00009" << "";
        // When a key appears twice, the first line wins. The value is everything after the first
        // '=', so 00001=A=V gives A=V.
        QTest::newRow("primeira de duas") << "00001=A\r\n00001=V" << "00001" << "A";
        QTest::newRow("depois do primeiro igual") << "00001=A=V" << "00001" << "A=V";
        // A line that holds only the key, with no '=', does not match, so the later 00001=E
        // supplies the letters.
        QTest::newRow("linha sem igual ignorada") << "00001\r\n00001=E" << "00001" << "E";
        // An empty key finds nothing, even when a line begins with '='.
        QTest::newRow("chave vazia") << "=AV" << "" << "";
        // The lines were only split, not upper-cased, yet abcde matches ABCDE. The key lookup
        // therefore does not depend on a-z case.
        QTest::newRow("chave sem caixa") << "abcde=L" << "ABCDE" << "L";
    }
    void letras()
    {
        QFETCH(QString, texto);
        QFETCH(QString, chave);
        QFETCH(QString, letras);
        QCOMPARE(LetrasUsuario(DividirLinhasPermissao(texto), chave), letras);
    }

    void definir_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("letras");
        QTest::addColumn<QString>("resultado");
        // TextoPermissao ends every line with CR LF, the last line included. A key that is not
        // present gets a new line appended at the end.
        QTest::newRow("nova linha no fim") << "99999=V" << "00001" << "A" << "99999=V\r\n00001=A\r\n";
        QTest::newRow("substitui no lugar") << "00001=V\r\n99999=E" << "00001" << "AC"
                                            << "00001=AC\r\n99999=E\r\n";
        // Empty letters delete the key's line. Deleting the only line leaves an empty text, not a
        // lone CR LF.
        QTest::newRow("apaga sem letras") << "00001=V\r\n99999=E" << "00001" << "" << "99999=E\r\n";
        QTest::newRow("apaga a ultima linha") << "00001=V" << "00001" << "" << "";
        QTest::newRow("sem linha e sem letras") << "99999=E" << "00001" << "" << "99999=E\r\n";
        // An empty key leaves the lines as they were.
        QTest::newRow("chave vazia nada muda") << "=V" << "" << "A" << "=V\r\n";
        // LinhasPermissao upper-cases every line, including a line without '=', before the text is
        // written back.
        QTest::newRow("minusculas gravadas maiusculas") << "00002=av\nlixo" << "00001" << "L"
                                                        << "00002=AV\r\nLIXO\r\n00001=L\r\n";
    }
    void definir()
    {
        QFETCH(QString, texto);
        QFETCH(QString, chave);
        QFETCH(QString, letras);
        QFETCH(QString, resultado);
        // The lines come from LinhasPermissao, so the written text is upper-cased, as the last row
        // of definir_data shows.
        QStringList linhas = LinhasPermissao(texto);
        DefinirLetrasUsuario(linhas, chave, letras);
        QCOMPARE(TextoPermissao(linhas), resultado);
    }

    void concedida_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<bool>("concedida");
        QTest::newRow("tem V") << "00012=AV" << "00012" << "V" << true;
        QTest::newRow("nao tem C") << "00012=AV" << "00012" << "C" << false;
        QTest::newRow("minuscula no texto") << "00012=av" << "00012" << "A" << true;
        // The requested letter is matched whatever its case, just as the stored letters are in the
        // row above.
        QTest::newRow("letra minuscula pedida") << "00012=AV" << "00012" << "v" << true;
        // Only the presence of the letter counts, and the other characters in the value are
        // ignored.
        QTest::newRow("outros caracteres") << "00012=X-Y,V" << "00012" << "V" << true;
        QTest::newRow("sem linha") << "00013=ACELV" << "00012" << "A" << false;
        QTest::newRow("linha sem letras") << "00012=" << "00012" << "A" << false;
        QTest::newRow("texto vazio") << "" << "00012" << "A" << false;
    }
    void concedida()
    {
        QFETCH(QString, texto);
        QFETCH(QString, chave);
        QFETCH(QString, letra);
        QFETCH(bool, concedida);
        // Only the first character of the letra column is passed.
        QCOMPARE(PermissaoConcedida(texto, chave, letra.at(0)), concedida);
    }
};

// The helpers work only on strings, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCadPermissoes)
#include "test_cadpermissoes.moc"
