/*
 * Tests the update-error form on its own, built from hand-made conflict fields rather than from a
 * failed apply. Each test constructs a TReconcileErrorForm from a dataset name, an update kind, a
 * message, a context and a list of TCampoConflito, then reads its grid, its action buttons, its
 * two filter boxes and its message box. Cell values are read after show(), and clicking
 * ConflictsOnly, ChangedOnly or an action button redraws the grid, so each check depends on the
 * clicks made before it. The tests cover the layout for each kind, the values shown under each
 * action, value text in the Brazilian locale, editing only under Correct, message translation, the
 * Details button and saving a picture of the form.
 */
#include "common/UntReconcileErrorForm.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using Tipo = TTipoAtualizacao;
using Acao = TAcaoReconciliacao;

namespace {

// Five fields, in grid order. Their positional members: name, label, a flag set only on ARQ (shown
// as "(Binary)"), a flag cleared only on CALC (left out of the grid), the new value, the original
// value and the current value; a missing new value shows as "<Unchanged>".
QVector<TCampoConflito> campos(bool comAtuais)
{
    TCampoConflito id{"ID", "ID", false, true, QVariant(7), QVariant(7), std::nullopt};
    TCampoConflito nome{"NOME", "NOME", false, true, QVariant("Novo"), QVariant("Antigo"), std::nullopt};
    TCampoConflito obs{"OBS", "OBS", false, true, std::nullopt, QVariant("memo"), std::nullopt};
    TCampoConflito arq{"ARQ", "ARQ", true, true, QVariant(QByteArray("x")), QVariant(QByteArray("y")), std::nullopt};
    TCampoConflito calc{"CALC", "CALC", false, false, QVariant(1), QVariant(1), std::nullopt};
    // Only NOME and ARQ get a current value, so with conflicts only the grid lists exactly those
    // two rows.
    if (comAtuais) {
        nome.atual = QVariant("Outro");
        arq.atual = QVariant(QByteArray("z"));
    }
    return {id, nome, obs, arq, calc};
}

QStringList cabecalhos(QTableWidget* g)
{
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << g->horizontalHeaderItem(c)->text();
    return out;
}

QStringList coluna(QTableWidget* g, int c)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

QStringList acoes(TReconcileErrorForm& f)
{
    QStringList out;
    for (QAbstractButton* b : f.Acoes->buttons())
        out << b->text();
    return out;
}

void selecionar(TReconcileErrorForm& f, Acao a)
{
    // The button id in the group is the action's enum value.
    f.Acoes->button(int(a))->click();
}

} // namespace

class TestReconcileForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutPorTipo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("comAtuais");
        QTest::addColumn<QStringList>("colunas");
        QTest::addColumn<QStringList>("acoes");
        QTest::addColumn<bool>("conflitosHabilitado");
        QTest::addColumn<bool>("alteradosHabilitado");
        const QStringList tres{"Skip", "Cancel", "Correct"};
        const QStringList cinco{"Skip", "Cancel", "Correct", "Refresh", "Merge"};
        QTest::newRow("insert, no current values")
            << int(Tipo::Inserido) << false << QStringList{"Field Name", "Inserted Value"} << tres << false << true;
        QTest::newRow("insert with current values")
            << int(Tipo::Inserido) << true << QStringList{"Field Name", "Inserted Value", "Conflicting Value"}
            << cinco << true << true;
        QTest::newRow("modify with current values")
            << int(Tipo::Modificado) << true
            << QStringList{"Field Name", "Modified Value", "Conflicting Value", "Original Value"} << cinco << true
            << true;
        QTest::newRow("modify, no current values")
            << int(Tipo::Modificado) << false << QStringList{"Field Name", "Modified Value", "Original Value"}
            << tres << false << true;
        // A delete shows the original value before the conflicting one and has no new-value
        // column.
        QTest::newRow("delete") << int(Tipo::Excluido) << true
                                << QStringList{"Field Name", "Original Value", "Conflicting Value"} << cinco << true
                                << false;
    }
    void layoutPorTipo()
    {
        QFETCH(int, tipo);
        QFETCH(bool, comAtuais);
        QFETCH(QStringList, colunas);
        QFETCH(QStringList, acoes);
        QFETCH(bool, conflitosHabilitado);
        QFETCH(bool, alteradosHabilitado);
        // Headers, buttons and boxes are checked without show(), so they are set up when the form
        // is built.
        TReconcileErrorForm f("CDGeradorRelatorios", Tipo(tipo), "erro", "", campos(comAtuais));
        QCOMPARE(cabecalhos(f.UpdateData), colunas);
        QCOMPARE(::acoes(f), acoes);
        QCOMPARE(f.ConflictsOnly->isEnabled(), conflitosHabilitado);
        QCOMPARE(f.ConflictsOnly->isChecked(), conflitosHabilitado);
        QCOMPARE(f.ChangedOnly->isEnabled(), alteradosHabilitado);
        QVERIFY(!f.ChangedOnly->isChecked());
        // Skip is the action picked when the form opens.
        QCOMPARE(f.AcaoSelecionada(), Acao::Skip);
        QCOMPARE(f.windowTitle(), QStringLiteral("Update Error - CDGeradorRelatorios"));
        QCOMPARE(f.UpdateType->text(), TReconcileErrorForm::NomeTipo(Tipo(tipo)));
    }

    void valoresExibidos()
    {
        TReconcileErrorForm f("CD", Tipo::Modificado, "erro", "", campos(true));
        f.show();
        // Conflicts only at first: the fields with a current value.
        QCOMPARE(coluna(f.UpdateData, 0), (QStringList{"NOME", "ARQ"}));
        // Binary fields print as "(Binary)" in every value column, whatever their bytes.
        QCOMPARE(coluna(f.UpdateData, 1), (QStringList{"Novo", "(Binary)"}));
        QCOMPARE(coluna(f.UpdateData, 2), (QStringList{"Outro", "(Binary)"}));
        QCOMPARE(coluna(f.UpdateData, 3), (QStringList{"Antigo", "(Binary)"}));
        // Clicking unticks "conflicts only": every visible field is listed, CALC still left out.
        f.ConflictsOnly->click();
        QCOMPARE(coluna(f.UpdateData, 0), (QStringList{"ID", "NOME", "OBS", "ARQ"})); // the calculated field is left out
        // OBS has no new value, so it shows "<Unchanged>".
        QCOMPARE(coluna(f.UpdateData, 1), (QStringList{"7", "Novo", "<Unchanged>", "(Binary)"}));
        QCOMPARE(coluna(f.UpdateData, 3), (QStringList{"7", "Antigo", "memo", "(Binary)"}));
        // "Changed only" keeps the rows that have a new value, even if it equals the original: ID
        // (7 and 7) stays, OBS (no new value) goes.
        f.ChangedOnly->click();
        QCOMPARE(coluna(f.UpdateData, 0), (QStringList{"ID", "NOME", "ARQ"}));
        // Unticked again, back to the four rows before the actions are tried.
        f.ChangedOnly->click();
        selecionar(f, Acao::Cancel);
        // Under Cancel every new value shows "<Unchanged>".
        QCOMPARE(coluna(f.UpdateData, 1), QStringList(4, "<Unchanged>"));
        selecionar(f, Acao::Refresh);
        QCOMPARE(coluna(f.UpdateData, 1), QStringList(4, "<Unchanged>"));
        // Under Refresh the original column shows the current value where one exists (NOME: Outro
        // instead of Antigo) and the original elsewhere.
        QCOMPARE(coluna(f.UpdateData, 3), (QStringList{"7", "Outro", "memo", "(Binary)"}));
        selecionar(f, Acao::Merge);
        // Merge brings the new values back while the original column keeps the current values.
        QCOMPARE(coluna(f.UpdateData, 1), (QStringList{"7", "Novo", "<Unchanged>", "(Binary)"}));
        QCOMPARE(coluna(f.UpdateData, 3), (QStringList{"7", "Outro", "memo", "(Binary)"}));
    }

    // Values as text: the plain conversion of the value, in the locale's date and decimal formats.
    void valoresComoTexto_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("date") << QVariant(QDate(2025, 3, 4)) << "04/03/2025";
        // Worked cases: a date-time at midnight shows the date only, 3.0 shows no decimals, and no
        // thousands separator is added, so 1234567.25 reads "1234567,25".
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))) << "04/03/2025 05:06:07";
        QTest::newRow("date and time at midnight") << QVariant(QDateTime(QDate(2025, 3, 4), QTime(0, 0))) << "04/03/2025";
        QTest::newRow("time") << QVariant(QTime(17, 6, 7)) << "17:06:07";
        QTest::newRow("decimal") << QVariant(1234.5) << "1234,5";
        QTest::newRow("large decimal") << QVariant(1234567.25) << "1234567,25";
        QTest::newRow("whole decimal") << QVariant(3.0) << "3";
        QTest::newRow("integer") << QVariant(1234567) << "1234567";
        QTest::newRow("big integer") << QVariant(qlonglong(12345678901LL)) << "12345678901";
        QTest::newRow("true") << QVariant(true) << "True";
        QTest::newRow("false") << QVariant(false) << "False";
        QTest::newRow("text") << QVariant(QStringLiteral("Açúcar 1.234,5")) << QString::fromUtf8("Açúcar 1.234,5");
        // A null value of date type shows as empty text.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QDate)) << "";
    }
    void valoresComoTexto()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, texto);
        // The default locale is saved and restored right after show(), so the texts are made
        // during show() in Brazilian Portuguese and later tests do not inherit that locale.
        const QLocale anterior;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        TCampoConflito c{"V", "V", false, true, valor, std::nullopt, std::nullopt};
        TReconcileErrorForm f("CD", Tipo::Inserido, "erro", "", {c});
        f.show();
        QLocale::setDefault(anterior);
        QCOMPARE(coluna(f.UpdateData, 1), QStringList{texto});
    }

    void semRegistros()
    {
        // A has no new value, original 1 and current 2.
        QVector<TCampoConflito> c{{"A", "A", false, true, std::nullopt, QVariant(1), QVariant(2)}};
        TReconcileErrorForm f("CD", Tipo::Modificado, "erro", "", c);
        f.show();
        f.ConflictsOnly->click(); // off
        f.ChangedOnly->click();   // on: the one field did not change
        // An empty listing still shows one row, holding the placeholder.
        QCOMPARE(f.UpdateData->rowCount(), 1);
        QCOMPARE(f.UpdateData->item(0, 0)->text(), QStringLiteral("<No Records>"));
    }

    void edicaoSoEmCorrect()
    {
        TReconcileErrorForm f("CD", Tipo::Modificado, "erro", "", campos(true));
        f.show();
        // Under Skip selecting a cell leaves the grid read-only.
        f.UpdateDataSelectCell(1, 1);
        QCOMPARE(f.UpdateData->editTriggers(), QAbstractItemView::NoEditTriggers);
        selecionar(f, Acao::Correct);
        // Under Correct, column 2, the conflicting value, stays read-only.
        f.UpdateDataSelectCell(2, 1);
        QCOMPARE(f.UpdateData->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Column 1, the new value, row 1 (table row 0, NOME with conflicts only), becomes
        // editable.
        f.UpdateDataSelectCell(1, 1);
        QVERIFY(f.UpdateData->editTriggers() != QAbstractItemView::NoEditTriggers);
        f.UpdateData->item(0, 1)->setText("Corrigido"); // the row of NOME
        // Registros is indexed by field, in campos order: index 1 is NOME, index 0 is ID.
        QCOMPARE(f.Registros().at(1).textoEditado, QStringLiteral("Corrigido"));
        QVERIFY(f.Registros().at(1).editado);
        QVERIFY(!f.Registros().at(0).editado);
        // Leaving Correct shows the field's new value again; going back shows the edit, so edits
        // are kept per field across actions.
        selecionar(f, Acao::Skip);
        QCOMPARE(f.UpdateData->item(0, 1)->text(), QStringLiteral("Novo"));
        selecionar(f, Acao::Correct);
        QCOMPARE(f.UpdateData->item(0, 1)->text(), QStringLiteral("Corrigido"));
    }

    void mensagem_data()
    {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<QString>("esperado");
        // Worked: with an empty context the message is kept as is, phrase and all; with a context
        // the English key phrase is replaced in any case in either part, and the context follows
        // on a new line.
        QTest::newRow("no context, no replacement")
            << "violation of PRIMARY or UNIQUE KEY constraint" << ""
            << "violation of PRIMARY or UNIQUE KEY constraint";
        QTest::newRow("with context, any case")
            << "Violation of primary or unique key 'PK'" << "Tabela X"
            << QString::fromUtf8("violação da chave primária or chave única 'PK'\nTabela X");
        QTest::newRow("phrase in the context") << "erro" << "violation of PRIMARY or UNIQUE KEY"
                                               << QString::fromUtf8("erro\nviolação da chave primária or chave única");
    }
    void mensagem()
    {
        QFETCH(QString, mensagem);
        QFETCH(QString, contexto);
        QFETCH(QString, esperado);
        TReconcileErrorForm f("CD", Tipo::Inserido, mensagem, contexto, campos(false));
        QCOMPARE(f.ErrorMsg->toPlainText(), esperado);
    }

    void detalhes()
    {
        TReconcileErrorForm f("CD", Tipo::Inserido, "erro", "", campos(false));
        f.show();
        // Collapsed the form is 535 by 197 with the grid hidden; Details grows it to 535 by 365
        // and flips the arrows on the button.
        QCOMPARE(f.size(), QSize(535, 197));
        QVERIFY(!f.UpdateData->isVisible());
        f.BtnDetalhes->click();
        QCOMPARE(f.BtnDetalhes->text(), QStringLiteral("Detalhes <<"));
        QCOMPARE(f.size(), QSize(535, 365));
        QVERIFY(f.UpdateData->isVisible());
        f.BtnDetalhes->click();
        QCOMPARE(f.BtnDetalhes->text(), QStringLiteral("Detalhes >>"));
        QCOMPARE(f.size(), QSize(535, 197));
    }

    void salvarTela()
    {
        platform::ui::ScriptedInteraction seam;
        // CaminhoSistema is the base folder: the picture is saved under its Imagens folder, named
        // after the form and its title, and the folder is cleared at the end so other tests do not
        // write there.
        CaminhoSistema = testsupport::tempFolder();
        TReconcileErrorForm f("CDGeradorRelatorios", Tipo::Inserido, "erro", "", campos(false));
        f.show();
        QApplication::setActiveWindow(&f);
        // The form must be the active window before the picture is taken; the wait allows up to
        // five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(&f), 5000);
        f.BtnSalvarImage->click();
        // No message through the seam means the save did not report an error.
        QVERIFY(seam.messages().isEmpty());
        QVERIFY(QFile::exists(CaminhoSistema +
                              "Imagens/ReconcileErrorForm - Update Error - CDGeradorRelatorios.jpeg"));
        QVERIFY(f.isVisible());
        CaminhoSistema.clear();
    }
};

QTEST_MAIN(TestReconcileForm)
#include "test_reconcile_form.moc"
