// The report permission editors, catalogue and per-screen, driven through their own controls.
#include "common/catalogo/UntCadNivelAcessoGeradorRel.h"
#include "reports/UntCadRelNivelAcesso.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/ui/ScriptedInteraction.h"
#include "platform/widgets/CheckList.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataLabel.h"
#include "platform/widgets/IncrementalFindEdit.h"
#include "test_cad_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

using platform::ui::ScriptedInteraction;
using Editor = TFormCadNivelAcessoGeradorRel;

// Each test runs four times: on both backends, for the catalogue editor and for the per-screen
// one. m_porTela picks the table, column prefix and dataset, so the same steps check both editors.
class TestCadNivelAcesso : public QObject {
    Q_OBJECT
    cadfixture::Banco* m_banco = nullptr;
    bool m_porTela = false;
    ScriptedInteraction* m_seam = nullptr;

    // Per-screen entries live in CONFIG_REL with CONFR_ columns, catalogue entries in
    // CONFIG_GERADOR_RELATORIO with CGR_ columns.
    QString tabela() const { return m_porTela ? QStringLiteral("CONFIG_REL") : QStringLiteral("CONFIG_GERADOR_RELATORIO"); }
    QString prefixo() const { return m_porTela ? QStringLiteral("CONFR_") : QStringLiteral("CGR_"); }
    QString coluna(const char* nome) const { return prefixo() + QLatin1String(nome); }
    // The dataset the open editor writes to, matching tabela().
    platform::ClientDataSet* entrada() const
    {
        return m_porTela ? ClienteDMGeradorRelatorios->CDConfigRelatorios
                         : ClienteDMGeradorRelatorios->CDGeradorRelatorios;
    }

    // One entry with its permission text (null for an empty text); returns its id.
    qint64 criarEntrada(const QString& permissoes)
    {
        QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
        q.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                      .arg(tabela(), coluna("NOME_RELATORIO"), coluna("ACESSOS_USUARIO")));
        q.addBindValue(QStringLiteral("VENDAS DO MÊS"));
        // An empty permission text is stored as a typed null string, not as ''.
        q.addBindValue(permissoes.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(permissoes));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        // The MAX of the id column is taken as the new row's id.
        return cadfixture::valor(m_banco, QStringLiteral("SELECT MAX(%1) FROM %2").arg(coluna("CODIGO_ID"), tabela()))
            .toLongLong();
    }
    // Reads one column of the entry by id, by default its permission text.
    QString gravado(qint64 id, const char* nome = "ACESSOS_USUARIO") const
    {
        return cadfixture::texto(m_banco, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                              .arg(coluna(nome), tabela(), coluna("CODIGO_ID"))
                                              .arg(id));
    }
    void usuario(const char* codigo, const char* nome, const char* filial)
    {
        cadfixture::executar(m_banco, QStringLiteral("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) "
                                                     "VALUES ('%1', '%2', '%3')")
                                          .arg(QLatin1String(codigo), QString::fromUtf8(nome), QLatin1String(filial)));
    }
    // Opens the entry in the dataset its editor expects, then loads the user list the grid shows.
    void abrir(qint64 id)
    {
        if (m_porTela)
            cadfixture::abrirTela(id);
        else
            cadfixture::abrirCatalogo(id);
        cadfixture::carregarUsuarios();
    }
    // Opens the editor as its window does (MostrarFormModal) and hands it to `acao` while shown.
    void rodar(const std::function<void(Editor*)>& acao)
    {
        // Set only if the callback received the editor, so the test fails when another dialog or
        // none was opened.
        bool rodou = false;
        m_seam->onModal([&](QDialog* d) {
            auto* editor = qobject_cast<Editor*>(d);
            if (editor && cadfixture::mostrar(editor)) {
                rodou = true;
                acao(editor);
            }
            return 0;
        });
        // Each editor has its own class; a local null pointer is passed, so no global form slot is
        // involved.
        if (m_porTela) {
            TFormCadRelNivelAcesso* form = nullptr;
            MostrarFormModal(form);
        } else {
            TFormCadNivelAcessoGeradorRel* form = nullptr;
            MostrarFormModal(form);
        }
        QVERIFY(rodou);
    }
    // Moves the users dataset cursor directly, without clicking the grid, so no click handler
    // runs.
    static void irPara(const char* nome)
    {
        QVERIFY(ClienteDMGeradorRelatorios->CDUsuarios->locate(QStringLiteral("NOME"), QString::fromUtf8(nome)));
    }
    // The user clicks the user's name in the grid.
    static void clicarUsuario(Editor* e, const QString& nome)
    {
        // Scans the grid's first column for the name, scrolls to it and clicks the middle of its
        // cell as a user would. Fails the test when no row has that name.
        platform::widgets::DataGrid* grade = e->dbgrid_usuarios_relatorios;
        for (int linha = 0; linha < grade->model()->rowCount(); ++linha) {
            const QModelIndex indice = grade->model()->index(linha, 0);
            if (indice.data().toString() == nome) {
                grade->scrollTo(indice);
                QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(indice).center());
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no row for ") + nome));
    }
    static QString atual()
    {
        return ClienteDMGeradorRelatorios->CDUsuarios->fieldByName(QStringLiteral("NOME"))->asString();
    }
    // The user ticks or unticks an item: selects it and presses the space bar.
    static void clicarItem(Editor* e, int item)
    {
        // Selecting the row and pressing Space toggles that item the way keyboard use would.
        e->CL_Opcoes->setFocus();
        e->CL_Opcoes->setCurrentRow(item);
        QTest::keyClick(e->CL_Opcoes, Qt::Key_Space);
    }
    // First letters of the ticked items in list order: ticks on items 0 and 4 give "AV".
    static QString marcados(Editor* e)
    {
        QString letras;
        for (int i = 0; i < e->CL_Opcoes->count(); ++i)
            if (e->CL_Opcoes->isChecked(i))
                letras += e->CL_Opcoes->item(i)->text().at(0);
        return letras;
    }

private Q_SLOTS:
    // Four global rows: sqlite and postgresql, each with the catalogue and the per-screen editor.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("porTela");
        for (const char* backend : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1/catalogo").arg(QLatin1String(backend))))
                << QString::fromLatin1(backend) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1/tela").arg(QLatin1String(backend))))
                << QString::fromLatin1(backend) << true;
        }
    }
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH_GLOBAL(bool, porTela);
        m_porTela = porTela;
        m_banco = cadfixture::banco(backend);
        if (!m_banco)
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        cadfixture::iniciar(m_banco);
        m_seam = new ScriptedInteraction();
        // ANA, BRUNO and CARLA share branch 01 and fill the grid. ZECA's branch 02 keeps him out
        // of it, and the cases check that his 00009 lines are kept untouched.
        usuario("1", "ANA", "01");
        usuario("2", "BRUNO", "01");
        usuario("3", "CARLA", "01");
        usuario("9", "ZECA", "02");
    }
    void cleanup()
    {
        delete m_seam;
        m_seam = nullptr;
        cadfixture::encerrar();
    }

    void janela()
    {
        const qint64 id = criarEntrada(QString());
        abrir(id);
        rodar([](Editor* e) {
            QCOMPARE(e->windowTitle(), QString::fromUtf8("Permissões dos Relatórios"));
            // Seven level commands with none chosen, five option items with none ticked, for an
            // entry without permissions.
            QCOMPARE(e->combo_nivel->count(), 7);
            QCOMPARE(e->combo_nivel->currentIndex(), 0);
            QCOMPARE(e->combo_nivel->itemText(1), QStringLiteral("Limpar Todos as Opções"));
            QCOMPARE(e->CL_Opcoes->count(), 5);
            QCOMPARE(e->CL_Opcoes->item(4)->text(), QStringLiteral("Visualizar / Imprimir"));
            QCOMPARE(e->LabelRelatorio->text(), QString::fromUtf8("VENDAS DO MÊS"));
            QVERIFY(!e->CheckBox2->isChecked());
            QCOMPARE(marcados(e), QString());
        });
    }

    void cliqueItem_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("marcar");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("marcadosDepois");
        // BRUNO has no line, so ticking A appends 00002=A after ZECA's line. Every line ends in
        // CRLF.
        QTest::newRow("usuario sem linha ganha linha no fim")
            << "00009=V" << "BRUNO" << 0 << true << "00009=V\r\n00002=A\r\n" << "A";
        // Unticking V, BRUNO's only letter, removes his whole line.
        QTest::newRow("ultima letra apaga a linha")
            << "00002=V\r\n00009=E" << "BRUNO" << 4 << false << "00009=E\r\n" << "";
        // Removing the only line leaves an empty text.
        QTest::newRow("ultima linha do texto") << "00002=V" << "BRUNO" << 4 << false << "" << "";
        // "AVA" holds A twice. Unticking A removes one occurrence and leaves "VA", so A still
        // shows as ticked.
        QTest::newRow("desmarcar tira uma ocorrencia")
            << "00002=AVA" << "BRUNO" << 0 << false << "00002=VA\r\n" << "AV";
        // Lower-case letters count as ticked, and the whole text is rewritten upper-case with
        // CRLF, the new A going after BRUNO's V.
        QTest::newRow("texto minusculo regravado maiusculo")
            << "00009=ce\n00002=v" << "BRUNO" << 0 << true << "00009=CE\r\n00002=VA\r\n" << "AV";
        // Without a click on the grid, the first listed user, ANA, is current when the editor
        // opens.
        QTest::newRow("primeiro usuario ao abrir") << "00001=AV" << "" << 0 << false << "00001=V\r\n" << "V";
        // A line without '=' and an empty line are kept where they are; CARLA's E is appended
        // after her L.
        QTest::newRow("linhas sem igual e vazias ficam")
            << "LIXO\r\n\r\n00003=L" << "CARLA" << 2 << true << "LIXO\r\n\r\n00003=LE\r\n" << "EL";
    }
    void cliqueItem()
    {
        QFETCH(QString, texto);
        QFETCH(QString, usuario);
        QFETCH(int, item);
        QFETCH(bool, marcar);
        QFETCH(QString, esperado);
        QFETCH(QString, marcadosDepois);
        const qint64 id = criarEntrada(texto);
        abrir(id);
        rodar([&](Editor* e) {
            if (!usuario.isEmpty()) {
                clicarUsuario(e, usuario);
                QCOMPARE(atual(), usuario);
            }
            // The item must start in the opposite state, so that one click reaches the state the
            // row asks for.
            QCOMPARE(e->CL_Opcoes->isChecked(item), !marcar);
            clicarItem(e, item);
            QCOMPARE(marcados(e), marcadosDepois);
        });
        // Each click wrote at once, recording the altering user, and the editor left no
        // transaction open.
        QCOMPARE(gravado(id), esperado);
        QCOMPARE(gravado(id, "USUARIO_ALTERACAO_ID"), QStringLiteral("07"));
        QVERIFY(m_seam->messages().isEmpty());
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
    }

    void marcarTodos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Mark all sets the current user's letters to all five, ACELV, dropping the repeated V and
        // the unknown X.
        QTest::newRow("VVX vira ACELV") << "00002=VVX\r\n00009=A" << "00002=ACELV\r\n00009=A\r\n";
        // BRUNO has no line, so one is appended after ZECA's.
        QTest::newRow("sem linha") << "00009=A" << "00009=A\r\n00002=ACELV\r\n";
        QTest::newRow("texto vazio") << "" << "00002=ACELV\r\n";
    }
    void marcarTodos()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        const qint64 id = criarEntrada(texto);
        abrir(id);
        rodar([&](Editor* e) {
            clicarUsuario(e, QStringLiteral("BRUNO"));
            QTest::mouseClick(e->Btn_Marcar_Cadastros, Qt::LeftButton);
            QCOMPARE(marcados(e), QStringLiteral("ACELV"));
            QCOMPARE(e->LetrasAtuais(), QStringLiteral("ACELV"));
        });
        QCOMPARE(gravado(id), esperado);
    }

    void comandoNivel_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("marcadosDepois");
        // Index 6 adds V: ANA gets it appended, BRUNO already has V and stays as he is, and CARLA
        // gets a new line.
        QTest::newRow("V soma a quem nao tem") << 6 << "00001=AC\r\n00002=VA"
                                            << "00001=ACV\r\n00002=VA\r\n00003=V\r\n" << "ACV";
        // Index 1 clears the listed users' lines; ZECA's branch-02 line and LIXO stay, LIXO now
        // ending in CRLF.
        QTest::newRow("limpar todos guarda outras filiais")
            << 1 << "00001=AC\r\n00009=ACELV\r\n00002=V\r\nLIXO" << "00009=ACELV\r\nLIXO\r\n" << "";
        // Index 2 gives A to each listed user, appended in the grid's order after ZECA's line.
        QTest::newRow("alterar na ordem da lista")
            << 2 << "00009=V" << "00009=V\r\n00001=A\r\n00002=A\r\n00003=A\r\n" << "A";
        // Index 4 adds E. Only ANA's first line is changed, upper-cased to VE; her repeated line
        // stays L.
        QTest::newRow("minusculas e linhas repetidas")
            << 4 << "00001=v\r\n00001=L" << "00001=VE\r\n00001=L\r\n00002=E\r\n00003=E\r\n" << "EV";
    }
    void comandoNivel()
    {
        QFETCH(int, nivel);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QFETCH(QString, marcadosDepois);
        const qint64 id = criarEntrada(texto);
        abrir(id);
        rodar([&](Editor* e) {
            // CARLA is made current first, to show the command moves back to the first user.
            irPara("CARLA");
            e->combo_nivel->setCurrentIndex(nivel);
            QTest::mouseClick(e->BtnExecutar, Qt::LeftButton);
            // The first listed user is current again and the ticks show that user's letters.
            QCOMPARE(ClienteDMGeradorRelatorios->CDUsuarios->fieldByName(QStringLiteral("NOME"))->asString(),
                     QStringLiteral("ANA"));
            QCOMPARE(marcados(e), marcadosDepois);
        });
        QCOMPARE(gravado(id), esperado);
        // The level command saves without a transaction in both editors.
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
    }

    // Searching from the start of names, or anywhere in them once the checkbox is ticked. With no
    // match the current user stays BRUNO.
    void busca_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("qualquerPosicao");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("do inicio") << "car" << false << "CARLA";
        // IAN appears inside MARIANA but at the start of no name, so the current user does not
        // move.
        QTest::newRow("do inicio sem achar no meio") << "IAN" << false << "BRUNO";
        QTest::newRow("qualquer posicao") << "ian" << true << "MARIANA";
        QTest::newRow("qualquer posicao primeiro da lista") << "ANA" << true << "ANA";
        QTest::newRow("nada confere") << "xyz" << true << "BRUNO";
    }
    void busca()
    {
        QFETCH(QString, texto);
        QFETCH(bool, qualquerPosicao);
        QFETCH(QString, esperado);
        // MARIANA in branch 01 makes four listed users.
        usuario("4", "MARIANA", "01");
        // MARIANA (00004) has E and CARLA (00003) has CL; these are checked after leaving the
        // search box.
        const qint64 id = criarEntrada(QStringLiteral("00004=E\r\n00003=CL"));
        abrir(id);
        rodar([&](Editor* e) {
            clicarUsuario(e, QStringLiteral("BRUNO"));
            if (qualquerPosicao)
                QTest::mouseClick(e->CheckBox2, Qt::LeftButton); // puts the focus into the search box
            else
                QTest::mouseClick(e->edit_filtro, Qt::LeftButton);
            QCOMPARE(e->focusWidget(), static_cast<QWidget*>(e->edit_filtro));
            QTest::keyClicks(e->edit_filtro, texto);
            // The search runs after a delay, so the test waits up to five seconds for it to
            // finish.
            QTRY_COMPARE_WITH_TIMEOUT(e->edit_filtro->searchPending(), false, 5000);
            QCOMPARE(atual(), esperado);
            QCOMPARE(ClienteDMGeradorRelatorios->CDUsuarios->recordCount(), 4); // the list is never narrowed
            // Leaving the box shows the found user's letters.
            QTest::keyClick(e->edit_filtro, Qt::Key_Tab);
            // Letters expected for whoever was found; BRUNO has none.
            const QString letras = esperado == QLatin1String("CARLA") ? QStringLiteral("CL")
                                   : esperado == QLatin1String("MARIANA") ? QStringLiteral("E")
                                                                          : QString();
            QCOMPARE(marcados(e), letras);
            // The reset button empties the search and keeps the current user.
            QTest::mouseClick(e->BtnResetar, Qt::LeftButton);
            QCOMPARE(e->edit_filtro->text(), QString());
            QCOMPARE(e->focusWidget(), static_cast<QWidget*>(e->edit_filtro));
            QCOMPARE(atual(), esperado);
        });
    }

    // Execute with no level chosen changes nothing: the lower-case text stays and no altering user
    // is written.
    void nenhumaOpcaoNaoGrava()
    {
        const qint64 id = criarEntrada(QStringLiteral("00001=a"));
        abrir(id);
        rodar([&](Editor* e) {
            QTest::mouseClick(e->BtnExecutar, Qt::LeftButton);
            QCOMPARE(entrada()->changeCount(), 0);
        });
        QCOMPARE(gravado(id), QStringLiteral("00001=a"));
        QCOMPARE(gravado(id, "USUARIO_ALTERACAO_ID"), QString());
    }

    void semUsuariosNadaMuda()
    {
        // Branch 55 has no users, and it is set before abrir, so the user list comes up empty.
        CodigoFilial = QStringLiteral("55");
        const qint64 id = criarEntrada(QStringLiteral("00001=A"));
        abrir(id);
        rodar([&](Editor* e) {
            clicarItem(e, 4);
            QTest::mouseClick(e->Btn_Marcar_Cadastros, Qt::LeftButton);
            e->combo_nivel->setCurrentIndex(6);
            QTest::mouseClick(e->BtnExecutar, Qt::LeftButton);
            // Called directly, since the empty grid has no cell to click.
            e->dbgrid_usuarios_relatoriosCellClick();
            QCOMPARE(entrada()->changeCount(), 0);
            QCOMPARE(marcados(e), QString());
        });
        QCOMPARE(gravado(id), QStringLiteral("00001=A"));
        QCOMPARE(gravado(id, "USUARIO_ALTERACAO_ID"), QString());
    }

    void erroAoGravar()
    {
        // A change that cannot be written: the per-screen editor rolls its transaction back and
        // shows the error's text alone; the catalogue editor leaves it to the default error box.
        const qint64 id = criarEntrada(QStringLiteral("00001=A"));
        abrir(id);
        rodar([&](Editor* e) {
            // A read-only permission field makes the save on the next click fail.
            entrada()->fieldByName(coluna("ACESSOS_USUARIO"))->setReadOnly(true);
            clicarItem(e, 4);
            QCOMPARE(m_seam->messages().size(), 1);
            const auto& m = m_seam->messages().first();
            // The per-screen editor shows a plain message, the catalogue editor an error box.
            QCOMPARE(int(m.type), int(m_porTela ? ScriptedInteraction::Recorded::Type::Plain
                                                  : ScriptedInteraction::Recorded::Type::Error));
            QVERIFY2(m.text.contains(coluna("ACESSOS_USUARIO"), Qt::CaseInsensitive), qPrintable(m.text));
            QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
            QVERIFY(e->isVisible());
            // The lines keep the change: the next save writes it with the new one.
            QCOMPARE(e->LinhasPermissoes(), QStringList{QStringLiteral("00001=AV")});
            // Writable again, the next tick saves both the V from the failed save and the new E.
            entrada()->fieldByName(coluna("ACESSOS_USUARIO"))->setReadOnly(false);
            clicarItem(e, 2);
        });
        QCOMPARE(gravado(id), QStringLiteral("00001=AVE\r\n"));
    }

    void teclasEFechar()
    {
        const qint64 id = criarEntrada(QStringLiteral("00001=A"));
        abrir(id);
        QPointer<Editor> janela;
        rodar([&](Editor* e) {
            janela = e;
            // Alt+F4 does not close the editor.
            QTest::keyClick(e->CL_Opcoes, Qt::Key_F4, Qt::AltModifier);
            QVERIFY(e->isVisible());
            // Shift+Esc does close it.
            QTest::keyClick(e->CL_Opcoes, Qt::Key_Escape, Qt::ShiftModifier);
            QVERIFY(!e->isVisible());
        });
        // The editor object is deleted once it closes, not just hidden.
        QVERIFY(janela.isNull());
        // Closing leaves the users closed and unfiltered, and the entry open on its row.
        QVERIFY(!ClienteDMGeradorRelatorios->CDUsuarios->active());
        QVERIFY(!ClienteDMGeradorRelatorios->CDUsuarios->filtered());
        QVERIFY(entrada()->active());
        // The entry dataset stays on the row that was edited, and its text is unchanged because
        // nothing was ticked.
        QCOMPARE(entrada()->fieldByName(coluna("CODIGO_ID"))->asLargeInt(), id);
        QCOMPARE(gravado(id), QStringLiteral("00001=A"));
    }
};

// QTEST_MAIN builds the application the widgets need and runs each private slot for all four
// global rows.
QTEST_MAIN(TestCadNivelAcesso)
#include "test_cadnivelacesso.moc"
