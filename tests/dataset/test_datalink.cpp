/*
 * Checks how data link text becomes a database target, using files written to the test's temporary
 * folder. readDataLinkFile decodes a file and DataLinkProperties::parse splits an init string into
 * properties looked up by key. mapDataLink turns those properties plus a base folder into a
 * DataLinkTarget with driver, host, port, database and user, and freeTdsConnectionString builds
 * the ODBC text for the SQL Server road. Connection::setConnectionString and open are then checked
 * for failures that name their cause without echoing the password. Malformed input is expected to
 * raise platform::Exception, whose message is matched by a fragment.
 */
#include "platform/core/Exception.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataLink.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTest>

using namespace platform;

namespace {

// The byte layouts a data link file can arrive in; each row of the reading test writes the same
// text in one of them.
enum class Enc { Utf16Bom, Utf8, Utf8Bom, Cp1252 };

// Turns text into the bytes of the chosen layout, so one string can be written four ways.
QByteArray encode(const QString& text, Enc enc)
{
    switch (enc) {
    // Little-endian byte order mark, then each UTF-16 code unit as low byte then high byte; 'ã'
    // (U+00E3) gives 0xE3, 0x00.
    case Enc::Utf16Bom: {
        QByteArray b("\xFF\xFE", 2);
        for (QChar c : text) {
            b.append(static_cast<char>(c.unicode() & 0xFF));
            b.append(static_cast<char>(c.unicode() >> 8));
        }
        return b;
    }
    case Enc::Utf8: return text.toUtf8();
    case Enc::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // One byte per code unit: the unit's own value when it is at most 0xFF, as 'ã' becomes 0xE3,
    // and '?' otherwise.
    case Enc::Cp1252: {
        QByteArray b;
        for (QChar c : text)
            b.append(static_cast<char>(c.unicode() <= 0xFF ? c.unicode() : '?'));
        return b;
    }
    }
    // Reached only for a value outside the four enumerators, giving an empty array.
    return {};
}

// Writes the bytes under the test's temporary folder and returns the full path; a later call with
// the same name overwrites the earlier file.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testsupport::tempFolder() + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The section line and comment line that open a data link file; the init string is expected on the
// line after them, and the malformed-file rows build on this header or leave it out.
const QString kHeader = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n");

} // namespace

// Registers Enc with Qt's meta-type system so addColumn<Enc> and QFETCH can carry it in test data.
Q_DECLARE_METATYPE(Enc)

class TestDataLink : public QObject {
    Q_OBJECT
private slots:
    void readsFilesAsWindowsWritesThem_data()
    {
        QTest::addColumn<Enc>("enc");
        QTest::newRow("utf16-bom") << Enc::Utf16Bom;
        QTest::newRow("utf8") << Enc::Utf8;
        QTest::newRow("utf8-bom") << Enc::Utf8Bom;
        QTest::newRow("windows-1252") << Enc::Cp1252;
    }
    void readsFilesAsWindowsWritesThem()
    {
        QFETCH(Enc, enc);
        // The password holds a quoted ';' and a doubled double quote, the catalog a non-ASCII
        // letter and the data source a backslash, so each encoding must survive quoting, decoding
        // and escaping.
        const QString text = kHeader + QStringLiteral("Provider=SQLOLEDB.1;Password=\"p;a\"\"ss\";Persist Security Info=True;"
                                                      "User ID=sa;Initial Catalog=Gestão;Data Source=SERVIDOR\\SQL2019\r\n");
        const QString path = writeFile(QStringLiteral("a.udl"), encode(text, enc));
        const DataLinkProperties p = readDataLinkFile(path);
        // Looked up as "provider" although written "Provider": property keys match whatever their
        // case.
        QCOMPARE(p.value(QStringLiteral("provider")), QStringLiteral("SQLOLEDB.1"));
        // The outer quotes go and the doubled quote inside becomes one, giving p;a"ss.
        QCOMPARE(p.value(QStringLiteral("Password")), QStringLiteral("p;a\"ss"));
        QCOMPARE(p.value(QStringLiteral("Initial Catalog")), QStringLiteral("Gestão"));
        QCOMPARE(p.value(QStringLiteral("Data Source")), QStringLiteral("SERVIDOR\\SQL2019"));
    }

    void parsesInitStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Provider=SQLite;Data Source=demo.db" << "Data Source" << "demo.db";
        // Blanks around keys and values are trimmed, the space inside "a b.db" is kept, the
        // trailing empty item is skipped, and the key is found in lower case.
        QTest::newRow("blanks") << "  Provider = SQLite ;  Data Source = a b.db ; " << "data source" << "a b.db";
        QTest::newRow("single quotes") << "Provider='x;y'" << "Provider" << "x;y";
        QTest::newRow("doubled quote") << "Password='it''s'" << "Password" << "it's";
        // An empty value still yields its key, mapped to an empty string.
        QTest::newRow("empty value") << "Password=;User ID=sa" << "Password" << "";
        // Double quotes keep the nested ';' and braces inside one value, which the ODBC rows of
        // the mapping test later read as pairs of their own.
        QTest::newRow("ext props") << "Extended Properties=\"DRIVER={PostgreSQL Unicode};SERVER=db\"" << "Extended Properties"
                                   << "DRIVER={PostgreSQL Unicode};SERVER=db";
    }
    void parsesInitStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(DataLinkProperties::parse(text).value(key), value);
    }

    void refusesMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // part of the message
        // expected holds a Portuguese fragment of the message, not the whole of it.
        QTest::newRow("open quote") << (kHeader + "Provider=SQLite;Data Source=\"a.db").toUtf8() << "aspas";
        QTest::newRow("no pair") << (kHeader + "Provider=SQLite;Data Source").toUtf8() << "Chave=Valor";
        // The second item has no '=', so the message names it by position, "item 2", and must not
        // repeat its text, which holds the secret checked below.
        QTest::newRow("no pair, password not echoed") << (kHeader + "Provider=SQLite;Password Segredo123").toUtf8() << "item 2";
        QTest::newRow("no line") << kHeader.toUtf8() << "linha de conexão";
        QTest::newRow("other section") << QByteArray("[odbc]\r\nProvider=SQLite\r\n") << "[odbc]";
        QTest::newRow("two lines") << (kHeader + "Provider=SQLite\r\nProvider=SQLite\r\n").toUtf8() << "mais de uma";
        // An empty file fails with the same message as a header with no init string line.
        QTest::newRow("empty file") << QByteArray() << "linha de conexão";
    }
    void refusesMalformedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = writeFile(QStringLiteral("bad.udl"), bytes);
        // A file that reads without error fails the row through QFAIL; only platform::Exception is
        // caught.
        try {
            readDataLinkFile(path);
            QFAIL("no error");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // Checked on every row, not only the one holding the secret.
            QVERIFY(!e.message().contains(QStringLiteral("Segredo123")));
        }
    }

    void mapsProviders_data()
    {
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        // With no port and no instance in the data source, a SQL Server row maps to port 1433.
        QTest::newRow("sqloledb") << "Provider=SQLOLEDB.1;Password=x;User ID=sa;Initial Catalog=ERP;Data Source=srv01"
                                  << "QODBC" << "srv01" << 1433 << "ERP" << "sa";
        QTest::newRow("sqlncli port") << "Provider=SQLNCLI11;Data Source=10.0.0.5,1533;Initial Catalog=ERP;User ID=u"
                                      << "QODBC" << "10.0.0.5" << 1533 << "ERP" << "u";
        // A named instance keeps the whole "srv\INST" as host and leaves the port 0.
        QTest::newRow("msoledbsql instance") << "Provider=MSOLEDBSQL19;Data Source=srv\\INST;Initial Catalog=ERP;User ID=u"
                                             << "QODBC" << "srv\\INST" << 0 << "ERP" << "u";
        QTest::newRow("local dot") << "Provider=SQLOLEDB;Data Source=.;Initial Catalog=ERP;User ID=u"
                                   << "QODBC" << "127.0.0.1" << 1433 << "ERP" << "u";
        // Through the ODBC provider, the DRIVER name inside Extended Properties chooses the Qt
        // driver, and SERVER, UID and DATABASE fill host, user and database.
        QTest::newRow("odbc sql server") << "Provider=MSDASQL.1;Extended Properties=\"DRIVER={SQL Server};SERVER=s2;UID=a;PWD=b;DATABASE=D\""
                                         << "QODBC" << "s2" << 1433 << "D" << "a";
        // PostgreSQL gives the port after a colon: "pg1:5433".
        QTest::newRow("postgresql") << "Provider=PostgreSQL;Data Source=pg1:5433;Initial Catalog=erp;User ID=app"
                                    << "QPSQL" << "pg1" << 5433 << "erp" << "app";
        // The database comes from Location and the port from PORT inside Extended Properties.
        QTest::newRow("pgnp location") << "Provider=PGNP.1;Data Source=pg2;Location=erp;User ID=app;Extended Properties=\"PORT=6000;\""
                                       << "QPSQL" << "pg2" << 6000 << "erp" << "app";
        QTest::newRow("odbc postgresql") << "Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};SERVER=pg3;PORT=5434;DATABASE=erp;UID=app;PWD=s\""
                                         << "QPSQL" << "pg3" << 5434 << "erp" << "app";
        // A relative SQLite path has its backslash turned into '/' and is joined to the base
        // folder "/base"; an absolute path is kept as written.
        QTest::newRow("sqlite relative") << "Provider=SQLite;Data Source=dados\\DEMO.DB"
                                         << "QSQLITE" << "" << 0 << "/base/dados/DEMO.DB" << "";
        QTest::newRow("sqlite absolute") << "Provider=SQLite.1;Data Source=/var/db/x.db"
                                         << "QSQLITE" << "" << 0 << "/var/db/x.db" << "";
        QTest::newRow("odbc sqlite") << "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3 ODBC Driver};Database=x.db\""
                                     << "QSQLITE" << "" << 0 << "/base/x.db" << "";
    }
    void mapsProviders()
    {
        QFETCH(QString, init);
        QFETCH(QString, driver);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        // "/base" is the folder relative SQLite paths resolve against; the server rows do not use
        // it.
        const DataLinkTarget t = mapDataLink(DataLinkProperties::parse(init), QStringLiteral("/base"));
        QCOMPARE(t.driver, driver);
        QCOMPARE(t.host, host);
        QCOMPARE(t.port, port);
        QCOMPARE(t.database, database);
        QCOMPARE(t.user, user);
        // The odbc sql server row carries PWD=b in its driver text, and describe() must not show
        // it.
        QVERIFY(!t.describe().contains(QStringLiteral("PWD")));
    }

    void sqlServerGoesThroughFreeTds()
    {
        const DataLinkTarget t = mapDataLink(
            DataLinkProperties::parse(QStringLiteral("Provider=SQLOLEDB.1;Password=\"se;cret\";User ID=sa;Initial Catalog=ERP;Data Source=srv,1500")),
            QString());
        QCOMPARE(t.kind, DatabaseKind::SqlServer);
        // The password reaches freeTdsConnectionString on its own, so "pw" appears rather than the
        // parsed "se;cret", while host and port come from "srv,1500".
        QCOMPARE(freeTdsConnectionString(t.host, t.port, t.database, t.user, QStringLiteral("pw")),
                 QStringLiteral("DRIVER={FreeTDS};SERVER=srv;PORT=1500;DATABASE=ERP;UID=sa;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-8"));
        // a value with ';' is braced so that it cannot add keys
        QCOMPARE(freeTdsConnectionString(QStringLiteral("s"), 1433, QStringLiteral("D"), QStringLiteral("u"), QStringLiteral("a;b c")),
                 QStringLiteral("DRIVER={FreeTDS};SERVER=s;PORT=1433;DATABASE=D;UID=u;PWD={a;b c};TDS_Version=7.4;ClientCharset=UTF-8"));
        // and one with a brace, which the driver reads no escape for, is refused
        QVERIFY_THROWS_EXCEPTION(platform::Exception,
                                 freeTdsConnectionString(QStringLiteral("s"), 1433, QStringLiteral("D"), QStringLiteral("u"),
                                                         QStringLiteral("p};DSN={x")));
        // The mapped target also carries a login time-out of 100 among its connection options.
        QVERIFY(t.connectOptions.contains(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=100")));
    }

    void refusesUnknownOrIncompleteTargets_data()
    {
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown provider") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb" << "Microsoft.Jet.OLEDB.4.0";
        QTest::newRow("no provider") << "Data Source=x" << "Provider";
        QTest::newRow("no server") << "Provider=SQLOLEDB;Initial Catalog=ERP;User ID=sa" << "Data Source";
        QTest::newRow("integrated") << "Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=s" << "integrada";
        QTest::newRow("pg no database") << "Provider=PostgreSQL;Data Source=pg" << "banco de dados";
        QTest::newRow("odbc unknown driver") << "Provider=MSDASQL;Extended Properties=\"DRIVER={Oracle};SERVER=x\"" << "Oracle";
        QTest::newRow("odbc no driver text") << "Provider=MSDASQL.1" << "Extended Properties";
        // A port after the comma that is not a number is refused, with the message naming the
        // port.
        QTest::newRow("bad port") << "Provider=SQLOLEDB;Data Source=s,abc;User ID=u" << "porta";
        QTest::newRow("sqlite no file") << "Provider=SQLite" << "SQLite";
        // a brace would end the driver's braced value and add keywords of its own
        QTest::newRow("brace in password") << "Provider=SQLOLEDB;Data Source=s;User ID=sa;Password=\"p};DSN={x\"" << "\"Password\" não pode conter chaves";
        // A single brace in the catalog, user or data source is refused too, the message quoting
        // the property's name.
        QTest::newRow("brace in catalog") << "Provider=SQLOLEDB;Data Source=s;User ID=sa;Initial Catalog=E}RP" << "\"Initial Catalog\"";
        QTest::newRow("brace in user") << "Provider=SQLNCLI11;Data Source=s;User ID={sa" << "\"User ID\"";
        QTest::newRow("brace in server") << "Provider=SQLOLEDB;Data Source=s};DSN=x;User ID=sa" << "\"Data Source\"";
        // The refusal holds on the ODBC provider road as well, for a password given outside
        // Extended Properties.
        QTest::newRow("odbc brace in password") << "Provider=MSDASQL;Password=\"a}b\";Extended Properties=\"DRIVER={FreeTDS};SERVER=s\"" << "\"Password\"";
    }
    void refusesUnknownOrIncompleteTargets()
    {
        QFETCH(QString, init);
        QFETCH(QString, expected);
        try {
            // An empty base folder is passed; none of these rows reaches a relative SQLite path.
            mapDataLink(DataLinkProperties::parse(init), QString());
            QFAIL("no error");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
    }

    // Failures to connect name their cause and never the password.
    void failedConnectionsGiveTheCauseWithoutThePassword_data()
    {
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("expected");
        // needs names what a row requires: "pg" a configured PostgreSQL server, "odbc" Qt's ODBC
        // driver, empty nothing.
        QTest::addColumn<QString>("needs");
        QTest::addColumn<QString>("password");
        QTest::newRow("missing sqlite file") << "Provider=SQLite;Data Source=/nao/existe/x.db;Password=Segredo123"
                                             << "não existe" << "" << "Segredo123";
        QTest::newRow("pg unreachable") << "Provider=PostgreSQL;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=u;Password=Segredo123"
                                        << "127.0.0.1" << "" << "Segredo123";
        // The login does not exist on a reachable server, so the server's refusal must name the
        // login.
        QTest::newRow("pg unknown login") << "Provider=PostgreSQL;Data Source=%HOST%;Initial Catalog=postgres;User ID=naoexiste;Password=Segredo123"
                                          << "naoexiste" << "pg" << "Segredo123";
        // A short password is masked too, here where the server names the login that equals it.
        QTest::newRow("pg short password in the text")
            << "Provider=PostgreSQL;Data Source=%HOST%;Initial Catalog=postgres;User ID=xq7;Password=xq7"
            << "\"****\"" << "pg" << "xq7";
        // Port 1 on the local host refuses, and the message names the target as SQL Server
        // host:port.
        QTest::newRow("sql server refused") << "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=ERP;User ID=sa;Password=Segredo123"
                                            << "SQL Server 127.0.0.1:1" << "odbc" << "Segredo123";
    }
    void failedConnectionsGiveTheCauseWithoutThePassword()
    {
        QFETCH(QString, init);
        QFETCH(QString, expected);
        QFETCH(QString, needs);
        QFETCH(QString, password);
        if (needs == QLatin1String("pg")) {
            testsupport::PgServer pg;
            if (!testsupport::pgServer(&pg))
                QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");
            // %HOST% becomes "host,port" of the configured server; host db and port 5432 give
            // "db,5432".
            init.replace(QStringLiteral("%HOST%"), pg.host + QLatin1Char(',') + QString::number(pg.port));
        }
        if (needs == QLatin1String("odbc") && !QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            QSKIP("Qt ODBC driver not installed");
        Connection c;
        c.setConnectionString(init);
        try {
            c.open();
            QFAIL("connected");
        } catch (const Exception& e) {
            // Printed so that the real driver text can be read in the test log.
            qInfo("%s", qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(password), qPrintable(e.message()));
            // On the ODBC road the message must also carry the FreeTDS name or the driver's
            // connect text.
            if (needs == QLatin1String("odbc"))
                QVERIFY2(e.message().contains(QStringLiteral("FreeTDS")) || e.message().contains(QStringLiteral("connect")),
                         qPrintable(e.message()));
        }
        // A failed open leaves the connection closed.
        QVERIFY(!c.connected());
    }

    void connectionStringNamesAnExistingFile()
    {
        Connection c;
        // A File Name that points nowhere is refused when it is set, before any open.
        QVERIFY_THROWS_EXCEPTION(Exception, c.setConnectionString(QStringLiteral("File Name=/nao/existe/X.UDL")));
        // The refused string is not kept.
        QVERIFY(c.connectionString().isEmpty());
        // the file name is found whatever the case of its letters
        const QString path = writeFile(QStringLiteral("conexao.udl"), encode(kHeader + QStringLiteral("Provider=SQLite;Data Source=x.db"), Enc::Utf16Bom));
        // The path ends with "conexao.udl", 11 characters, so left(size - 11) keeps the folder and
        // the name is appended in upper case.
        c.setConnectionString(QStringLiteral("File Name=") + path.left(path.size() - 11) + QStringLiteral("CONEXAO.UDL"));
        // The string keeps the name as given, not the case found on disk.
        QVERIFY(c.connectionString().endsWith(QStringLiteral("CONEXAO.UDL")));
        QVERIFY_THROWS_EXCEPTION(Exception, c.open()); // x.db does not exist
    }
};

// Generates main, which runs each private slot with its _data rows; the .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(TestDataLink)
#include "test_datalink.moc"
