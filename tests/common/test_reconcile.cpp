// The update-conflict dialog driven by real failed applies: the conflicting values come from
// the database, the chosen action is carried out by the client dataset.
#include "common/UntReconcileError.h"
#include "common/UntReconcileErrorForm.h"
#include "dataset/DatasetFixture.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

using platform::ui::ScriptedInteraction;
using Acao = TAcaoReconciliacao;

namespace {

// What the scripted user saw in the dialog.
struct Visto {
    QString titulo;
    QString tipo;
    QStringList colunas;
    QStringList acoes;
    QString mensagem;
};

// Answers the next dialog: picks the action, optionally edits one new value, then OK (or Cancel).
ScriptedInteraction::ModalHandler responder(Visto* visto, Acao acao, bool confirmar = true,
                                            const QString& campo = QString(), const QString& valor = QString())
{
    // Captures by value, including the raw Visto pointer, so the Visto must outlive every dialog
    // this handler answers; a dialog that is not the reconcile form is rejected and the Visto is
    // left untouched.
    return [=](QDialog* d) {
        auto* f = qobject_cast<TReconcileErrorForm*>(d);
        if (!f)
            return int(QDialog::Rejected);
        // Shown before its widgets are read, as the form's own tests do before reading cell
        // values, and hidden again before the answer is returned.
        f->show();
        visto->titulo = f->windowTitle();
        visto->tipo = f->UpdateType->text();
        visto->mensagem = f->ErrorMsg->toPlainText();
        // Texts are appended, not replaced, so a Visto reused for two dialogs would hold both;
        // chaveDuplicadaNaInclusao gives the second dialog a Visto of its own.
        for (int c = 0; c < f->UpdateData->columnCount(); ++c)
            visto->colunas << f->UpdateData->horizontalHeaderItem(c)->text();
        for (QAbstractButton* b : f->Acoes->buttons())
            visto->acoes << b->text();
        // The button id in the group is the action's enum value; the action is picked before any
        // edit because the form makes the new-value column editable only under Correct (see
        // edicaoSoEmCorrect).
        f->Acoes->button(int(acao))->click();
        if (!campo.isEmpty()) {
            // Unticking "conflicts only" and redrawing lists every field row, so a field with no
            // conflicting value, such as ID on an insert, can still be found and edited.
            f->ConflictsOnly->setChecked(false);
            f->DisplayFieldValues();
            for (int r = 0; r < f->UpdateData->rowCount(); ++r)
                if (f->UpdateData->item(r, 0)->text().compare(campo, Qt::CaseInsensitive) == 0) {
                    // UpdateDataSelectCell takes the column first and the row one above the
                    // table's own index: the table row r is selected as r + 1, so NOME in table
                    // row 0 is selected as row 1.
                    f->UpdateDataSelectCell(f->ColunaNovo(), r + 1);
                    // Setting the text after the cell is selected is what stores the edit in the
                    // form's record (editado and textoEditado in edicaoSoEmCorrect).
                    f->UpdateData->item(r, f->ColunaNovo())->setText(valor);
                }
        }
        f->hide();
        // Accepted carries out the picked action; Rejected aborts the whole apply with every
        // change kept pending, as dialogoCanceladoAbortaSemPerder expects.
        return int(confirmar ? QDialog::Accepted : QDialog::Rejected);
    };
}

void ligar(fixture::Items& items)
{
    // Every reconcile error of the client dataset goes through TratarErroReconciliacao, which
    // shows the dialog; the action it returns is what the dataset carries out.
    items.cds.onReconcileError = [](platform::ReconcileRow& row, const platform::ReconcileError& e,
                                    platform::UpdateKind kind, platform::ReconcileAction& action) {
        action = TratarErroReconciliacao(row, kind, e);
    };
}

} // namespace

class TestReconcile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chaveDuplicadaNaInclusao_data() { BACKENDS_DATA(); }
    void chaveDuplicadaNaInclusao()
    {
        SETUP_ITEMS(items);
        ligar(items);
        items.load();
        ScriptedInteraction seam;
        Visto visto;
        // Correct with a free id: the change stays pending with the corrected value, and the
        // next apply writes it.
        seam.onModal(responder(&visto, Acao::Correct, true, "ID", "99"));
        items.cds.append();
        items.cds.fieldByName("ID")->setAsInteger(1); // taken
        items.cds.fieldByName("NOME")->setAsString("Duplicado");
        items.cds.post();
        // The first apply reports one error, and because Correct keeps the corrected insert
        // pending, one change remains.
        QCOMPARE(items.cds.applyUpdates(0), 1);
        QCOMPARE(items.cds.changeCount(), 1);
        Visto segunda;
        // The second apply is expected to raise no dialog; if one does come, Skip answers it and
        // its message is printed by QVERIFY2 below.
        seam.onModal(responder(&segunda, Acao::Skip));
        const int erros = items.cds.applyUpdates(0);
        QVERIFY2(erros == 0, qPrintable(segunda.mensagem));
        // Title, kind and headers are those of the first dialog; an insert shows only the name
        // column and the inserted value before any other.
        QCOMPARE(visto.titulo, QStringLiteral("Update Error - CDItens"));
        QCOMPARE(visto.tipo, QStringLiteral("Inserted"));
        QCOMPARE(visto.colunas.mid(0, 2), (QStringList{"Field Name", "Inserted Value"}));
        QVERIFY(!visto.mensagem.isEmpty());
        // The corrected row is written under id 99 while id 1 keeps its seeded name.
        QCOMPARE(items.dbValue("SELECT NOME FROM ITENS WHERE ID = 99").toString(), QStringLiteral("Duplicado"));
        QCOMPARE(items.dbValue("SELECT NOME FROM ITENS WHERE ID = 1").toString(), QStringLiteral("Caneta"));
        QCOMPARE(items.cds.changeCount(), 0);
    }

    void dialogoCanceladoAbortaSemPerder_data() { BACKENDS_DATA(); }
    void dialogoCanceladoAbortaSemPerder()
    {
        SETUP_ITEMS(items);
        ligar(items);
        items.load();
        ScriptedInteraction seam;
        Visto visto;
        seam.onModal(responder(&visto, Acao::Correct, false, "ID", "98")); // edits, then Cancel
        // The last row, id 3, is edited and a row with the taken id 2 is appended: two pending
        // changes, the second of which fails on apply.
        items.cds.last();
        items.cds.edit();
        items.cds.fieldByName("NOME")->setAsString("Borracha branca");
        items.cds.post();
        items.cds.append();
        items.cds.fieldByName("ID")->setAsInteger(2);
        items.cds.fieldByName("NOME")->setAsString("Outro");
        items.cds.post();
        // Cancel in the dialog aborts, and applyUpdates returns a positive error count.
        QVERIFY(items.cds.applyUpdates(0) > 0);
        QCOMPARE(items.cds.changeCount(), 2); // Abort: nothing lost
        // Neither change reached the database: id 3 keeps its old name, and id 98 typed in the
        // dialog was never written.
        QCOMPARE(items.dbValue("SELECT NOME FROM ITENS WHERE ID = 3").toString(), QStringLiteral("Borracha"));
        QVERIFY(!items.dbValue("SELECT NOME FROM ITENS WHERE ID = 98").isValid());
    }

    void alteradoPorOutraConexao_data()
    {
        // Each backend runs each of three actions; nomeNoConjunto is NOME in the dataset after the
        // apply and pendentes the changes still pending.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("acao");
        QTest::addColumn<QString>("nomeNoConjunto");
        QTest::addColumn<int>("pendentes");
        for (const char* b : {"sqlite", "pg"}) {
            // Refresh takes the other connection's value and drops the edit, Cancel brings back
            // the value first loaded, and Skip keeps the local edit pending.
            QTest::newRow(qPrintable(QString("%1 refresh").arg(b))) << b << int(Acao::Refresh) << "Caneta azul" << 0;
            QTest::newRow(qPrintable(QString("%1 cancel").arg(b))) << b << int(Acao::Cancel) << "Caneta" << 0;
            QTest::newRow(qPrintable(QString("%1 skip").arg(b))) << b << int(Acao::Skip) << "Caneta preta" << 1;
        }
    }
    void alteradoPorOutraConexao()
    {
        QFETCH(int, acao);
        QFETCH(QString, nomeNoConjunto);
        QFETCH(int, pendentes);
        SETUP_ITEMS(items);
        ligar(items);
        items.load();
        // Changed behind the dataset before the local edit, so the update finds the row no longer
        // as it was loaded.
        fixture::exec(items.conn, "UPDATE ITENS SET NOME = 'Caneta azul' WHERE ID = 1"); // another user
        ScriptedInteraction seam;
        Visto visto;
        seam.onModal(responder(&visto, Acao(acao)));
        items.cds.first();
        items.cds.edit();
        items.cds.fieldByName("NOME")->setAsString("Caneta preta");
        items.cds.post();
        // The error count is not checked; the outcome is read from the dataset and from the
        // database.
        items.cds.applyUpdates(0);
        QCOMPARE(visto.tipo, QStringLiteral("Modified"));
        QCOMPARE(visto.colunas,
                 (QStringList{"Field Name", "Modified Value", "Conflicting Value", "Original Value"}));
        // A modify that has a conflicting value offers all five actions.
        QCOMPARE(visto.acoes, (QStringList{"Skip", "Cancel", "Correct", "Refresh", "Merge"}));
        items.cds.first();
        QCOMPARE(items.cds.fieldByName("NOME")->asString(), nomeNoConjunto);
        QCOMPARE(items.cds.changeCount(), pendentes);
        // With no action is the local edit written: the database keeps the other connection's
        // value in every data row.
        QCOMPARE(items.dbValue("SELECT NOME FROM ITENS WHERE ID = 1").toString(), QStringLiteral("Caneta azul"));
    }

    void registroExcluido_data() { BACKENDS_DATA(); }
    void registroExcluido()
    {
        SETUP_ITEMS(items);
        ligar(items);
        items.load();
        // Deleted outside the dataset first, so the local delete of id 2 finds no row.
        fixture::exec(items.conn, "DELETE FROM ITENS WHERE ID = 2");
        ScriptedInteraction seam;
        Visto visto;
        seam.onModal(responder(&visto, Acao::Skip));
        // Record number 2 is the row with id 2, just deleted in the database.
        items.cds.setRecNo(2);
        items.cds.remove();
        QCOMPARE(items.cds.applyUpdates(0), 1);
        QCOMPARE(visto.tipo, QStringLiteral("Deleted"));
        // A delete shows the original value in the second column.
        QCOMPARE(visto.colunas.value(1), QStringLiteral("Original Value"));
        // The count of 1 from applyUpdates is the failed delete, which Skip leaves pending.
        QCOMPARE(items.cds.changeCount(), 1); // skipped: still pending
    }
};

QTEST_MAIN(TestReconcile)
#include "test_reconcile.moc"
