// Opening a 100,000-row, 10-column query into a client dataset, against reading the same rows
// with a plain forward-only QSqlQuery in the same run; and applying 10,000 updated rows.
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRows = 100000;
// The SELECT names ten columns, and plainRead reads exactly columns 0 to 9 of each row.
const QString kSelect = QStringLiteral("SELECT ID, CODIGO, VALOR, CLIENTE, PRODUTO, DATA, QTD, PRECO, OBS, FILIAL FROM T");

// All rows go in within one transaction. The query is scoped to close first, and the handle is
// reset before removeDatabase so no connection named "bench-make" remains in use.
void makeDatabase(const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-make"));
    db.setDatabaseName(file);
    db.open();
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, CODIGO INTEGER, VALOR REAL, CLIENTE VARCHAR(40), "
                              "PRODUTO VARCHAR(40), DATA VARCHAR(10), QTD INTEGER, PRECO REAL, OBS VARCHAR(80), FILIAL INTEGER)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO T VALUES (?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 1; i <= kRows; ++i) {
            q.addBindValue(i);
            q.addBindValue(i * 7 % 1000);
            q.addBindValue(i * 1.25);
            q.addBindValue(QStringLiteral("Cliente %1").arg(i % 500));
            q.addBindValue(QStringLiteral("Produto %1").arg(i % 30));
            // Month is 1 + i % 12 and day is 1 + i % 28, so i=13 gives "2024-02-14".
            q.addBindValue(QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            q.addBindValue(i % 40);
            q.addBindValue(2.5 + i % 10);
            // OBS is a typed null string when i is divisible by 3 (i=3 null, i=4 text), so 33,333
            // of the 100,000 rows have a null OBS.
            q.addBindValue(i % 3 ? QVariant(QStringLiteral("Observação da venda %1").arg(i)) : QVariant(QMetaType::fromType<QString>()));
            q.addBindValue(1 + i % 2);
            q.exec();
        }
        db.commit();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-make"));
}

// Counting non-null values forces every value to be fetched. With this data, the checksum is
// 1,000,000 minus the 33,333 null OBS values, that is 966,667.
double plainRead(platform::Connection& conn, long* checksum)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    q.exec(kSelect);
    long n = 0;
    while (q.next())
        for (int c = 0; c < 10; ++c)
            n += q.value(c).isNull() ? 0 : 1;
    *checksum = n;
    return t.nsecsElapsed() / 1e9;
}

long rssKb()
{
    // The second field of statm is resident pages; multiplying by 4 gives kilobytes with 4 KiB
    // pages. The function returns 0 when the file cannot be read.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// After sorting, the element at size / 2 is taken: for seven rounds that is index 3, the fourth
// smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/bench.db");
    makeDatabase(file);

    platform::Connection conn;
    conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
    conn.open();
    platform::Query query(&conn, QStringLiteral("Qry"));
    platform::Provider provider(&query, QStringLiteral("P"));
    platform::ClientDataSet cds(QStringLiteral("CD"));
    cds.setProvider(&provider);

    std::vector<double> plain, open;
    long checksum = 0;
    long rssBefore = 0, rssAfter = 0;
    // Each of the seven rounds does one plain read, then closes the dataset and opens it again.
    // Resident size is sampled around the first open only, when the dataset held no rows.
    for (int round = 0; round < 7; ++round) {
        plain.push_back(plainRead(conn, &checksum));
        cds.close();
        if (round == 0)
            rssBefore = rssKb();
        QElapsedTimer t;
        t.start();
        cds.dataRequest(kSelect);
        cds.open();
        open.push_back(t.nsecsElapsed() / 1e9);
        if (round == 0)
            rssAfter = rssKb();
    }
    const double p = median(plain), o = median(open);
    std::printf("rows: %d, columns: %d\n", cds.recordCount(), cds.fieldCount());
    std::printf("plain forward-only QSqlQuery: %.3f s (%.0f rows/s)\n", p, kRows / p);
    std::printf("client dataset open:          %.3f s (%.0f rows/s)\n", o, kRows / o);
    std::printf("ratio open / plain read:      %.2fx (target <= 1.5x)\n", o / p);
    // The first figure is the dataset's own storage estimate per row; the second is kilobytes of
    // resident growth, times 1024, divided by kRows.
    std::printf("memory per row: %.1f bytes (storage estimate), %.1f bytes (resident growth at first open)\n",
                double(cds.memoryUsed()) / kRows, (rssAfter - rssBefore) * 1024.0 / kRows);

    // 10,000 updated rows, applied as UPDATE statements (where-all) in one transaction.
    QElapsedTimer t;
    t.start();
    // The first 10,000 rows each get QTD raised by one and posted, in cursor order from the first.
    cds.first();
    for (int i = 0; i < 10000; ++i) {
        cds.edit();
        cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(cds.fieldByName(QStringLiteral("QTD"))->asInteger() + 1);
        cds.post();
        cds.next();
    }
    const double editSeconds = t.nsecsElapsed() / 1e9;
    t.restart();
    // The value returned by applyUpdates is printed as the error count.
    const int errors = cds.applyUpdates(0);
    const double applySeconds = t.nsecsElapsed() / 1e9;
    std::printf("edit+post of 10,000 rows:     %.3f s\n", editSeconds);
    std::printf("apply of 10,000 updated rows: %.3f s (%.0f rows/s), errors: %d\n", applySeconds, 10000 / applySeconds, errors);
    // The exit status is 0 only when the plain read counted at least one non-null value.
    return checksum > 0 ? 0 : 1;
}
