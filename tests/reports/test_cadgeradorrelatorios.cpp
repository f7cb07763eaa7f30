// The catalogue record editor, driven through its own controls and keys.
#include "common/catalogo/UntCadGeradorRelatorios.h"
#include "reports/UntRelatorios.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ScriptedInteraction.h"
#include "platform/widgets/DataEdit.h"
#include "test_cad_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QStyleOptionButton>
#include <QtTest>

#include <functional>

using platform::DataSetState;
using platform::ui::ScriptedInteraction;
using Editor = TFormCadGeradorRelatorios;
using Recorded = ScriptedInteraction::Recorded;

namespace {
// Expected edit texts below mark each unfilled mask position with a visible blank sign; this swaps
// every such sign for the plain space the edit really holds, so b("01.␣␣") compares against "01."
// followed by two spaces.
QString b(const char* texto)
{
    return QString::fromUtf8(texto).replace(QChar(0x2423), QChar(u' '));
}
} // namespace

// Each test runs once per backend row from initTestCase_data. init builds a fresh database and
// interaction seam and cleanup tears both down, so rows and messages from one test never reach
// another.
class TestCadGeradorRelatorios : public QObject {
    Q_OBJECT
    cadfixture::Banco* m_banco = nullptr;
    // Records every message the editor shows and answers modal dialogs through onModal. It is
    // recreated in init, so avisos() only sees the current test's messages.
    ScriptedInteraction* m_seam = nullptr;

    // Inserts a catalogue row straight through SQL, bypassing the editor. The level comes from the
    // dot count and the name defaults to "RELATORIO " plus the code. Returns MAX(CGR_CODIGO_ID),
    // taken as the new row's id.
    qint64 criar(const QString& codigo, const QString& nome = QString())
    {
        QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
        q.prepare(QStringLiteral("INSERT INTO CONFIG_GERADOR_RELATORIO (CGR_CODIGO_ESTRUTURADO, CGR_NIVEL, "
                                 "CGR_NOME_RELATORIO) VALUES (?, ?, ?)"));
        q.addBindValue(codigo);
        // Level counts groups, not dots: "01" has no dot and gets level 1, "01.02.03" has two and
        // gets level 3.
        q.addBindValue(codigo.count(u'.') + 1);
        q.addBindValue(nome.isEmpty() ? QStringLiteral("RELATORIO ") + codigo : nome);
        // A failed insert aborts the whole run rather than letting a test fail later on missing
        // data.
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        return cadfixture::valor(m_banco, QStringLiteral("SELECT MAX(CGR_CODIGO_ID) FROM CONFIG_GERADOR_RELATORIO"))
            .toLongLong();
    }
    // Row count of the catalogue table, compared before and after an editor run to prove a refused
    // or abandoned save wrote nothing.
    int quantos() const
    {
        return cadfixture::valor(m_banco, QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_RELATORIO")).toInt();
    }
    // Both arguments are pasted into the SQL text as they are, so callers pass literal SQL
    // fragments, quotes included.
    QString coluna(const QString& coluna, const QString& condicao) const
    {
        return cadfixture::texto(
            m_banco, QStringLiteral("SELECT %1 FROM CONFIG_GERADOR_RELATORIO WHERE %2").arg(coluna, condicao));
    }
    // Opens the editor as the catalogue window does and hands it to `acao` while it is shown.
    void rodar(const std::function<void(Editor*)>& acao)
    {
        // Set only when the callback actually received the editor, so the QVERIFY below fails if
        // MostrarFormModal opened some other dialog or none at all.
        bool rodou = false;
        m_seam->onModal([&](QDialog* d) {
            auto* editor = qobject_cast<Editor*>(d);
            if (editor && cadfixture::mostrar(editor)) {
                rodou = true;
                acao(editor);
            }
            return 0;
        });
        // Opens the editor through the same helper the catalogue window uses, with the global form
        // pointer as its slot.
        MostrarFormModal(FormCadGeradorRelatorios);
        QVERIFY(rodou);
        // After the modal run the global pointer must be null again, so the editor does not
        // outlive its dialog.
        QVERIFY(!FormCadGeradorRelatorios);
    }
    // Types into the code edit from its start; "|n|" puts the cursor at position n.
    static void digitarCodigo(Editor* e, const QString& teclas)
    {
        // Focus first, so the key events below reach the edit's own handlers as typed input.
        e->dbedit_codigo_id->setFocus();
        e->dbedit_codigo_id->selectAll();
        // Select-all plus Delete clears any previous code, then Home puts the cursor at the first
        // mask position.
        QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Delete);
        QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Home);
        // Splitting on '|' alternates text and positions. "01|6|03" gives ["01","6","03"]: 01 is
        // typed, the cursor jumps to position 6, and 03 is typed there, leaving the second group
        // blank.
        const QStringList partes = teclas.split(u'|');
        for (int i = 0; i < partes.size(); ++i) {
            if (i % 2)
                e->dbedit_codigo_id->setCursorPosition(partes.at(i).toInt());
            else
                QTest::keyClicks(e->dbedit_codigo_id, partes.at(i));
        }
    }
    // Selecting everything first makes the typed name replace the old one instead of being
    // appended to it.
    static void digitarNome(Editor* e, const QString& nome)
    {
        auto* edit = e->dbedit_descricao;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, nome);
    }
    // Titled messages become "title:text" and untitled ones just the text. This matches expected
    // strings such as "Aviso:..." for save refusals and the bare "Código já cadastrado!".
    QStringList avisos() const
    {
        QStringList textos;
        for (const Recorded& m : m_seam->messages())
            textos << (m.type == Recorded::Type::Message ? m.title + u':' : QString()) + m.text;
        return textos;
    }

private Q_SLOTS:
    // Every test runs against both backends, and init picks the database by this column.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        m_banco = cadfixture::banco(backend);
        // Without a configured PostgreSQL server the postgresql rows are skipped rather than
        // failed.
        if (!m_banco)
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        cadfixture::iniciar(m_banco);
        m_seam = new ScriptedInteraction();
        // The last-prefix global outlives editor windows (painelUltimo relies on that), so it is
        // cleared here to keep tests independent.
        UltimoPrefixoGeradorRelatorios.clear();
    }
    void cleanup()
    {
        // FormRelatorios is created by some tests only; deleting it here also covers a test that
        // failed before the end of its own body.
        delete FormRelatorios;
        FormRelatorios = nullptr;
        delete m_seam;
        m_seam = nullptr;
        cadfixture::encerrar();
    }

    // Each row gives the codes stored beforehand, the entry to alter, the keys typed, the expected
    // refusal, and the code and level that should be saved.
    void salvar_data()
    {
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("alterar"); // code of the entry altered; empty for a new one
        QTest::addColumn<QString>("teclas");  // typed into the code edit; "-" types nothing
        QTest::addColumn<QString>("aviso");   // "" when saved
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<int>("nivel");
        // The %1 names the missing parent or the duplicated code. For example, typing 0201 with
        // only 01 stored reports 02 as missing.
        const QString naoExiste = QString::fromUtf8("Aviso:O código do relatório [ %1 ] não existe. Informe um existente!");
        const QString jaExiste = QString::fromUtf8("Aviso:O código do relatório [ %1 ] já existe!");
        QTest::newRow("01.05 sob 01") << QStringList{"01"} << "" << "0105" << "" << "01.05" << 2;
        QTest::newRow("02.01 sem 02") << QStringList{"01"} << "" << "0201" << naoExiste.arg("02") << "" << 0;
        // Four complete groups store level 9, not 4; nivelAoSairDoCodigo shows the same on leaving
        // the edit.
        QTest::newRow("quatro grupos com pai") << QStringList{"01", "01.02", "01.02.03"} << "" << "01020304" << ""
                                               << "01.02.03.04" << 9;
        QTest::newRow("quatro grupos sem pai")
            << QStringList{"01", "01.02"} << "" << "01020304" << naoExiste.arg("01.02.03") << "" << 0;
        // The code is typed as 01, then a jump to position 6, then 03, which leaves the second
        // group blank. Only "01" is saved, at level 1.
        QTest::newRow("lacuna guarda o primeiro grupo") << QStringList{} << "" << "01|6|03" << "" << "01" << 1;
        // The same gap with 01 already stored is refused as a duplicate of 01.
        QTest::newRow("lacuna duplicada") << QStringList{"01"} << "" << "01|6|03" << jaExiste.arg("01") << "" << 0;
        // A single digit is no full group: "1" is saved as it is, but with level 0.
        QTest::newRow("um digito") << QStringList{} << "" << "1" << "" << "1" << 0;
        // Typing nothing saves a null code, read back as '' through COALESCE, with level 0.
        QTest::newRow("codigo vazio") << QStringList{"05"} << "" << "-" << "" << "" << 0;
        QTest::newRow("01.02 digitado ja existente")
            << QStringList{"01", "01.02"} << "" << "0102" << jaExiste.arg("01.02") << "" << 0;
        // Altering an entry without touching its code must not be refused as a duplicate of
        // itself.
        QTest::newRow("alterar sem mudar o codigo")
            << QStringList{"01", "01.02"} << "01.02" << "-" << "" << "01.02" << 2;
        // Moving 01.02 under 02 stores 02.01 and keeps level 2.
        QTest::newRow("alterar de nivel")
            << QStringList{"01", "02", "01.02"} << "01.02" << "0201" << "" << "02.01" << 2;
        QTest::newRow("alterar para codigo existente")
            << QStringList{"01", "01.02", "01.03"} << "01.03" << "0102" << jaExiste.arg("01.02") << "" << 0;
    }
    void salvar()
    {
        QFETCH(QStringList, existentes);
        QFETCH(QString, alterar);
        QFETCH(QString, teclas);
        QFETCH(QString, aviso);
        QFETCH(QString, gravado);
        QFETCH(int, nivel);
        qint64 id = 0;
        // Remembers the id of the stored row whose code equals alterar; that is the entry opened
        // for editing.
        for (const QString& codigo : existentes) {
            const qint64 novo = criar(codigo);
            if (codigo == alterar)
                id = novo;
        }
        // New opens the catalogue on a fresh record. Alter opens the chosen row and puts its
        // dataset in edit before the editor is shown.
        if (alterar.isEmpty()) {
            cadfixture::novoCatalogo();
        } else {
            cadfixture::abrirCatalogo(id);
            ClienteDMGeradorRelatorios->CDGeradorRelatorios->edit();
        }
        // Counted once the catalogue is open, so a new row from the save is the only possible
        // difference.
        const int antes = quantos();
        rodar([&](Editor* e) {
            if (teclas != QLatin1String("-"))
                digitarCodigo(e, teclas);
            // Mixed case with an apostrophe. The checks below expect it stored upper-case, found
            // with the quote doubled inside the SQL literal.
            digitarNome(e, QStringLiteral("Vendas d'Agua"));
            QVERIFY(avisos().isEmpty()); // leaving the code edit finds nothing: the layout has blanks
            // When no warning is expected, the click must save and close the editor without any
            // message.
            QTest::mouseClick(e->BtnSalvar, Qt::LeftButton);
            if (aviso.isEmpty()) {
                QVERIFY2(avisos().isEmpty(), qPrintable(avisos().join(u'|')));
                QVERIFY(!e->isVisible());
                return;
            }
            // A refusal shows exactly one warning, keeps the window open and returns the focus to
            // the code edit.
            QCOMPARE(avisos(), QStringList{aviso});
            QVERIFY(e->isVisible());
            QCOMPARE(e->focusWidget(), static_cast<QWidget*>(e->dbedit_codigo_id));
            // Nothing was written, and a second Salvar refuses the same way.
            QCOMPARE(quantos(), antes);
            // A second click repeats the same warning, so the first refusal left nothing
            // half-saved that changes the outcome.
            QTest::mouseClick(e->BtnSalvar, Qt::LeftButton);
            QCOMPARE(avisos(), (QStringList{aviso, aviso}));
            // Esc leaves the editor without saving, so rodar can finish.
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Escape);
        });
        // Refused rows end here: the table must still be unchanged after the editor has closed.
        if (!aviso.isEmpty()) {
            QCOMPARE(quantos(), antes);
            return;
        }
        // New adds one row; Alter rewrites the existing row in place.
        QCOMPARE(quantos(), alterar.isEmpty() ? antes + 1 : antes);
        const QString onde = QStringLiteral("CGR_NOME_RELATORIO = 'VENDAS D''AGUA'");
        // COALESCE turns a null code into '', so the "codigo vazio" row compares against an empty
        // string.
        QCOMPARE(coluna("COALESCE(CGR_CODIGO_ESTRUTURADO, '')", onde), gravado);
        QCOMPARE(coluna("CGR_NIVEL", onde).toInt(), nivel);
        // A new row must carry "07" as its creator and a creation date. An altered row must carry
        // "07" as its altering user.
        if (alterar.isEmpty()) {
            QCOMPARE(coluna("CGR_USUARIO_CRIACAO_ID", onde), QStringLiteral("07"));
            QVERIFY(!coluna("CGR_DT_CRIACAO", onde).isEmpty());
        } else {
            QCOMPARE(coluna("CGR_USUARIO_ALTERACAO_ID", onde), QStringLiteral("07"));
        }
        // After the save the catalogue dataset is closed.
        QVERIFY(!ClienteDMGeradorRelatorios->CDGeradorRelatorios->active());
    }

    // The window opens with the focus in the code edit, which takes the digits typed at once.
    void digitarAoAbrir()
    {
        criar(QStringLiteral("01"));
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            // The focus may land only after the window is shown, so it is polled for up to two
            // seconds.
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(e->dbedit_codigo_id), 2000);
            // Keys go to whatever has the focus, proving the code edit takes digits without a
            // click.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0104"));
            // Return moves on to the name edit, which then receives "Novo".
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Novo"));
            QTest::mouseClick(e->BtnSalvar, Qt::LeftButton);
            QVERIFY2(avisos().isEmpty(), qPrintable(avisos().join(u'|')));
        });
        // The name is stored upper-case, so the row is found as 'NOVO'. Typing 0104 into the mask
        // reads back as 01.04.
        QCOMPARE(coluna("CGR_CODIGO_ESTRUTURADO", QStringLiteral("CGR_NOME_RELATORIO = 'NOVO'")), QStringLiteral("01.04"));
    }

    // Enter on the last field moves the focus to "Salvar", which shows it, so that a Space
    // typed next is not a surprise save.
    void enterMostraFocoEmSalvar()
    {
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(e->dbedit_codigo_id), 2000);
            // A snapshot of the button without focus, compared at the end to prove the focus frame
            // is really painted.
            const QImage semFoco = e->BtnSalvar->grab().toImage();
            QWidget* antes = e->BtnSalvar->previousInFocusChain();
            // A mouse focus reason and a cleared keyboard-focus-change flag give the state in
            // which a style would hide the focus frame.
            antes->setFocus(Qt::MouseFocusReason);
            e->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
            // Return is pressed on the widget just before Salvar in the focus chain, so it moves
            // on to Salvar.
            QTest::keyClick(antes, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e->BtnSalvar));
            QStyleOptionButton opcao;
            opcao.initFrom(e->BtnSalvar);
            // The keyboard-change flag was cleared above. Finding it set shows the editor marks
            // the move as keyboard-driven, which makes the style draw the frame.
            QVERIFY(opcao.state & QStyle::State_HasFocus);
            QVERIFY(opcao.state & QStyle::State_KeyboardFocusChange);
            QVERIFY(e->BtnSalvar->grab().toImage() != semFoco); // the focus is drawn
            // Closes through the Fechar handler directly, so nothing is saved.
            e->BtnFecharClick();
        });
    }

    void saidaComCodigoCadastrado()
    {
        // All four levels are stored, so the full code typed below already exists.
        for (const char* codigo : {"01", "01.02", "01.02.03", "01.02.03.04"})
            criar(QLatin1String(codigo));
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            digitarCodigo(e, QStringLiteral("01020304"));
            // Tab leaves the code edit, which runs the exit check.
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Tab);
            QCOMPARE(avisos(), QStringList{QString::fromUtf8("Código já cadastrado!")});
            // The duplicate notice is an untitled plain message, unlike the titled "Aviso" of save
            // refusals.
            QCOMPARE(m_seam->messages().first().type, Recorded::Type::Plain);
            // The rejected code is not kept: the dataset field is null again.
            QVERIFY(ClienteDMGeradorRelatorios->CDGeradorRelatorios->fieldByName(
                                                                      QStringLiteral("CGR_CODIGO_ESTRUTURADO"))
                        ->isNull());
            // The focus returns to the code edit, possibly only after the event loop has run.
            QTRY_COMPARE_WITH_TIMEOUT(e->focusWidget(), static_cast<QWidget*>(e->dbedit_codigo_id), 2000);
            // The edit shows an empty mask: four blank groups of two, separated by dots.
            QCOMPARE(e->dbedit_codigo_id->value(), b("␣␣.␣␣.␣␣.␣␣"));
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Escape);
        });
        // Esc saved nothing, so only the four seeded rows remain.
        QCOMPARE(quantos(), 4);
    }

    // Level set on leaving the code edit: one per complete two-digit group, 9 for all four groups,
    // and 0 for a lone digit.
    void nivelAoSairDoCodigo_data()
    {
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<int>("nivel");
        QTest::newRow("01") << "01" << 1;
        QTest::newRow("01.02") << "0102" << 2;
        QTest::newRow("01.02.03") << "010203" << 3;
        QTest::newRow("quatro grupos") << "01020304" << 9;
        QTest::newRow("um digito") << "1" << 0;
        // The second group is only half filled and does not count, so the level stays 1.
        QTest::newRow("grupo incompleto") << "01.0" << 1;
    }
    void nivelAoSairDoCodigo()
    {
        QFETCH(QString, teclas);
        QFETCH(int, nivel);
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            digitarCodigo(e, teclas);
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Return); // Enter moves on, like Tab
            QCOMPARE(e->focusWidget(), e->dbedit_descricao);
            // Read from the dataset, where leaving the code edit stored the level.
            QCOMPARE(ClienteDMGeradorRelatorios->CDGeradorRelatorios->fieldByName(QStringLiteral("CGR_NIVEL"))
                         ->asInteger(),
                     nivel);
            QTest::keyClick(e->dbedit_descricao, Qt::Key_Escape);
        });
    }

    void painelUltimo()
    {
        // Codes under two first groups. As text, 01.10 sorts after 01.09.05 and 02.07.03 after
        // everything under 01.
        for (const char* codigo : {"01", "01.09", "01.09.05", "01.10", "02", "02.07", "02.07.03"})
            criar(QLatin1String(codigo));
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            e->dbedit_codigo_id->setFocus();
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Home);
            // After the single digit 0, the panel shows the greatest code starting with 0, which
            // is 02.07.03, padded to the full mask.
            QTest::keyClicks(e->dbedit_codigo_id, QStringLiteral("0"));
            QCOMPARE(e->PanelUltimo->text(), QString::fromUtf8("Último: ") + b("02.07.03.␣␣"));
            // With "01" complete, the greatest code under 01 is shown.
            QTest::keyClicks(e->dbedit_codigo_id, QStringLiteral("1"));
            // The greatest text: 01.10 comes after 01.09.05.
            QCOMPARE(e->PanelUltimo->text(), QString::fromUtf8("Último: ") + b("01.10.␣␣.␣␣"));
            // Typing in the other groups searches nothing: a newer code stays unseen.
            criar(QStringLiteral("01.99"));
            // Typing 05 goes into the second group and searches nothing, so the panel stays on
            // 01.10 although 01.99 now exists.
            QTest::keyClicks(e->dbedit_codigo_id, QStringLiteral("05"));
            QCOMPARE(e->PanelUltimo->text(), QString::fromUtf8("Último: ") + b("01.10.␣␣.␣␣"));
            // A first group that no stored code has.
            digitarCodigo(e, QStringLiteral("3"));
            // A first digit of 3 matches no stored code, so the panel shows only the empty mask.
            QCOMPARE(e->PanelUltimo->text(), QString::fromUtf8("Último: ") + b("␣␣.␣␣.␣␣.␣␣"));
            // Completes the first group "37", which becomes the remembered prefix once the editor
            // closes.
            QTest::keyClicks(e->dbedit_codigo_id, QStringLiteral("7"));
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Escape);
        });
        // The last prefix outlives the window: a window whose code starts with it searches nothing.
        QCOMPARE(UltimoPrefixoGeradorRelatorios, QStringLiteral("37"));
        // 37 and 37.01 now exist, and the next editor is opened on 37 itself, whose first group
        // equals the remembered prefix.
        const qint64 id = criar(QStringLiteral("37"));
        criar(QStringLiteral("37.01"));
        cadfixture::abrirCatalogo(id);
        ClienteDMGeradorRelatorios->CDGeradorRelatorios->edit();
        rodar([&](Editor* e) {
            // Opening on 37 with 37 remembered leaves the panel blank, even though 37.01 exists.
            QCOMPARE(e->PanelUltimo->text(), QString());
            digitarCodigo(e, QStringLiteral("01"));
            // Typing 01 changes the first group, so searching resumes and now finds 01.99, which
            // was added during the first window.
            QCOMPARE(e->PanelUltimo->text(), QString::fromUtf8("Último: ") + b("01.99.␣␣.␣␣"));
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Escape);
        });
    }

    void teclas()
    {
        criar(QStringLiteral("01"));
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            digitarCodigo(e, QStringLiteral("0107"));
            digitarNome(e, QStringLiteral("custos"));
            // The name edit upper-cases what is typed.
            QCOMPARE(e->dbedit_descricao->text(), QStringLiteral("CUSTOS"));
            // Alt+F4 does not close the editor.
            QTest::keyClick(e->dbedit_descricao, Qt::Key_F4, Qt::AltModifier);
            QVERIFY(e->isVisible());
            // Alt+S saves with the focus still in an edit.
            QTest::keyClick(e->dbedit_descricao, Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
            QVERIFY(!e->isVisible());
        });
        // 0107 is saved as 01.07, under the stored 01.
        QCOMPARE(coluna("CGR_CODIGO_ESTRUTURADO", QStringLiteral("CGR_NOME_RELATORIO = 'CUSTOS'")),
                 QStringLiteral("01.07"));

        // Esc closes without saving, leaving the row as it was.
        cadfixture::novoCatalogo();
        rodar([&](Editor* e) {
            digitarCodigo(e, QStringLiteral("0108"));
            digitarNome(e, QStringLiteral("RASCUNHO"));
            // Esc on the name edit closes the editor; the next checks show nothing was kept.
            QTest::keyClick(e->dbedit_descricao, Qt::Key_Escape);
            QVERIFY(!e->isVisible());
        });
        // Only 01 and 01.07 exist; the abandoned 01.08 was never stored.
        QCOMPARE(quantos(), 2);
        // Nothing of the abandoned row is left pending for a later save.
        QCOMPARE(ClienteDMGeradorRelatorios->CDGeradorRelatorios->state(), DataSetState::Browse);
        QCOMPARE(ClienteDMGeradorRelatorios->CDGeradorRelatorios->changeCount(), 0);
    }

    // An editor left with Esc (after typing, or after a refused save) leaves nothing behind: the next
    // New that saves writes its own row alone, and the tree keeps its shape.
    void abandonadoNaoGrava_data()
    {
        QTest::addColumn<QString>("comando"); // the command whose editor is abandoned
        QTest::addColumn<QString>("no");      // the entry it runs on
        QTest::addColumn<QString>("codigo");  // typed into the code edit ("" types nothing)
        QTest::addColumn<QString>("nome");    // typed into the name edit ("" types nothing)
        QTest::addColumn<bool>("salvarAntes"); // Salvar first, refused, then Esc
        // Rows cover New, Alter and Duplicate, each abandoned with Esc after typing nothing, a
        // code, a name, or after a refused save.
        QTest::newRow("novo") << "novo" << "" << "04" << "ABANDONADO" << false;
        // There is no parent 02, so the save of 0201 is refused before Esc.
        QTest::newRow("novo recusado") << "novo" << "" << "0201" << "SEM PAI" << true;
        QTest::newRow("alterar") << "alterar" << "01 - VENDAS" << "" << "ALTERADO" << false;
        // Changing 03.01 to 03.02 and abandoning must leave FORNECEDORES at 03.01, still under
        // COMPRAS.
        QTest::newRow("alterar o codigo") << "alterar" << "03.01 - FORNECEDORES" << "0302" << "" << false;
        QTest::newRow("duplicar") << "duplicar" << "01 - VENDAS" << "" << "" << false;
        // Duplicating COMPRAS under the new code 06 and abandoning must not add a copy.
        QTest::newRow("duplicar com codigo") << "duplicar" << "03 - COMPRAS" << "06" << "" << false;
    }
    void abandonadoNaoGrava()
    {
        QFETCH(QString, comando);
        QFETCH(QString, no);
        QFETCH(QString, codigo);
        QFETCH(QString, nome);
        QFETCH(bool, salvarAntes);
        // Sets Geral/Administrador to "07" in the program's configuration file before the
        // catalogue window is built. The file is removed at the end of the test.
        QSettings ini(platform::programFolder() + ArquivoConfiguracao, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Geral/Administrador"), QStringLiteral("07"));
        ini.sync();
        criar(QStringLiteral("01"), QStringLiteral("VENDAS"));
        criar(QStringLiteral("03"), QStringLiteral("COMPRAS"));
        criar(QStringLiteral("03.01"), QStringLiteral("FORNECEDORES"));
        // The catalogue window itself, whose buttons open the editor through the modal seam.
        FormRelatorios = new TFormRelatorios();
        bool abandonado = false;
        bool recusado = false;
        // First editor run: type what the row asks for, optionally try a save that is refused,
        // then leave with Esc.
        m_seam->onModal([&](QDialog* d) {
            auto* e = qobject_cast<Editor*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            if (!codigo.isEmpty())
                digitarCodigo(e, codigo);
            if (!nome.isEmpty())
                digitarNome(e, nome);
            if (salvarAntes) {
                QTest::mouseClick(e->BtnSalvar, Qt::LeftButton);
                // A refusal is the editor still being open with at least one recorded message.
                recusado = e->isVisible() && !m_seam->messages().isEmpty();
            }
            // Esc goes to the focused widget, or to the editor itself when nothing inside has the
            // focus.
            QTest::keyClick(e->focusWidget() ? e->focusWidget() : e, Qt::Key_Escape);
            abandonado = !e->isVisible();
            return 0;
        });
        // Selects the entry by its tree text, so Alter and Duplicate act on it.
        if (!no.isEmpty()) {
            FormRelatorios->SelecionarMenu(no);
            QVERIFY(FormRelatorios->View_Menus->currentItem());
            FormRelatorios->View_Menus->currentItem()->setSelected(true);
        }
        if (comando == QLatin1String("novo"))
            FormRelatorios->BtnNovoClick();
        else if (comando == QLatin1String("alterar"))
            FormRelatorios->BtnAlterarClick();
        else
            FormRelatorios->SubMenuDuplicarClick();
        // The editor must have closed on Esc, and a refusal must have happened exactly when the
        // row asked for a save first.
        QVERIFY(abandonado);
        QCOMPARE(recusado, salvarAntes);

        // Second run: a plain New of 05 NOVO that saves. Anything left pending by the abandoned
        // editor would be written along with it.
        m_seam->onModal([&](QDialog* d) {
            auto* e = qobject_cast<Editor*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            digitarCodigo(e, QStringLiteral("05"));
            digitarNome(e, QStringLiteral("NOVO"));
            QTest::mouseClick(e->BtnSalvar, Qt::LeftButton);
            return 0;
        });
        FormRelatorios->BtnNovoClick();

        // Every row in code order, with null codes shown as <null>, so a stray row without a code
        // would also appear.
        QStringList linhas;
        QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
        QVERIFY(q.exec(QStringLiteral("SELECT COALESCE(CGR_CODIGO_ESTRUTURADO, '<null>'), CGR_NOME_RELATORIO "
                                      "FROM CONFIG_GERADOR_RELATORIO ORDER BY 1")));
        while (q.next())
            linhas << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
        // Only the three seeded rows and NOVO exist: no changed code, name or copy from the
        // abandoned editor survived.
        QCOMPARE(linhas, (QStringList{"01 - VENDAS", "03 - COMPRAS", "03.01 - FORNECEDORES", "05 - NOVO"}));
        // Top-level items plus their children, prefixed by a space, to check that the rebuilt tree
        // matches the table.
        QStringList arvore;
        for (int i = 0; i < FormRelatorios->View_Menus->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = FormRelatorios->View_Menus->topLevelItem(i);
            arvore << item->text(0);
            for (int j = 0; j < item->childCount(); ++j)
                arvore << QStringLiteral(" ") + item->child(j)->text(0);
        }
        QCOMPARE(arvore, (QStringList{"01 - VENDAS", "03 - COMPRAS", " 03.01 - FORNECEDORES", "05 - NOVO"}));
        ::remove(qPrintable(platform::programFolder() + ArquivoConfiguracao));
    }

    void novoPelaJanelaDoCatalogo()
    {
        // The whole road: the catalogue window's New opens the editor, whose save rebuilds the
        // tree and leaves the saved entry selected.
        QSettings ini(platform::programFolder() + ArquivoConfiguracao, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Geral/Administrador"), QStringLiteral("07"));
        ini.sync();
        criar(QStringLiteral("01"), QStringLiteral("VENDAS"));
        FormRelatorios = new TFormRelatorios();
        // One seeded row gives one top-level item before anything is saved.
        QCOMPARE(FormRelatorios->View_Menus->topLevelItemCount(), 1);
        m_seam->onModal([&](QDialog* d) {
            auto* e = qobject_cast<Editor*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            digitarCodigo(e, QStringLiteral("0105"));
            digitarNome(e, QStringLiteral("Por regiao"));
            QTest::mouseClick(e->BtnSalvar, Qt::LeftButton);
            return 0;
        });
        FormRelatorios->BtnNovoClick();
        QVERIFY2(avisos().isEmpty(), qPrintable(avisos().join(u'|')));
        // After the save, the window's selection text and current tree item are both the new
        // entry, with its name upper-cased.
        QCOMPARE(FormRelatorios->TextoSelecao, QStringLiteral("01.05 - POR REGIAO"));
        QVERIFY(FormRelatorios->View_Menus->currentItem());
        QCOMPARE(FormRelatorios->View_Menus->currentItem()->text(0), QStringLiteral("01.05 - POR REGIAO"));
        ::remove(qPrintable(platform::programFolder() + ArquivoConfiguracao));
    }
};

// QTEST_MAIN builds the application the widgets need and runs each private slot once per backend
// row.
QTEST_MAIN(TestCadGeradorRelatorios)
#include "test_cadgeradorrelatorios.moc"
