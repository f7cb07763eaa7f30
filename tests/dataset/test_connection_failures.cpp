// A database server that goes away, comes back, freezes or is locked while the program runs: the
// next command reconnects once, every failure names what failed, and no command waits without end.
// The PostgreSQL cases run on a server of the test's own, stopped and frozen at will.
#include "DatasetFixture.h"
#include "support/OwnPgServer.h"

#include "platform/core/Exception.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <memory>

using namespace platform;

namespace {

using fixture::failureOf;

// The message of a failure: a Portuguese head naming what failed, then the driver's text.
void checkMessage(const QString& text, const QString& head)
{
    QVERIFY2(text.startsWith(head), qPrintable(text));
    QVERIFY2(text.size() > head.size() + 5, qPrintable(text)); // the driver's text follows
    QVERIFY2(!text.contains(QStringLiteral("()")), qPrintable(text));
}

const QString kLost = QStringLiteral("A conexão com o banco de dados foi perdida");

} // namespace

class TestConnectionFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OwnPgServer> m_pg;

    struct Items {
        Connection conn;
        Query query{&conn, QStringLiteral("QryItens")};
        Provider provider{&query, QStringLiteral("PItens")};
        ClientDataSet cds{QStringLiteral("CDItens")};
        Items(const QString& initString, int commandTimeout)
        {
            conn.setConnectionString(initString);
            conn.setCommandTimeout(commandTimeout);
            query.setCommandTimeout(commandTimeout);
            cds.setProvider(&provider);
        }
        void load()
        {
            cds.close();
            cds.dataRequest(QStringLiteral("SELECT * FROM ITENS ORDER BY ID"));
            cds.open();
        }
        int count()
        {
            Query q(&conn, QStringLiteral("QryContar"));
            q.setSql(QStringLiteral("SELECT COUNT(*) FROM ITENS"));
            q.open();
            q.result().next();
            return q.result().value(0).toInt();
        }
    };

    std::unique_ptr<Items> items(int commandTimeout = 100)
    {
        auto t = std::make_unique<Items>(m_pg->initString(), commandTimeout);
        t->conn.open();
        return t;
    }

    void restart(const QString& mode = QStringLiteral("fast"))
    {
        QVERIFY2(m_pg->stop(mode), qPrintable(m_pg->error()));
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
    }

private slots:
    void initTestCase()
    {
        m_pg = std::make_unique<testsupport::OwnPgServer>();
        if (!m_pg->start())
            QSKIP(qPrintable(QStringLiteral("no PostgreSQL server of the test's own: ") + m_pg->error()));
    }
    void init()
    {
        if (!m_pg->running())
            QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        Connection c;
        c.setConnectionString(m_pg->initString());
        fixture::exec(c, QStringLiteral("DROP TABLE IF EXISTS ITENS"));
        fixture::exec(c, fixture::itemsDdl(DatabaseKind::PostgreSQL));
        fixture::exec(c, QStringLiteral("INSERT INTO ITENS (NOME, QTD) VALUES ('Caneta', 10), ('Lápis', 20)"));
    }
    void cleanupTestCase() { m_pg.reset(); }

    // After a restart of the server the next read, statement and save run on a new link, with the
    // connection's settings: nothing fails and the program need not be restarted.
    void restartedServerReconnects_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("fast") << QStringLiteral("fast");
        QTest::newRow("immediate") << QStringLiteral("immediate");
    }
    void restartedServerReconnects()
    {
        QFETCH(QString, mode);
        auto t = items();
        t->load();
        const int generation = t->conn.generation();
        restart(mode);
        t->load();
        QCOMPARE(t->cds.recordCount(), 2);
        QVERIFY(t->conn.generation() > generation);

        restart(mode);
        Query exec(&t->conn, QStringLiteral("QryExecutar"));
        exec.setSql(QStringLiteral("UPDATE ITENS SET QTD = 11 WHERE NOME = 'Caneta'"));
        QCOMPARE(exec.execSQL(), 1);

        t->load();
        restart(mode);
        t->cds.first();
        t->cds.edit();
        t->cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(12);
        t->cds.post();
        QCOMPARE(t->cds.applyUpdates(0), 0);

        // The session settings came back with the link.
        restart(mode);
        t->conn.setIsolationLevel(IsolationLevel::ReadCommitted);
        Query q(&t->conn, QStringLiteral("QryNivel"));
        q.setSql(QStringLiteral("SHOW default_transaction_isolation"));
        q.open();
        QVERIFY(q.result().next());
        QCOMPARE(q.result().value(0).toString(), QStringLiteral("read committed"));
        QCOMPARE(t->count(), 2);
    }

    // With the server down every command names the refusal, with the driver's text.
    void serverDown()
    {
        auto t = items();
        t->load();
        QVERIFY(m_pg->stop());
        // The isolation level first, on the link the connection still believes open.
        QVERIFY(t->conn.connected());
        const QStringList failures = {
            failureOf([&] { t->conn.setIsolationLevel(IsolationLevel::ReadCommitted); }),
            failureOf([&] { t->load(); }),
            failureOf([&] { t->conn.beginTransaction(); }),
        };
        for (const QString& f : failures) {
            QVERIFY2(f.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados (")), qPrintable(f));
            QVERIFY2(f.contains(QStringLiteral("O servidor de banco de dados recusou a conexão.\n")), qPrintable(f));
            QVERIFY2(!f.contains(QStringLiteral("()")), qPrintable(f));
        }
        QVERIFY(!t->conn.inTransaction());
        QVERIFY(m_pg->start());
        t->load();
        QCOMPARE(t->cds.recordCount(), 2);
    }

    // A server whose connections are all taken refuses with its reason named.
    void tooManyConnections()
    {
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("ocupar-%1").arg(i);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_pg->port());
            db.setUserName(QStringLiteral("postgres"));
            db.setDatabaseName(QStringLiteral("postgres"));
            names << name;
            if (!db.open())
                break;
        }
        Connection c;
        c.setConnectionString(m_pg->initString());
        const QString f = failureOf([&] { c.open(); });
        for (const QString& name : names) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        QVERIFY2(f.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados (")), qPrintable(f));
        QVERIFY2(f.contains(QStringLiteral("O servidor de banco de dados recusou a conexão: há conexões demais abertas.\n")),
                 qPrintable(f));
    }

    // A link lost inside a transaction is never resumed on a new one: the statement and the commit
    // fail with the loss named, the rollback does not fail, and the next command runs again.
    void lostInsideTransaction()
    {
        auto t = items();
        t->conn.beginTransaction();
        Query exec(&t->conn, QStringLiteral("QryExecutar"));
        exec.setSql(QStringLiteral("INSERT INTO ITENS (NOME) VALUES ('Antes')"));
        exec.execSQL();
        restart();
        exec.setSql(QStringLiteral("INSERT INTO ITENS (NOME) VALUES ('Depois')"));
        const QString statement = failureOf([&] { exec.execSQL(); });
        checkMessage(statement, kLost + QStringLiteral("; a transação em andamento foi desfeita.\n"));
        QVERIFY(t->conn.inTransaction());
        const QString commit = failureOf([&] { t->conn.commitTransaction(); });
        QVERIFY2(commit.startsWith(kLost), qPrintable(commit));
        t->conn.rollbackTransaction();
        QVERIFY(!t->conn.inTransaction());
        QCOMPARE(t->count(), 2); // neither row was written
    }

    // A save whose server stops mid-INSERT (a trigger holds the statement): the failure names the
    // lost link with the driver's text, and nothing of the row reaches the database.
    void serverStoppedMidSave()
    {
        {
            Connection c;
            c.setConnectionString(m_pg->initString());
            fixture::exec(c, QStringLiteral("CREATE OR REPLACE FUNCTION DEMORAR() RETURNS TRIGGER AS $$ "
                                            "BEGIN PERFORM pg_sleep(5); RETURN NEW; END $$ LANGUAGE plpgsql"));
            fixture::exec(c, QStringLiteral("CREATE TRIGGER ITENS_DEMORA BEFORE INSERT ON ITENS FOR EACH ROW "
                                            "EXECUTE FUNCTION DEMORAR()"));
        }
        auto t = items();
        t->load();
        t->cds.append();
        t->cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Parada"));
        t->cds.post();
        m_pg->stopLater(1500);
        QElapsedTimer clock;
        clock.start();
        const QString f = failureOf([&] { t->cds.applyUpdates(0); });
        QVERIFY(clock.elapsed() < 30000);
        checkMessage(f, kLost);
        QCOMPARE(t->cds.changeCount(), 1); // still pending: nothing was taken for saved
        QVERIFY(!t->conn.inTransaction());
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        QCOMPARE(t->count(), 2);
    }

    // A frozen backend answers nothing and never enforces its statement time-out: the client side
    // ends the command after its time-out and a grace, names the time-out, and the next command
    // works on a new link.
    void frozenBackend_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("read") << QStringLiteral("read");
        QTest::newRow("statement") << QStringLiteral("statement");
        QTest::newRow("save") << QStringLiteral("save");
    }
    void frozenBackend()
    {
        QFETCH(QString, command);
        auto t = items(2);
        t->load();
        Query pid(&t->conn, QStringLiteral("QryPid"));
        pid.setSql(QStringLiteral("SELECT pg_backend_pid()"));
        pid.open();
        QVERIFY(pid.result().next());
        const qint64 backend = pid.result().value(0).toLongLong();
        pid.close();
        QVERIFY(m_pg->freeze(backend));
        QElapsedTimer clock;
        clock.start();
        QString f;
        if (command == QLatin1String("read")) {
            f = failureOf([&] { t->load(); });
        } else if (command == QLatin1String("statement")) {
            Query exec(&t->conn, QStringLiteral("QryExecutar"));
            exec.setCommandTimeout(2);
            exec.setSql(QStringLiteral("DELETE FROM ITENS"));
            f = failureOf([&] { exec.execSQL(); });
        } else {
            t->cds.first();
            t->cds.edit();
            t->cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(99);
            t->cds.post();
            f = failureOf([&] { t->cds.applyUpdates(0); });
        }
        const qint64 elapsed = clock.elapsed();
        m_pg->thaw();
        checkMessage(f, QStringLiteral("O banco de dados não respondeu dentro do tempo limite de 2 s.\n"));
        QVERIFY2(elapsed >= 2000 && elapsed < 20000, qPrintable(QString::number(elapsed)));
        QCOMPARE(t->count(), 2);
        QCOMPARE(t->conn.inTransaction(), false);
    }

    // SQLite: a database held by another program's exclusive transaction fails after the lock wait
    // (the connection time-out) with the lock named; a damaged file names the damage.
    void sqliteLocked()
    {
        const QString file = testsupport::tempFolder() + QStringLiteral("bloqueado.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outro"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE ITENS (ID INTEGER PRIMARY KEY, NOME TEXT)")));
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            Items t(fixture::sqliteString(file), 100);
            t.conn.setConnectionTimeout(1);
            QElapsedTimer clock;
            clock.start();
            const QString read = failureOf([&] { t.load(); });
            QVERIFY(clock.elapsed() < 20000);
            checkMessage(read, QStringLiteral("O banco de dados está bloqueado por outro programa; a espera de 1 s "
                                              "terminou.\n"));
            Query exec(&t.conn, QStringLiteral("QryExecutar"));
            exec.setSql(QStringLiteral("INSERT INTO ITENS (NOME) VALUES ('x')"));
            checkMessage(failureOf([&] { exec.execSQL(); }), QStringLiteral("O banco de dados está bloqueado"));
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            t.load(); // free again
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outro"));
    }

    void sqliteDamaged_data()
    {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("truncated") << true;
        QTest::newRow("not a database") << false;
    }
    void sqliteDamaged()
    {
        QFETCH(bool, truncated);
        const QString file = testsupport::tempFolder() + QStringLiteral("danificado.db");
        if (truncated) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("criar"));
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE ITENS (ID INTEGER PRIMARY KEY, NOME TEXT)")));
                QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                              "INSERT INTO ITENS (NOME) SELECT printf('%.80d', i) FROM n")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("criar"));
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
        Items t(fixture::sqliteString(file), 100);
        checkMessage(failureOf([&] { t.load(); }),
                     QStringLiteral("O arquivo do banco de dados está danificado ou não é um banco de dados.\n"));
    }
};

QTEST_MAIN(TestConnectionFailures)
#include "test_connection_failures.moc"
