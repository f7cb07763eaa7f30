#include "DatasetFixture.h"

#include "platform/core/Exception.h"

using namespace platform;

namespace {

// The reconcile test double: records every call and answers with scripted actions.
struct Reconciler {
    struct Call {
        UpdateKind kind;
        ReconcileError error;
        QMap<QString, QVariant> oldValues, newValues, curValues; // assigned values only, by field name
        bool hasCurrent = false;
    };
    QList<Call> calls;
    QList<ReconcileAction> actions;
    QMap<QString, QVariant> corrections;

    void attach(ClientDataSet& cds)
    {
        cds.onReconcileError = [this](ReconcileRow& row, const ReconcileError& e, UpdateKind kind, ReconcileAction& action) {
            Call c;
            c.kind = kind;
            c.error = e;
            c.hasCurrent = row.hasCurrentValues();
            for (int i = 0; i < row.fieldCount(); ++i) {
                const QString name = row.field(i)->fieldName().toUpper();
                if (row.oldValue(i).isValid())
                    c.oldValues.insert(name, row.oldValue(i));
                if (row.newValue(i).isValid())
                    c.newValues.insert(name, row.newValue(i));
                if (row.curValue(i).isValid())
                    c.curValues.insert(name, row.curValue(i));
                if (corrections.contains(name))
                    row.setNewValue(i, corrections.value(name));
            }
            calls << c;
            action = actions.isEmpty() ? ReconcileAction::Skip : actions.takeFirst();
        };
    }
};

} // namespace

class TestApplyReconcile : public QObject {
    Q_OBJECT
private slots:
    // A key violation on insert: the whole apply is rolled back, nothing pending is lost,
    // and the handler sees the existing row as the current values.
    void keyViolationOnInsert_data() { BACKENDS_DATA(); }
    void keyViolationOnInsert()
    {
        SETUP_ITEMS(t);
        t.load();
        Reconciler r;
        r.attach(t.cds);
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(11); // applies fine, before the failure
        t.cds.post();
        t.cds.append();
        t.cds.fieldByName(QStringLiteral("ID"))->setAsInteger(2);
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Duplicado"));
        t.cds.post();
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QCOMPARE(r.calls.size(), 1);
        const auto& c = r.calls.first();
        QCOMPARE(c.kind, UpdateKind::Insert);
        QVERIFY(!c.error.message.isEmpty());
        QVERIFY(c.oldValues.isEmpty());
        QCOMPARE(c.newValues.value(QStringLiteral("NOME")).toString(), QStringLiteral("Duplicado"));
        QCOMPARE(c.curValues.value(QStringLiteral("NOME")).toString(), QStringLiteral("Lápis"));
        QVERIFY(!c.curValues.contains(QStringLiteral("ID"))); // same as the new value: not a conflict
        // Skip: everything still pending, nothing written
        QCOMPARE(t.cds.changeCount(), 2);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 1")).toInt(), 10);
        // Correct: a new id, and both changes go through
        r.actions << ReconcileAction::Correct;
        r.corrections.insert(QStringLiteral("ID"), 50);
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("ID"))->asInteger(), 50);
        r.corrections.clear();
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.cds.changeCount(), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT NOME FROM ITENS WHERE ID = 50")).toString(), QStringLiteral("Duplicado"));
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 1")).toInt(), 11);
    }

    // A row changed by another connection between the read and the update.
    void rowChangedByAnotherConnection_data() { BACKENDS_DATA(); }
    void rowChangedByAnotherConnection()
    {
        SETUP_ITEMS(t);
        t.load();
        Reconciler r;
        r.attach(t.cds);
        platform::Connection other;
        other.setConnectionString(t.connectionString);
        fixture::exec(other, QStringLiteral("UPDATE ITENS SET QTD = 12 WHERE ID = 1"));
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Caneta azul"));
        t.cds.post();
        r.actions << ReconcileAction::Merge;
        QCOMPARE(t.cds.applyUpdates(0), 1);
        const auto& c = r.calls.first();
        QCOMPARE(c.kind, UpdateKind::Modify);
        QCOMPARE(c.error.message, QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
        QCOMPARE(c.oldValues.value(QStringLiteral("QTD")).toInt(), 10);
        QCOMPARE(c.newValues.keys(), QStringList{QStringLiteral("NOME")}); // only what the change set
        QCOMPARE(c.curValues.keys(), QStringList{QStringLiteral("QTD")});  // only what differs
        QCOMPARE(c.curValues.value(QStringLiteral("QTD")).toInt(), 12);
        // Merge: the other connection's value is taken, our change stays pending and now applies
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 12);
        QCOMPARE(t.cds.changeCount(), 1);
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT NOME FROM ITENS WHERE ID = 1")).toString(), QStringLiteral("Caneta azul"));
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 1")).toInt(), 12);

        // Refresh: the change is dropped and the row shows the database's values
        fixture::exec(other, QStringLiteral("UPDATE ITENS SET PRECO = 9 WHERE ID = 2"));
        t.cds.next();
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(1);
        t.cds.post();
        r.actions << ReconcileAction::Refresh;
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QCOMPARE(t.cds.changeCount(), 0);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("PRECO"))->asFloat(), 9.0);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 20);

        // Key-only: a concurrent change of another column does not block the update
        fixture::exec(other, QStringLiteral("UPDATE ITENS SET PRECO = 10 WHERE ID = 2"));
        for (int i = 0; i < t.cds.fieldCount(); ++i)
            t.cds.field(i)->setProviderFlags(InUpdate);
        t.cds.fieldByName(QStringLiteral("ID"))->setProviderFlags(InUpdate | InWhere | InKey);
        t.provider.setUpdateMode(UpdateMode::KeyOnly);
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(2);
        t.cds.post();
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 2")).toInt(), 2);
        QCOMPARE(r.calls.size(), 2);
    }

    // A row deleted by another connection: no current values; Cancel and Refresh.
    void deletedRow_data() { BACKENDS_DATA(); }
    void deletedRow()
    {
        SETUP_ITEMS(t);
        t.load();
        Reconciler r;
        r.attach(t.cds);
        platform::Connection other;
        other.setConnectionString(t.connectionString);
        fixture::exec(other, QStringLiteral("DELETE FROM ITENS WHERE ID = 3"));
        t.cds.last();
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(7);
        t.cds.post();
        r.actions << ReconcileAction::Cancel;
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QVERIFY(!r.calls.first().hasCurrent);
        QCOMPARE(t.cds.changeCount(), 0);
        QVERIFY(t.cds.fieldByName(QStringLiteral("QTD"))->isNull()); // back to the value as read
        // deleting it here as well fails the same way; Refresh drops the row
        t.cds.remove();
        QCOMPARE(t.cds.recordCount(), 2);
        r.actions << ReconcileAction::Refresh;
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QCOMPARE(r.calls.last().kind, UpdateKind::Delete);
        QVERIFY(r.calls.last().newValues.isEmpty());
        QCOMPARE(r.calls.last().oldValues.value(QStringLiteral("NOME")).toString(), QStringLiteral("Borracha"));
        QCOMPARE(t.cds.changeCount(), 0);
        QCOMPARE(t.cds.recordCount(), 2);
        // Cancel of a delete brings the row back
        t.cds.first();
        t.cds.remove();
        fixture::exec(other, QStringLiteral("UPDATE ITENS SET QTD = 0 WHERE ID = 1"));
        r.actions << ReconcileAction::Cancel;
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QCOMPARE(t.cds.recordCount(), 2);
        t.cds.first();
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Caneta"));
    }

    // Abort, and no handler at all: the apply reports the error and keeps every change.
    void abortAndNoHandler()
    {
        fixture::Items t;
        QVERIFY(t.setUp(QStringLiteral("sqlite")));
        t.load();
        t.cds.append();
        t.cds.fieldByName(QStringLiteral("ID"))->setAsInteger(1);
        t.cds.post();
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.applyUpdates(0));
        QCOMPARE(t.cds.changeCount(), 1);
        Reconciler r;
        r.attach(t.cds);
        r.actions << ReconcileAction::Abort;
        QCOMPARE(t.cds.applyUpdates(0), 1);
        QCOMPARE(t.cds.changeCount(), 1);
        // the caller's own transaction is left to the caller
        t.cds.cancelUpdates();
        t.cds.first();
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(3);
        t.cds.post();
        t.conn.beginTransaction();
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QVERIFY(t.conn.inTransaction());
        t.conn.rollbackTransaction();
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 1")).toInt(), 10);
    }

    // Without a key and with no field flagged for the WHERE clause, nothing is written.
    void refusesAnUpdateWithoutWhere()
    {
        fixture::Items t;
        QVERIFY(t.setUp(QStringLiteral("sqlite")));
        t.load();
        for (int i = 0; i < t.cds.fieldCount(); ++i)
            t.cds.field(i)->setProviderFlags(InUpdate);
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(3);
        t.cds.post();
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.applyUpdates(0));
        QCOMPARE(t.cds.changeCount(), 1);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT SUM(QTD) FROM ITENS")).toInt(), 30);
    }
};

QTEST_MAIN(TestApplyReconcile)
#include "test_apply_reconcile.moc"
