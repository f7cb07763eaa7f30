#include "DatasetFixture.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataSource.h"

#include <QSignalSpy>

using namespace platform;

class TestClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void openAndBrowse_data() { BACKENDS_DATA(); }
    void openAndBrowse()
    {
        SETUP_ITEMS(t);
        t.load();
        QCOMPARE(t.cds.state(), DataSetState::Browse);
        QCOMPARE(t.cds.recordCount(), 3);
        QVERIFY(t.cds.bof());
        QVERIFY(!t.cds.eof());
        QCOMPARE(t.cds.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("Caneta"));
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 10);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("PRECO"))->asFloat(), 2.5);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("DATA"))->asDateTime(), QDateTime(QDate(2024, 1, 15), QTime(10, 30)));
        QStringList names;
        for (t.cds.first(); !t.cds.eof(); t.cds.next())
            names << t.cds.fieldByName(QStringLiteral("NOME"))->asString();
        QCOMPARE(names, (QStringList{QStringLiteral("Caneta"), QStringLiteral("Lápis"), QStringLiteral("Borracha")}));
        QCOMPARE(t.cds.recNo(), 3);
        QVERIFY(t.cds.fieldByName(QStringLiteral("QTD"))->isNull());
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 0);
        QVERIFY(t.cds.fieldByName(QStringLiteral("DADOS"))->isNull());
        t.cds.prior();
        QCOMPARE(t.cds.recNo(), 2);
        t.cds.last();
        QVERIFY(t.cds.eof());
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.fieldByName(QStringLiteral("NAO_EXISTE")));
        QVERIFY(!t.cds.findField(QStringLiteral("NAO_EXISTE")));
    }

    void editPostApply_data() { BACKENDS_DATA(); }
    void editPostApply()
    {
        SETUP_ITEMS(t);
        t.load();
        t.cds.next();
        t.cds.edit();
        QCOMPARE(t.cds.state(), DataSetState::Edit);
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(21);
        t.cds.fieldByName(QStringLiteral("OBS"))->setAsString(QStringLiteral("texto com 'aspas'"));
        t.cds.post();
        QCOMPARE(t.cds.changeCount(), 1);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->oldValue().toInt(), 20);
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.cds.changeCount(), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE NOME = 'Lápis'")).toInt(), 21);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT OBS FROM ITENS WHERE NOME = 'Lápis'")).toString(),
                 QStringLiteral("texto com 'aspas'"));
        // setting a value outside Edit is refused
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(1));
    }

    void insertReadsBackId_data() { BACKENDS_DATA(); }
    void insertReadsBackId()
    {
        SETUP_ITEMS(t);
        t.load();
        t.cds.append();
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Régua"));
        t.cds.fieldByName(QStringLiteral("PRECO"))->setAsFloat(3.1);
        QByteArray big(3 * 1024 * 1024, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7);
        t.cds.fieldByName(QStringLiteral("DADOS"))->setAsBytes(big);
        t.cds.post();
        QVERIFY(t.cds.fieldByName(QStringLiteral("ID"))->isNull());
        QCOMPARE(t.cds.applyUpdates(0), 0);
        const int id = t.cds.fieldByName(QStringLiteral("ID"))->asInteger();
        QCOMPARE(id, 4);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT NOME FROM ITENS WHERE ID = 4")).toString(), QStringLiteral("Régua"));
        QCOMPARE(t.dbValue(QStringLiteral("SELECT DADOS FROM ITENS WHERE ID = 4")).toByteArray(), big);
        // the new row can be changed and deleted again by its id
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(5);
        t.cds.post();
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 4")).toInt(), 5);
        t.cds.remove();
        QCOMPARE(t.cds.recordCount(), 3);
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT COUNT(*) FROM ITENS")).toInt(), 3);
    }
};

QTEST_MAIN(TestClientDataSet)
#include "test_clientdataset.moc"
