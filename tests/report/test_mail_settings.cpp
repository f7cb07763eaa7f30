/*
 * Tests how the report data module takes its e-mail settings from EMAIL.INI in the program folder
 * and hands them to its MailExport. Each test gets a new temporary program folder and
 * ScriptedInteraction in init. It writes the INI first and only then calls start(), which replaces
 * the global ClienteDMGeradorRelatorios, because building the module is what reads the file and
 * removes it. configurarEmail checks how single lines are parsed, and handOverOnce checks the full
 * key-to-field mapping and how long the values last. reportByMail sends a prepared report through
 * the SMTP sink and reads the PDF's text back with pdftotext.
 */
#include "MailTestSupport.h"

#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QUuid>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// A QVERIFY failure in this helper is recorded and returns from the helper only; the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestMailSettings : public QObject {
    Q_OBJECT
    QString m_folder;
    // Created fresh in init and deleted in cleanup, so no onModal handler carries over from one
    // test function to the next.
    ui::ScriptedInteraction* m_ui = nullptr;

    // Deletes the global data module before building a new one, so at most one exists at a time.
    // Building it consumes EMAIL.INI, so the file must be written before this call.
    TClienteDMGeradorRelatorios* start()
    {
        delete ClienteDMGeradorRelatorios;
        ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        return ClienteDMGeradorRelatorios;
    }

private Q_SLOTS:
    void init()
    {
        m_ui = new ui::ScriptedInteraction();
        m_folder = testsupport::tempFolder();
        // EMAIL.INI and the templates are placed by appending a file name to this folder, so
        // tempFolder is expected to end with a separator.
        setProgramFolder(m_folder);
    }
    void cleanup()
    {
        delete ClienteDMGeradorRelatorios;
        // The global is reset to nullptr, so the delete in the next test's start() does nothing.
        ClienteDMGeradorRelatorios = nullptr;
        delete m_ui;
        setProgramFolder(QString());
    }

    // What ConfigurarEmail gives for the lines of the settings file.
    void configurarEmail_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // The port falls back to 25 when it is missing, empty or not a number.
        QTest::newRow("port abc") << QByteArray("CONEXAO_PORTA=abc") << "port" << QVariant(25);
        QTest::newRow("port 2525") << QByteArray("CONEXAO_PORTA=2525") << "port" << QVariant(2525);
        QTest::newRow("port absent") << QByteArray("MSG_ASSUNTO=x") << "port" << QVariant(25);
        QTest::newRow("port empty") << QByteArray("CONEXAO_PORTA=") << "port" << QVariant(25);
        // The time-out falls back to 60. Blanks around a number are allowed, but '1,5' is not a
        // whole number and is rejected.
        QTest::newRow("time-out empty") << QByteArray("CONEXAO_TIME_OUT=") << "timeout" << QVariant(60);
        QTest::newRow("time-out 15") << QByteArray("CONEXAO_TIME_OUT= 15 ") << "timeout" << QVariant(15);
        QTest::newRow("time-out x") << QByteArray("CONEXAO_TIME_OUT=1,5") << "timeout" << QVariant(60);
        // The read receipt is on only for an uppercase S after blanks and tabs are trimmed; a
        // lowercase s and SIM both mean off.
        QTest::newRow("receipt S") << QByteArray("MSG_CONFIRMA_LEITURA=S") << "receipt" << QVariant(true);
        QTest::newRow("receipt s") << QByteArray("MSG_CONFIRMA_LEITURA=s") << "receipt" << QVariant(false);
        QTest::newRow("receipt SIM") << QByteArray("MSG_CONFIRMA_LEITURA=SIM") << "receipt" << QVariant(false);
        QTest::newRow("receipt absent") << QByteArray("MSG_ASSUNTO=x") << "receipt" << QVariant(false);
        QTest::newRow("receipt blanks") << QByteArray("MSG_CONFIRMA_LEITURA=  S\t") << "receipt" << QVariant(true);
        // Values are trimmed, keys match in any case, and surrounding double quotes are removed
        // before the inside is trimmed.
        QTest::newRow("subject trimmed") << QByteArray("MSG_ASSUNTO=  Vendas  ") << "subject" << QVariant("Vendas");
        QTest::newRow("key in any case") << QByteArray("msg_assunto=Compras") << "subject" << QVariant("Compras");
        QTest::newRow("quoted value") << QByteArray("MSG_ASSUNTO=\"  Estoque \"") << "subject" << QVariant("Estoque");
        // A byte that is not valid UTF-8 is read as Windows-1252.
        QTest::newRow("windows-1252") << QByteArray("MSG_ASSUNTO=Relat\xF3rio") << "subject" << QVariant("Relatório");
        // This row supplies its own section, so no [EMAIL] header is added. Keys under another
        // section are ignored, which leaves the subject empty.
        QTest::newRow("other section") << QByteArray("[OUTRA]\r\nMSG_ASSUNTO=x") << "subject" << QVariant("");
        QTest::newRow("text one line") << QByteArray("MSG_TEXTO=Segue o anexo") << "text" << QVariant("Segue o anexo");
        // An empty text gives an empty list, compared as a list rather than as a joined string.
        QTest::newRow("text empty") << QByteArray("MSG_TEXTO=") << "text" << QVariant(QStringList());
        QTest::newRow("server") << QByteArray("CONEXAO_SERVIDOR= smtp.empresa.com.br ") << "server"
                                << QVariant("smtp.empresa.com.br");
    }
    void configurarEmail()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // Rows starting with '[' bring their own section; all others are put under [EMAIL]. A
        // final CRLF ends the last line.
        QByteArray content = ini.startsWith('[') ? ini : "[EMAIL]\r\n" + ini;
        writeFile(m_folder + QStringLiteral("EMAIL.INI"), content + "\r\n");
        TClienteDMGeradorRelatorios* dm = start();
        dm->ConfigurarEmail();
        const MailExport& m = *dm->frxMailExport1;
        QVariant actual;
        // Picks the field named by the row. The text field is compared as a list when a list is
        // expected, as for the empty text; otherwise it is joined with '|', so a one-line text
        // compares to a plain string.
        if (field == QLatin1String("port"))
            actual = m.smtpPort;
        else if (field == QLatin1String("timeout"))
            actual = m.timeOut;
        else if (field == QLatin1String("receipt"))
            actual = m.confirmReading;
        else if (field == QLatin1String("subject"))
            actual = m.subject;
        else if (field == QLatin1String("server"))
            actual = m.smtpHost;
        else if (field == QLatin1String("text"))
            actual = expected.typeId() == QMetaType::QStringList ? QVariant(m.lines) : QVariant(m.lines.join(QLatin1Char('|')));
        QCOMPARE(actual, expected);
    }

    // Every key to its field; the file is gone after the start, and a second start without
    // a new file has empty settings.
    void handOverOnce()
    {
        // Every key the module knows, one per line, with CRLF line endings.
        writeFile(m_folder + QStringLiteral("EMAIL.INI"),
                  "[EMAIL]\r\nMSG_DESTINATARIO=cliente@example.com\r\nMSG_ASSUNTO=Vendas\r\nMSG_TEXTO=Segue\r\n"
                  "MSG_CONFIRMA_LEITURA=S\r\nEMITENTE_NOME=Loja\r\nEMITENTE_EMAIL=loja@example.com\r\n"
                  "EMITENTE_ORGANIZACAO=Loja Ltda\r\nEMITENTE_ASSINATURA=Equipe Loja\r\nCONEXAO_SERVIDOR=127.0.0.1\r\n"
                  "CONEXAO_PORTA=2525\r\nCONEXAO_LOGIN=loja\r\nCONEXAO_TIME_OUT=30\r\nCONEXAO_SENHA=s3nha\r\n");
        TClienteDMGeradorRelatorios* dm = start();
        // The file is gone right after construction, so from here on the settings live only in the
        // module.
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("EMAIL.INI")));
        // Until ConfigurarEmail runs, the export keeps its design values.
        QCOMPARE(dm->frxMailExport1->smtpHost, QStringLiteral("smtp.example.com"));
        QCOMPARE(dm->frxMailExport1->smtpPort, 587);
        QCOMPARE(dm->frxMailExport1->subject, QStringLiteral("Relatório do Sistema"));
        QCOMPARE(dm->frxMailExport1->timeOut, 60);
        QVERIFY(!dm->frxMailExport1->confirmReading);
        // Applies the values read at construction, each key to its own field; the single-line text
        // and the signature become one-item lists.
        dm->ConfigurarEmail();
        const MailExport& m = *dm->frxMailExport1;
        QCOMPARE(m.address, QStringLiteral("cliente@example.com"));
        QCOMPARE(m.subject, QStringLiteral("Vendas"));
        QCOMPARE(m.lines, QStringList{QStringLiteral("Segue")});
        QVERIFY(m.confirmReading);
        QCOMPARE(m.fromName, QStringLiteral("Loja"));
        QCOMPARE(m.fromMail, QStringLiteral("loja@example.com"));
        QCOMPARE(m.fromCompany, QStringLiteral("Loja Ltda"));
        QCOMPARE(m.signature, QStringList{QStringLiteral("Equipe Loja")});
        QCOMPARE(m.smtpHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(m.smtpPort, 2525);
        QCOMPARE(m.login, QStringLiteral("loja"));
        QCOMPARE(m.timeOut, 30);
        QCOMPARE(m.password, QStringLiteral("s3nha"));
        // What the user changes in the dialog stays until the next ConfigurarEmail.
        dm->frxMailExport1->subject = QStringLiteral("Mudado");
        // A second call reapplies the stored values and overwrites the change made above, even
        // though the file no longer exists.
        dm->ConfigurarEmail();
        QCOMPARE(m.subject, QStringLiteral("Vendas"));

        // start() deletes the first module, so m, which refers to it, must not be used after this
        // line.
        TClienteDMGeradorRelatorios* second = start();
        second->ConfigurarEmail();
        QVERIFY(second->frxMailExport1->address.isEmpty());
        QVERIFY(second->frxMailExport1->subject.isEmpty());
        QVERIFY(second->frxMailExport1->lines.isEmpty());
        QVERIFY(second->frxMailExport1->smtpHost.isEmpty());
        // With no file, port and time-out take the defaults 25 and 60, not the design value 587
        // for the port.
        QCOMPARE(second->frxMailExport1->smtpPort, 25);
        QCOMPARE(second->frxMailExport1->timeOut, 60);
        QVERIFY(!second->frxMailExport1->confirmReading);
        QVERIFY(second->frxMailExport1->password.isEmpty());
    }

    // A report of the data module, by e-mail through the SMTP sink with the handed-over
    // settings: the PDF attachment holds the report's text.
    void reportByMail()
    {
        const QString host = qEnvironmentVariable("GR_TEST_SMTP_HOST");
        // The port is kept as text and written into the INI unchanged.
        const QString port = qEnvironmentVariable("GR_TEST_SMTP_PORT");
        const QString maildir = qEnvironmentVariable("GR_TEST_SMTP_DIR");
        if (host.isEmpty() || port.isEmpty() || maildir.isEmpty())
            QSKIP("GR_TEST_SMTP_HOST/PORT/DIR not set");
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        writeFile(m_folder + QStringLiteral("EMAIL.INI"),
                  "[EMAIL]\r\nMSG_DESTINATARIO=cliente@example.com\r\nMSG_ASSUNTO=Fechamento " + token +
                      "\r\nMSG_TEXTO=Segue o fechamento\r\nEMITENTE_NOME=Loja\r\nEMITENTE_EMAIL=loja@example.com\r\n"
                      "CONEXAO_SERVIDOR=" + host.toUtf8() + "\r\nCONEXAO_PORTA=" + port.toUtf8() + "\r\n");
        TClienteDMGeradorRelatorios* dm = start();
        // A template with one report-title band holding one text object, whose bracketed
        // expression is evaluated when the report is prepared.
        Template t;
        Band b;
        b.type = BandType::ReportTitle;
        b.height = 100;
        ReportObject o;
        o.text = QStringLiteral("Fechamento do mês [QuotedStr('ok')]");
        o.width = 1500;
        o.height = 60;
        b.objects << o;
        t.bands << b;
        // Saved in the program folder; the attachment is named after this file, FECHAMENTO.pdf, as
        // checked below.
        saveTemplate(t, m_folder + QStringLiteral("FECHAMENTO.FR3"));
        // ConfigurarEmail must run before the export, so that the handed-over server and addresses
        // replace the design values.
        dm->ConfigurarEmail();
        QVERIFY(dm->frxReport1->loadFromFile(m_folder + QStringLiteral("FECHAMENTO.FR3")));
        dm->frxReport1->showProgress = false;
        QVERIFY(dm->frxReport1->prepare());
        // Accepts the mail dialog as shown, with the values from the INI.
        m_ui->onModal([](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("send"))->click();
            return d->result();
        });
        QVERIFY2(dm->frxReport1->exportTo(*dm->frxMailExport1), qPrintable(dm->frxReport1->lastError()));
        // An explicit wait of 30000 ms is passed to the helper.
        const QByteArray raw = mailtest::waitForMessage(maildir, token, 30000);
        QVERIFY2(!raw.isEmpty(), "message not found in the sink");
        const QByteArray pdf = mailtest::attachment(raw, "FECHAMENTO.pdf");
        QVERIFY(pdf.startsWith("%PDF"));
        writeFile(m_folder + QStringLiteral("anexo.pdf"), pdf);
        QProcess p;
        // pdftotext is started by name, so it must be found on the PATH, and the '-' argument
        // sends the text to standard output. The evaluated expression must turn QuotedStr('ok')
        // into 'ok' inside the sentence.
        p.start(QStringLiteral("pdftotext"), {m_folder + QStringLiteral("anexo.pdf"), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Fechamento do mês 'ok'")));
    }
};

QTEST_MAIN(TestMailSettings)
#include "test_mail_settings.moc"
