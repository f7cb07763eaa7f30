// Dataset-state tests and the remembered row of the shared helpers.
#include "common/UFerramentas.h"
#include "dataset/DatasetFixture.h"
#include "platform/dataset/Field.h"
#include "shell/UVariaveis.h"

#include <QtTest>

// Tests the dataset-state checks and the remembered row kept in the global MarcadorRegistro.
class TestFerramentasDataset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void estados()
    {
        fixture::Items items;
        QVERIFY(items.setUp("sqlite"));
        auto* ds = &items.cds;
        // EmEdicao is true in both edit and insert, EmInclusao only in insert, EmAlteracao only in
        // edit.
        struct Caso { const char* estado; bool edicao, inclusao, alteracao; };
        auto conferir = [&](const Caso& c) {
            QVERIFY2(EmEdicao(ds) == c.edicao, c.estado);
            QVERIFY2(EmInclusao(ds) == c.inclusao, c.estado);
            QVERIFY2(EmAlteracao(ds) == c.alteracao, c.estado);
        };
        conferir({"closed", false, false, false});
        items.load();
        conferir({"browse", false, false, false});
        ds->edit();
        conferir({"edit", true, false, true});
        ds->cancel();
        ds->append();
        conferir({"insert", true, true, false});
        ds->cancel();
        // A null dataset counts as not editing.
        QVERIFY(!EmEdicao(nullptr));
    }

    void guardarRestaurarPosicao()
    {
        fixture::Items items;
        QVERIFY(items.setUp("sqlite"));
        items.load();
        auto* ds = &items.cds;

        // This relies on MarcadorRegistro being empty at the start.
        RestaurarPosicao(ds); // nothing remembered: nothing happens
        QCOMPARE(ds->recNo(), 1);

        ds->setRecNo(2);
        GuardarPosicao(ds);
        QVERIFY(!MarcadorRegistro.isEmpty());
        // Filtering and unfiltering between saving and restoring must not lose the remembered row.
        ds->setFilter("NOME = 'Caneta'");
        ds->setFiltered(true);
        QCOMPARE(ds->recordCount(), 1);
        ds->setFiltered(false);
        ds->first();
        RestaurarPosicao(ds);
        // Row 2 of the fixture is Lápis, so the restore went back to it.
        QCOMPARE(ds->fieldByName("NOME")->asString(), QString::fromUtf8("Lápis"));
        // Restoring uses up the bookmark, so the next call does nothing.
        QVERIFY(MarcadorRegistro.isEmpty());
        ds->first();
        RestaurarPosicao(ds); // second call: nothing
        QCOMPARE(ds->recNo(), 1);

        // A row that no longer exists, or a closed dataset: errors are swallowed, the bookmark freed.
        ds->setRecNo(3);
        GuardarPosicao(ds);
        ds->remove();
        // The remembered row was removed; the restore error is swallowed and the bookmark is still
        // cleared.
        RestaurarPosicao(ds);
        QVERIFY(MarcadorRegistro.isEmpty());
        GuardarPosicao(ds);
        ds->close();
        RestaurarPosicao(ds);
        QVERIFY(MarcadorRegistro.isEmpty());
        // Saving on a closed dataset stores nothing.
        GuardarPosicao(ds); // closed: the error is ignored
        QVERIFY(MarcadorRegistro.isEmpty());
    }
};

QTEST_MAIN(TestFerramentasDataset)
#include "test_ferramentas_dataset.moc"
