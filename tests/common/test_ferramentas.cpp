/*
 * Tests the shared helpers of UFerramentas through ScriptedInteraction, which records each dialog
 * and beep and replies with scripted answers instead of waiting for a user. The tests cover
 * confirmation and message boxes and their captions, the single notice window AvisoF, button
 * availability, case-blind text substitution, saving an image of the active window, the fixed-size
 * TFormMaster window with its key handling, and the lifecycle of modal and module objects.
 * JanelaTeste counts live instances so a test can prove a window was freed. AvisoF is a global
 * that lives across tests, so aviso must run before any test that creates the notice; QtTest runs
 * slots in declaration order.
 */
#include "common/UFerramentas.h"
#include "common/UntAvisoMsg.h"
#include "common/UntMaster.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/ui/Command.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;

namespace {
// TFormMaster subclass that keeps a count of live instances in vivas.
class JanelaTeste : public TFormMaster {
public:
    // Shared by every test; the lifecycle tests expect it back at zero.
    static int vivas;
    JanelaTeste() { ++vivas; }
    ~JanelaTeste() override { --vivas; }
};
int JanelaTeste::vivas = 0;
} // namespace

class TestFerramentas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void confirmacao_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("Sim") << int(ModalResult::Yes) << true;
        QTest::newRow("Não") << int(ModalResult::No) << false;
        // Only Yes gives true; No, Escape and closing the box all give false.
        QTest::newRow("Esc") << int(ModalResult::Cancel) << false;
        QTest::newRow("fechar") << int(ModalResult::None) << false;
    }
    void confirmacao()
    {
        QFETCH(int, resposta);
        QFETCH(bool, esperado);
        ScriptedInteraction seam;
        seam.answer(ModalResult(resposta));
        QCOMPARE(Confirmacao(QStringLiteral("Deseja excluir?")), esperado);
        // Confirmacao beeps once before asking.
        QCOMPARE(seam.beeps(), 1);
        const auto& m = seam.messages().at(0);
        QCOMPARE(m.title, QString::fromUtf8("Confirmação"));
        QCOMPARE(m.text, QStringLiteral("Deseja excluir?"));
        QVERIFY(m.kind == platform::ui::DialogKind::Confirmation);
        QVERIFY(m.defaultButton == ModalResult::Yes);
        QCOMPARE(m.captions.value(ModalResult::Yes), QStringLiteral("&Sim"));
        QCOMPARE(m.captions.value(ModalResult::No), QString::fromUtf8("Não"));
    }

    void msgAviso()
    {
        ScriptedInteraction seam;
        bool continuou = false;
        // runCommand returns true when the body completes; MsgAviso with false returns, so the
        // code after it runs.
        QVERIFY(platform::ui::runCommand([&] {
            MsgAviso(QStringLiteral("primeiro"), false);
            continuou = true;
        }));
        QVERIFY(continuou);
        continuou = false;
        // With true, MsgAviso aborts the command once the box is closed: the body stops and
        // runCommand returns false.
        QVERIFY(!platform::ui::runCommand([&] {
            MsgAviso(QStringLiteral("segundo"), true);
            continuou = true;
        }));
        QVERIFY(!continuou);
        // The abort is silent: only the two notices are recorded, with no error box.
        QCOMPARE(seam.messages().size(), 2); // no error box after the silent abort
        QCOMPARE(seam.messages().at(1).title, QStringLiteral("Aviso"));
        QVERIFY(seam.messages().at(1).kind == platform::ui::DialogKind::Information);
        QCOMPARE(seam.messages().at(1).buttons, QList<ModalResult>{ModalResult::Ok});
    }

    void legendas_data()
    {
        QTest::addColumn<QList<ModalResult>>("botoes");
        QTest::addColumn<QStringList>("legendas");
        QTest::newRow("ok cancel") << QList<ModalResult>{ModalResult::Ok, ModalResult::Cancel}
                                   << QStringList{"OK", "&Cancelar"};
        QTest::newRow("yes no all") << QList<ModalResult>{ModalResult::Yes, ModalResult::No, ModalResult::All}
                                    << QStringList{"&Sim", QString::fromUtf8("Não"), "Todos"};
        QTest::newRow("abort retry ignore")
            << QList<ModalResult>{ModalResult::Abort, ModalResult::Retry, ModalResult::Ignore}
            << QStringList{"Abortar", "Tentar", "Ignorar"};
    }
    void legendas()
    {
        QFETCH(QList<ModalResult>, botoes);
        QFETCH(QStringList, legendas);
        ScriptedInteraction seam;
        // The scripted answer is the last button, and DialogoMensagem returns that button as
        // chosen.
        seam.answer(botoes.last());
        QCOMPARE(DialogoMensagem("T", "M", platform::ui::DialogKind::Warning, botoes, botoes.first()), botoes.last());
        const auto& m = seam.messages().at(0);
        QStringList vistas;
        // Captions are read in the order the buttons were shown, so the comparison also checks
        // their order.
        for (ModalResult b : m.buttons)
            vistas << m.captions.value(b);
        QCOMPARE(vistas, legendas);
        QVERIFY(m.defaultButton == botoes.first());
    }

    void aviso()
    {
        // Hiding when no notice exists creates nothing, which needs AvisoF to still be null when
        // this test starts.
        Aguarde(QString(), false); // never shown: nothing is created
        QVERIFY(AvisoF == nullptr);
        Aguarde(QStringLiteral("Abrindo cadastro!"), true);
        TAvisoF* primeiro = AvisoF;
        QVERIFY(primeiro && primeiro->isVisible());
        // A second call reuses the same window and only changes its text.
        Aguarde(QStringLiteral("Salvando relatório!"), true);
        QCOMPARE(AvisoF, primeiro);
        QCOMPARE(AvisoF->Msg->text(), QStringLiteral("Salvando relatório!"));
        MostrarAviso(QStringLiteral("outro"));
        QCOMPARE(AvisoF, primeiro);
        QCOMPARE(AvisoF->Msg->text(), QStringLiteral("outro"));
        // False hides the notice rather than freeing it, so AvisoF stays valid for the checks
        // below.
        Aguarde(QString(), false);
        QVERIFY(!AvisoF->isVisible());
        // MostrarAviso shows the hidden notice again, kept above other windows.
        MostrarAviso(QStringLiteral("de novo"));
        QCOMPARE(AvisoF, primeiro);
        QVERIFY(AvisoF->isVisible());
        QVERIFY(AvisoF->windowFlags() & Qt::WindowStaysOnTopHint);
        // A question hides the notice first.
        ScriptedInteraction seam;
        // Asking a question hides the notice before the box opens.
        Confirmacao(QStringLiteral("?"));
        QVERIFY(!AvisoF->isVisible());
    }

    // A command's notice never outlives it: a failure's error box opens with the notice gone, and a
    // command that ends (well, silently aborted or failed) leaves none on screen.
    void avisoAoFimDoComando_data()
    {
        QTest::addColumn<int>("fim"); // 0 ends well, 1 silent abort, 2 error
        QTest::newRow("fim normal") << 0;
        QTest::newRow("aborto silencioso") << 1;
        QTest::newRow("erro") << 2;
    }
    void avisoAoFimDoComando()
    {
        QFETCH(int, fim);
        // Caixa notes whether the notice was still visible when the error box opened, then passes
        // the call on so the message is still recorded.
        struct Caixa : ScriptedInteraction {
            bool avisoNaCaixa = false;
            void errorBox(const QString& texto) override
            {
                avisoNaCaixa = AvisoF && AvisoF->isVisible();
                ScriptedInteraction::errorBox(texto);
            }
        } seam;
        platform::ui::runCommand([fim] {
            Aguarde(QStringLiteral("Salvando relatório!"), true);
            if (fim == 1)
                throw platform::SilentAbort();
            if (fim == 2)
                throw platform::Exception(QStringLiteral("falhou"));
        });
        QVERIFY(!AvisoF->isVisible());
        QVERIFY(!seam.avisoNaCaixa);
        // Only the error case shows a message; the silent abort shows none.
        QCOMPARE(seam.messages().size(), fim == 2 ? 1 : 0);
    }

    void botaoDisponivel()
    {
        QWidget janela;
        auto* b = new QPushButton(&janela);
        janela.show();
        // A button counts as available only when it is both visible and enabled; null is never
        // available.
        QVERIFY(BotaoDisponivel(b));
        b->hide();
        QVERIFY(!BotaoDisponivel(b)); // enabled but hidden
        b->show();
        b->setEnabled(false);
        QVERIFY(!BotaoDisponivel(b)); // visible but disabled
        QVERIFY(!BotaoDisponivel(nullptr));
    }

    void substituirCaractere_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("busca");
        QTest::addColumn<QString>("substituto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("case-blind") << "abc" << "B" << "x" << "axc";
        QTest::newRow("empty search") << "abc" << "" << "x" << "abc";
        QTest::newRow("empty text") << "" << "a" << "x" << "";
        // Inserted text is not searched again: each of the three a becomes aa, giving six, and the
        // loop ends.
        QTest::newRow("not searched again") << "aaa" << "a" << "aa" << "aaaaaa";
        QTest::newRow("phrase") << "violation of PRIMARY KEY constraint" << "primary key" << "chave primária"
                                << QString::fromUtf8("violation of chave primária constraint");
        // É is not matched by é, so case is ignored only for ASCII letters here too.
        QTest::newRow("accents keep case") << QString::fromUtf8("ÉÉ é") << QString::fromUtf8("é") << "e"
                                           << QString::fromUtf8("ÉÉ e");
    }
    void substituirCaractere()
    {
        QFETCH(QString, texto);
        QFETCH(QString, busca);
        QFETCH(QString, substituto);
        QFETCH(QString, esperado);
        QCOMPARE(SubstituirCaractere(texto, busca, substituto), esperado);
    }

    void salvarImagemTela()
    {
        const QString pasta = testsupport::tempFolder();
        // The image goes under CaminhoSistema in the Imagens folder, named from the active
        // window's object name and title; the path is joined without adding a separator.
        CaminhoSistema = pasta;
        QWidget janela;
        janela.setObjectName(QStringLiteral("ReconcileErrorForm"));
        janela.setWindowTitle(QStringLiteral("Update Error - CDGeradorRelatorios"));
        janela.resize(200, 120);
        janela.show();
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
        // SalvarImagemTela captures the active window, so the test waits until this window is
        // active.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &janela, 5000);
        SalvarImagemTela();
        const QString arquivo = pasta + "Imagens/ReconcileErrorForm - Update Error - CDGeradorRelatorios.jpeg";
        QVERIFY(QFile::exists(arquivo));
        QImage lida(arquivo);
        QVERIFY(!lida.isNull());
        QVERIFY(lida.width() >= 200 && lida.height() >= 120);
        // Shrinking the file to 10 bytes lets the next save prove it overwrites the file.
        QFile::resize(arquivo, 10);
        SalvarImagemTela(); // replaces the file
        QVERIFY(QFileInfo(arquivo).size() > 10);

        // A caption with separators and ".." names a file inside "Imagens", nothing elsewhere.
        janela.setWindowTitle(QStringLiteral("Update Error - ../../../x/y\\z"));
        SalvarImagemTela();
        // Slash and backslash become underscores and the dots stay, so the file lands in Imagens
        // with no escape to a parent folder.
        QVERIFY(QFile::exists(pasta + "Imagens/ReconcileErrorForm - Update Error - .._.._.._x_y_z.jpeg"));
        // Exactly two files, so the odd caption wrote nothing else in the folder.
        QCOMPARE(QDir(pasta + "Imagens").entryList(QDir::Files).size(), 2);
        // Cleared so that later tests do not write into this folder.
        CaminhoSistema.clear();
    }

    // The base window has a single fixed border: its size cannot change once it is shown.
    void janelaBaseTamanhoFixo()
    {
        JanelaTeste janela;
        auto* layout = new QVBoxLayout(&janela);
        layout->addWidget(new QLineEdit(&janela));
        janela.resize(320, 180);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        const QSize aberta = janela.size();
        QCOMPARE(aberta, QSize(320, 180));
        janela.resize(640, 480);
        // Once shown, the size holds against both a larger and a smaller resize.
        QCOMPARE(janela.size(), aberta);
        janela.resize(100, 60);
        QCOMPARE(janela.size(), aberta);
        QCOMPARE(janela.windowHandle()->minimumSize(), janela.windowHandle()->maximumSize());
    }

    void mostrarFormModal()
    {
        ScriptedInteraction seam;
        JanelaTeste* janela = nullptr;
        // With a null pointer, the pointer is null again afterwards and no JanelaTeste is alive.
        MostrarFormModal(janela);
        QVERIFY(janela == nullptr);
        QCOMPARE(JanelaTeste::vivas, 0);
        seam.onModal([](QDialog*) -> int { throw platform::Exception(QStringLiteral("falha")); });
        // An exception raised while the modal runs reaches the caller, yet the window is freed and
        // the pointer reset.
        QVERIFY_THROWS_EXCEPTION(platform::Exception, MostrarFormModal(janela));
        QVERIFY(janela == nullptr);
        QCOMPARE(JanelaTeste::vivas, 0);
        // A window that closes itself during the run is not freed twice.
        seam.onModal([](QDialog* d) {
            // The window closes itself during the run; MostrarFormModal must not free it a second
            // time.
            static_cast<TFormMaster*>(d)->Fechar();
            return 0;
        });
        MostrarFormModal(janela);
        // Deletion from Fechar is deferred, so posted deletes are flushed before the count is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(JanelaTeste::vivas, 0);
    }

    void criarLiberarForm()
    {
        QObject* modulo = nullptr;
        CriarForm(modulo);
        QVERIFY(modulo);
        QCOMPARE(modulo->parent(), QCoreApplication::instance());
        QObject* mesmo = modulo;
        CriarForm(modulo);
        QCOMPARE(modulo, mesmo);
        // LiberarForm frees the object and nulls the pointer; on a null pointer it does nothing.
        LiberarForm(modulo);
        QVERIFY(!modulo);
        LiberarForm(modulo); // empty: nothing
    }

    void teclasDaJanelaBase()
    {
        // Built without a parent because Shift+Escape makes the window free itself; guarda turns
        // null once it is deleted.
        auto* janela = new JanelaTeste;
        auto* edit1 = new QLineEdit(janela);
        auto* memo = new QTextEdit(janela);
        auto* edit2 = new QLineEdit(janela);
        auto* layout = new QVBoxLayout(janela);
        layout->addWidget(edit1);
        layout->addWidget(memo);
        layout->addWidget(edit2);
        QPointer<JanelaTeste> guarda(janela);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela));
        janela->activateWindow();
        edit1->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit1->hasFocus(), 5000);

        // Return moves focus to the next control.
        QTest::keyClick(edit1, Qt::Key_Return);
        QVERIFY(memo->hasFocus());
        QTest::keyClick(memo, Qt::Key_Return); // a memo moves on too, no new line
        QVERIFY(edit2->hasFocus());
        QCOMPARE(memo->toPlainText(), QString());

        // Alt+F4 leaves the window open.
        QTest::keyClick(edit2, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(janela->isVisible());

        // Shift+Escape hides the window and deletes it later.
        QTest::keyClick(edit2, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(!janela->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guarda.isNull()); // freed itself
    }
};

QTEST_MAIN(TestFerramentas)
#include "test_ferramentas.moc"
