// The command time-out of the SQL Server road (Qt's ODBC driver). No SQL Server runs here: the
// driver name of that road is pointed, through a private driver list, at the PostgreSQL ODBC
// driver, so the same connection, queries and statement attribute run against the test server.
#include "platform/core/Exception.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Query.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTest>

using namespace platform;

namespace {

QString postgresOdbcDriver()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/", "/usr/lib/odbc/"})
        if (QFileInfo::exists(QLatin1String(dir) + QLatin1String("psqlodbcw.so")))
            return QLatin1String(dir) + QLatin1String("psqlodbcw.so");
    return QString();
}

} // namespace

class TestOdbcTimeout : public QObject {
    Q_OBJECT
    testsupport::PgServer m_pg;
    std::unique_ptr<Connection> m_conn;

private Q_SLOTS:
    void initTestCase()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            QSKIP("Qt ODBC driver not installed");
        const QString driver = postgresOdbcDriver();
        if (driver.isEmpty())
            QSKIP("PostgreSQL ODBC driver not installed (odbc-postgresql)");
        if (!testsupport::pgServer(&m_pg))
            QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");
        const QString folder = testsupport::tempFolder();
        QFile list(folder + QStringLiteral("odbcinst.ini"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QStringLiteral("[FreeTDS]\nDescription=test stand-in\nDriver=%1\n").arg(driver).toUtf8());
        list.close();
        qputenv("ODBCSYSINI", QDir::toNativeSeparators(folder).toUtf8());
        m_conn = std::make_unique<Connection>();
        m_conn->setConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=%1,%2;Initial Catalog=postgres;User ID=%3;Password=x")
                .arg(m_pg.host)
                .arg(m_pg.port)
                .arg(m_pg.user));
        m_conn->open();
        QCOMPARE(m_conn->kind(), DatabaseKind::SqlServer);
        QCOMPARE(m_conn->database().driverName(), QStringLiteral("QODBC"));
    }
    void cleanupTestCase() { m_conn.reset(); }

    // A statement running past the query's time-out is stopped by the server with an error; within
    // it, or without a limit, it ends normally. Each way a query runs a statement is covered.
    void commandTimeout_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("sleep");
        QTest::addColumn<bool>("stopped");
        for (const char* how : {"open", "execSQL", "prepare"}) {
            QTest::addRow("%s, past the time-out", how) << how << 1 << "20" << true;
            QTest::addRow("%s, within the time-out", how) << how << 30 << "0.1" << false;
            QTest::addRow("%s, no limit", how) << how << 0 << "0.1" << false;
        }
    }
    void commandTimeout()
    {
        QFETCH(QString, how);
        QFETCH(int, timeout);
        QFETCH(QString, sleep);
        QFETCH(bool, stopped);
        Query q(m_conn.get(), QStringLiteral("QryTeste"));
        q.setCommandTimeout(timeout);
        q.setSql(QStringLiteral("SELECT pg_sleep(%1)").arg(sleep));
        QString error;
        try {
            if (how == QLatin1String("open")) {
                q.open();
            } else {
                if (how == QLatin1String("prepare"))
                    q.prepare();
                q.execSQL();
            }
        } catch (const Exception& e) {
            error = e.message();
        }
        q.close();
        if (stopped)
            QVERIFY2(error.contains(QStringLiteral("statement timeout")), qPrintable(error));
        else
            QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

QTEST_MAIN(TestOdbcTimeout)
#include "test_odbc_timeout.moc"
