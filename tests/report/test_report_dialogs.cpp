// Dialog pages of a template: written and read back unchanged (older templates keep their
// bytes), hostile files refused with the place and the reason, the pages shown before the
// report through the interaction seam with their values reaching a filtered query as bound
// parameters and the printed texts, Cancel ending the command with no output, and a silent
// run keeping the stored values.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/DialogPageWindow.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateDialogs.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/export/PdfExport.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Builds one control at a fixed left of 400, width 500 and height 60; callers set only the kind,
// name, top and caption, so controls stack down the page by their top values. Both buttons get top
// 800, and the template then moves Cancel to left 950 so the two sit side by side.
DialogControl control(DialogControlKind kind, const QString& name, Length top, const QString& caption = QString())
{
    DialogControl c;
    c.kind = kind;
    c.name = name;
    c.left = 400;
    c.top = top;
    c.width = 500;
    c.height = 60;
    c.caption = caption;
    return c;
}

// A filter page with every kind of control, over a query that names four of them.
Template dialogTemplate(bool withDefaults)
{
    // The template is built in memory and never read from disk here; tests either serialize it,
    // write it with writeTemplate or open its page directly in DialogPageWindow.
    Template t;
    t.settings.title = QStringLiteral("Vendas filtradas");
    // Only edtCliente, datInicio, edtMinimo and chkTodos appear as parameters; the combo box, list
    // box, radio buttons and memo reach only the printed texts of the title band.
    t.queries << QueryDef{QStringLiteral("Vendas"),
                          QStringLiteral("SELECT CLIENTE, PRODUTO, VALOR FROM VENDAS\n"
                                         "WHERE CLIENTE = :edtCliente AND DATA >= :datInicio\n"
                                         "  AND VALOR >= :edtMinimo AND (:chkTodos OR ATIVO = 1) ORDER BY PRODUTO")};
    DialogPage p;
    p.name = QStringLiteral("Filtro");
    p.caption = QStringLiteral("Filtro das vendas");
    p.width = 1300;
    p.height = 900;
    p.controls << control(DialogControlKind::Label, QStringLiteral("lblCliente"), 50, QStringLiteral("Cliente:"));
    DialogControl cliente = control(DialogControlKind::Edit, QStringLiteral("edtCliente"), 50);
    // Required controls make OK refuse an empty value in the window, and make a silent run fail
    // when the stored value is empty.
    cliente.required = true;
    DialogControl minimo = control(DialogControlKind::Edit, QStringLiteral("edtMinimo"), 130);
    // Number makes the edit's text parse as a number, so typed text such as "abc" is refused when
    // OK is pressed.
    minimo.valueType = DialogControl::Number;
    DialogControl inicio = control(DialogControlKind::DateEdit, QStringLiteral("datInicio"), 210);
    inicio.required = true;
    DialogControl todos = control(DialogControlKind::CheckBox, QStringLiteral("chkTodos"), 290, QStringLiteral("Inativos também"));
    DialogControl regiao = control(DialogControlKind::ComboBox, QStringLiteral("cmbRegiao"), 370);
    regiao.items = QStringList{QStringLiteral("Norte"), QStringLiteral("Sul; e ilhas")};
    DialogControl vendedor = control(DialogControlKind::ListBox, QStringLiteral("lstVendedor"), 450);
    vendedor.items = QStringList{QStringLiteral("Ana"), QStringLiteral("Rui")};
    DialogControl mes = control(DialogControlKind::RadioButton, QStringLiteral("rdbMes"), 530, QStringLiteral("Mês"));
    DialogControl ano = control(DialogControlKind::RadioButton, QStringLiteral("rdbAno"), 590, QStringLiteral("Ano"));
    DialogControl obs = control(DialogControlKind::Memo, QStringLiteral("memObs"), 650);
    // Stored values use the template's own forms whatever the locale: a decimal point, an ISO
    // date, "true" or "false", and an item's exact text.
    if (withDefaults) {
        cliente.value = QStringLiteral("Ana");
        minimo.value = QStringLiteral("10.5");
        inicio.value = QStringLiteral("2024-01-01");
        todos.value = QStringLiteral("true");
        // The stored value must equal one of the items exactly; the semicolon and space are part
        // of the item text.
        regiao.value = QStringLiteral("Sul; e ilhas");
        vendedor.value = QStringLiteral("Rui");
        ano.value = QStringLiteral("true");
        // CRLF is kept as typed; roundTrip expects it to survive serialization and parsing
        // unchanged.
        obs.value = QStringLiteral("linha 1\r\nlinha 2");
    }
    // This order fixes the indices the tests use: 0 label, 1 client edit, 2 number edit, 3 date, 4
    // check box, 5 combo, 6 list, 7 and 8 radio buttons, 9 memo, then 10 OK and 11 Cancel.
    p.controls << cliente << minimo << inicio << todos << regiao << vendedor << mes << ano << obs;
    p.controls << control(DialogControlKind::OkButton, QString(), 800, QStringLiteral("OK"))
               << control(DialogControlKind::CancelButton, QString(), 800, QStringLiteral("Cancelar"));
    // last() is the Cancel button appended just above, so OK stays at left 400 and Cancel moves
    // right of it.
    p.controls.last().left = 950;
    t.dialogs << p;

    Band title;
    title.type = BandType::ReportTitle;
    title.name = QStringLiteral("Titulo");
    title.height = 120;
    ReportObject o;
    o.name = QStringLiteral("Escolhas");
    o.width = 1900;
    o.height = 50;
    // Bracketed names print control values; [<edtMinimo> * 2] evaluates an expression, so a value
    // of 10.5 prints as 21 in the tests.
    o.text = QStringLiteral("Cliente=[edtCliente] Minimo=[<edtMinimo> * 2] Todos=[chkTodos] Regiao=[cmbRegiao] "
                            "Vendedor=[lstVendedor] Ano=[rdbAno]");
    title.objects << o;
    o.name = QStringLiteral("Desde");
    o.top = 60;
    o.text = QStringLiteral("Desde=[datInicio]");
    // The date control's value prints through this format, so 2024-01-01 appears as 01/01/2024.
    o.format.kind = DisplayFormat::Date;
    o.format.pattern = QStringLiteral("dd/MM/yyyy");
    title.objects << o;
    // The same ReportObject is reused for the data band, so its top and format are reset to avoid
    // carrying the date format over.
    o.top = 0;
    o.format = DisplayFormat();
    Band data;
    data.type = BandType::MasterData;
    data.name = QStringLiteral("Linhas");
    data.dataSet = QStringLiteral("Vendas");
    data.height = 50;
    o.name = QStringLiteral("Linha");
    // One line per query row, product then client, so the PDF text shows exactly which rows the
    // filter let through.
    o.text = QStringLiteral("[<Vendas.\"PRODUTO\">] de [<Vendas.\"CLIENTE\">]");
    data.objects << o;
    t.bands << title << data;
    return t;
}

// The sales the filter page chooses from, in a database of that kind (SQLite or PostgreSQL);
// an invalid one when that server is not configured.
QSqlDatabase salesDatabase(const QString& backend)
{
    // One connection name per backend; once added it is returned as is, so the table is created
    // and filled only on the first call in the process.
    const QString name = QStringLiteral("dialogs_") + backend;
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db;
    if (backend == QLatin1String("sqlite")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(testsupport::tempFolder() + QStringLiteral("vendas.db"));
    } else {
        // Without a configured PostgreSQL server or a created database, an invalid database is
        // returned and the tests that need it skip.
        testsupport::PgServer pg;
        const QString database = testsupport::createPgDatabase(QStringLiteral("dialogs"));
        if (!testsupport::pgServer(&pg) || database.isEmpty())
            return QSqlDatabase();
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(pg.user);
        db.setDatabaseName(database);
    }
    // An unopenable database aborts the whole test run instead of failing one case.
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE VENDAS (CLIENTE VARCHAR(40), PRODUTO VARCHAR(40), VALOR NUMERIC(12,2), "
                          "DATA DATE, ATIVO INTEGER)"));
    // Under the page's filter (minimum 10.5, from 2024-01-01, active only unless the check box is
    // set) each row but the first is excluded for the reason noted; the last row's client text
    // looks like SQL and is used by valueIsNeverSqlText.
    const char* rows[][5] = {{"Ana", "Caderno", "12.00", "2024-01-05", "1"},
                             {"Ana", "Lapis", "3.00", "2024-01-06", "1"},       // below the minimum
                             {"Ana", "Mochila", "90.00", "2023-12-30", "1"},    // before the date
                             {"Ana", "Estojo", "20.00", "2024-02-01", "0"},     // inactive
                             {"Bruno", "Caneta", "15.00", "2024-01-05", "1"},
                             {"x' OR '1'='1", "Tesoura", "50.00", "2024-01-05", "1"}};
    for (const auto& r : rows) {
        q.prepare(QStringLiteral("INSERT INTO VENDAS VALUES (?, ?, ?, ?, ?)"));
        q.addBindValue(QString::fromUtf8(r[0]));
        q.addBindValue(QString::fromUtf8(r[1]));
        // Values are bound as double, QDate and int so the columns hold typed values, which the
        // NUMERIC, DATE and INTEGER comparisons of the query rely on.
        q.addBindValue(QString::fromUtf8(r[2]).toDouble());
        q.addBindValue(QDate::fromString(QString::fromUtf8(r[3]), Qt::ISODate));
        q.addBindValue(QString::fromUtf8(r[4]).toInt());
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    return db;
}

QString writeTemplate(const Template& t)
{
    // Every call writes to the same file name, overwriting the previous template.
    const QString path = testsupport::tempFolder() + QStringLiteral("FILTRO.FR3");
    saveTemplate(t, path);
    return path;
}

// Runs the template to a PDF; the text of the PDF, empty when nothing was written.
QString runToPdf(Report& report, const QString& path, bool* ok)
{
    // Progress is turned off so nothing but the dialog page can open a window during the run.
    report.showProgress = false;
    if (!report.loadFromFile(path))
        qFatal("%s", qPrintable(report.lastError()));
    PdfExport pdf;
    pdf.fileName = QFileInfo(path).absolutePath() + QStringLiteral("/SAIDA.PDF");
    // Removing the old output first makes the file's existence tell whether this run wrote it; a
    // cancelled or failed run then yields empty text.
    QFile::remove(pdf.fileName);
    pdf.showDialog = false;
    pdf.showProgress = false;
    *ok = report.prepare() && report.exportTo(pdf);
    return QFile::exists(pdf.fileName) ? testsupport::pdfText(pdf.fileName) : QString();
}

// Finds a button by its visible text; qFatal ends the run when none matches.
QPushButton* button(QDialog* d, const QString& text)
{
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}

// Controls are found by object name, which the window sets to the control's name; a missing one
// aborts the run.
template <class W>
W* widget(QDialog* d, const char* name)
{
    W* w = d->findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

// m_db holds the database of the current backend row, chosen in init before each test.
class TestReportDialogs : public QObject {
    Q_OBJECT
    QSqlDatabase m_db;

    // Shared data rows for the three database tests; the tags "sqlite" and "postgresql" are what
    // init reads to pick the database.
    static void backends()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

private Q_SLOTS:
    // Test functions without data rows return early and leave m_db as it was; rows with another
    // tag get an invalid database.
    void init()
    {
        if (QTest::currentDataTag() == nullptr || !QTest::currentTestFunction())
            return;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        m_db = tag == QLatin1String("sqlite") || tag == QLatin1String("postgresql") ? salesDatabase(tag) : QSqlDatabase();
    }

    void roundTrip()
    {
        // Defaults are included so every kind of stored value is written and read back.
        const Template t = dialogTemplate(true);
        const QByteArray xml = serializeTemplate(t);
        // A template with dialog pages is written as format version 4.
        QVERIFY(xml.contains("version=\"4\""));
        const Template back = parseTemplate(xml, QStringLiteral("FILTRO.FR3"));
        // Parsing must rebuild an equal template, and writing it again must give the same bytes.
        QVERIFY(back == t);
        QCOMPARE(back.dialogs.first().controls.last().value, QString()); // a button keeps no value
        QCOMPARE(serializeTemplate(back), xml);
        // Without dialog pages the same template is written with the version it had before.
        Template plain = t;
        plain.dialogs.clear();
        // Without dialog pages the version falls back to 1, so templates without dialogs stay
        // readable where version 4 is not understood.
        QVERIFY(serializeTemplate(plain).contains("version=\"1\""));
    }

    // Templates of the older versions, as the program wrote them before dialog pages existed
    // (tests/report/templates), read and write back byte for byte.
    void olderTemplatesKeepTheirBytes()
    {
        const QDir dir(testsupport::sourcePath(QStringLiteral("tests/report/templates")));
        QStringList versions;
        for (const QString& name : dir.entryList({QStringLiteral("*.fr3"), QStringLiteral("*.FR3")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray bytes = f.readAll();
            const Template t = parseTemplate(bytes, name);
            QVERIFY(t.dialogs.isEmpty());
            // formatVersionFor gives the version the template is written with; the sorted list
            // must be exactly 1, 2 and 3, one file of each.
            versions << QString::number(formatVersionFor(t));
            QCOMPARE(serializeTemplate(t), bytes);
        }
        versions.sort();
        QCOMPARE(versions, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("dialogs");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        // Wraps the given controls in one dialog list holding a single page named P of 1000 x 500.
        auto page = [](const QByteArray& controls) {
            return "<dialogs><dialogPage name=\"P\" width=\"1000\" height=\"500\">" + controls + "</dialogPage></dialogs>";
        };
        // The edit is left unclosed so rows can append "/>", more attributes or child elements.
        const QByteArray edit = "<edit name=\"edtA\" left=\"0\" top=\"0\" width=\"10\" height=\"10\"";
        QTest::newRow("older version") << page("") << "3" << "(linha 3, coluna 45): elemento inesperado <dialogs>";
        QTest::newRow("two lists") << page("") + page("") << "4" << "elemento inesperado <dialogs>";
        QTest::newRow("unknown control") << page("<button left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>") << "4"
                                         << "elemento inesperado <button>";
        QTest::newRow("page without size") << QByteArray("<dialogs><dialogPage name=\"P\" width=\"10\"/></dialogs>") << "4"
                                           << "falta o atributo height em <dialogPage>";
        // 10001 is past the largest accepted page width; the next row shows a width of 0 is
        // refused as well.
        QTest::newRow("page too large") << QByteArray("<dialogs><dialogPage name=\"P\" width=\"10001\" height=\"5\"/></dialogs>")
                                        << "4" << "tamanho inválido na página de diálogo \"P\"";
        QTest::newRow("page of no width") << QByteArray("<dialogs><dialogPage name=\"P\" width=\"0\" height=\"5\"/></dialogs>")
                                          << "4" << "tamanho inválido";
        // A coordinate far too large is reported with the attribute and its text.
        QTest::newRow("length out of range") << page("<edit name=\"a\" left=\"99999999\" top=\"0\" width=\"1\" height=\"1\"/>")
                                             << "4" << "left=\"99999999\" está fora da faixa";
        QTest::newRow("negative size") << page("<label left=\"0\" top=\"0\" width=\"-1\" height=\"1\"/>") << "4"
                                       << "largura ou altura negativa";
        QTest::newRow("nameless edit") << page("<edit left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>") << "4"
                                       << "nome de controle inválido \"\"";
        QTest::newRow("name with a space") << page("<edit name=\"a b\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>")
                                           << "4" << "nome de controle inválido \"a b\"";
        QTest::newRow("name with SQL") << page("<edit name=\"a;DROP\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>")
                                       << "4" << "nome de controle inválido";
        // Copies the unclosed edit with its name replaced and closes it.
        auto named = [&](const char* name) { return QByteArray(edit).replace("edtA", name) + "/>"; };
        // "EDTA" differs from "edtA" only in case and still counts as a duplicate, so control
        // names are compared without regard to case.
        QTest::newRow("two of a name") << page(edit + "/>" + named("EDTA")) << "4"
                                       << "há dois controles com o nome \"EDTA\"";
        // "Dados" is the master data band's name in the document hostileFiles builds, so controls
        // may not reuse band names; "Date" below is refused as a variable's name.
        QTest::newRow("a band's name") << page(named("Dados")) << "4" << "o nome do controle \"Dados\" já é usado";
        QTest::newRow("a variable's name") << page(named("Date")) << "4" << "já é usado";
        QTest::newRow("valueType of a label") << page("<label left=\"0\" top=\"0\" width=\"1\" height=\"1\" valueType=\"number\"/>")
                                              << "4" << "valueType só vale para caixas de edição";
        QTest::newRow("unknown valueType") << page(edit + " valueType=\"money\"/>") << "4"
                                           << "valor \"money\" inválido para o atributo valueType";
        QTest::newRow("required check box")
            << page("<checkBox name=\"c\" left=\"0\" top=\"0\" width=\"1\" height=\"1\" required=\"true\"/>") << "4"
            << "o controle \"c\" não pode ser obrigatório";
        QTest::newRow("value of a label") << page("<label left=\"0\" top=\"0\" width=\"1\" height=\"1\"><value>x</value></label>")
                                          << "4" << "elemento inesperado <value>";
        QTest::newRow("items of an edit") << page(edit + "><item>x</item></edit>") << "4" << "elemento inesperado <item>";
        QTest::newRow("two values") << page(edit + "><value>x</value><value>y</value></edit>") << "4"
                                    << "elemento inesperado <value>";
        QTest::newRow("item after the value")
            << page("<comboBox name=\"c\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"><value>a</value><item>a</item></comboBox>")
            << "4" << "elemento inesperado <item>";
        QTest::newRow("value not an item")
            << page("<listBox name=\"c\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"><item>a</item><value>b</value></listBox>")
            << "4" << "valor inválido \"b\" no controle \"c\": não é um dos itens da lista";
        // February 30 has the right form but is no calendar date.
        QTest::newRow("not a date")
            << page("<dateEdit name=\"d\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"><value>2024-02-30</value></dateEdit>")
            << "4" << "deve ser uma data aaaa-mm-dd";
        QTest::newRow("date in another form")
            << page("<dateEdit name=\"d\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"><value>31/01/2024</value></dateEdit>")
            << "4" << "deve ser uma data";
        QTest::newRow("check box yes")
            << page("<checkBox name=\"c\" left=\"0\" top=\"0\" width=\"1\" height=\"1\"><value>S</value></checkBox>") << "4"
            << "deve ser true ou false";
        QTest::newRow("integer edit") << page(edit + " valueType=\"integer\"><value>1.5</value></edit>") << "4"
                                      << "não é um número inteiro";
        QTest::newRow("number edit") << page(edit + " valueType=\"number\"><value>inf</value></edit>") << "4"
                                     << "não é um número";
        QTest::newRow("child of a value") << page(edit + "><value><b/></value></edit>") << "4" << "(linha 3";
        QByteArray many;
        // Each of these loops makes one entry more than its limit, the smallest input that must be
        // refused.
        for (int i = 0; i <= maxDialogItems; ++i)
            many += "<item/>";
        QTest::newRow("too many items")
            << page("<comboBox name=\"c\" left=\"0\" top=\"0\" width=\"1\" height=\"1\">" + many + "</comboBox>") << "4"
            << "tem mais de 10000 itens";
        QByteArray pages = "<dialogs>";
        for (int i = 0; i <= maxDialogPages; ++i)
            pages += "<dialogPage name=\"P\" width=\"1\" height=\"1\"/>";
        QTest::newRow("too many pages") << pages + "</dialogs>" << "4" << "mais de 50 páginas de diálogo";
        QByteArray controls;
        for (int i = 0; i <= maxDialogControls; ++i)
            controls += "<label left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>";
        QTest::newRow("too many controls") << page(controls) << "4" << "tem mais de 500 controles";
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, dialogs);
        QFETCH(QString, version);
        QFETCH(QString, message);
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"gerador-relatorios\" version=\"" +
                               version.toLatin1() + "\">\n <page width=\"2100\" height=\"2970\"/>" + dialogs +
                               "<bands><masterData name=\"Dados\" height=\"10\" dataSet=\"X\"/></bands></report>";
        // Parsing must throw; reaching QFAIL means the file was accepted. The message must contain
        // the expected reason and the file name.
        try {
            parseTemplate(xml, QStringLiteral("HOSTIL.FR3"));
            QFAIL("read");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(message) && e.message().contains(QStringLiteral("HOSTIL.FR3")),
                     qPrintable(e.message()));
        }
    }

    void parameterNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // A name used twice is listed once, in order of first use, so edtA, b1.
        QTest::newRow("plain") << "SELECT * FROM T WHERE A = :edtA AND B=:b1 OR C = :edtA" << QStringList{"edtA", "b1"};
        // Colons inside quoted strings, double-quoted and bracketed identifiers, line and block
        // comments, and a doubled quote inside a string yield no names; only :a remains.
        QTest::newRow("strings and comments")
            << "SELECT ':x', \":y\", [:z] FROM T -- :c\nWHERE A = :a /* :d */ AND B = 'it''s :e'" << QStringList{"a"};
        // A double colon is a cast and not a parameter, while :p before a cast is still one.
        QTest::newRow("casts") << "SELECT A::date, :p::int FROM T" << QStringList{"p"};
        // A colon after a digit or letter, or followed by a digit, starts no name.
        QTest::newRow("times and numbers") << "SELECT '12:30', 12:30, x:y FROM T WHERE A = :1" << QStringList();
        // An unclosed string runs to the end of the text, so nothing after its quote is a name.
        QTest::newRow("unterminated") << "SELECT ':a" << QStringList();
        // A name ending the text is still found.
        QTest::newRow("last") << "WHERE A = :fim" << QStringList{"fim"};
    }
    void parameterNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(sqlParameterNames(sql), names);
    }

    // The page shown before the report: its values reach the query as bound parameters and the
    // printed texts; a required value is asked for before OK goes on.
    void valuesReachQueryAndTexts_data() { backends(); }
    void valuesReachQueryAndTexts()
    {
        // The skip applies to the PostgreSQL row; SQLite always has a database.
        if (!m_db.isValid())
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        ui::ScriptedInteraction seam;
        int shown = 0;
        // Runs when the report shows its dialog page modally; the returned int is taken as the
        // dialog's result, and shown counts how many times the page appeared.
        seam.onModalNamed(QStringLiteral("DialogPageWindow"), [&](QDialog* d) {
            ++shown;
            const QString title = d->windowTitle();
            if (title != QLatin1String("Filtro das vendas"))
                qWarning("title %s", qPrintable(title));
            // accept is expected to be refused with the required client empty; if it is accepted
            // anyway the handler returns at once and the checks below fail on the missing values.
            widget<QLineEdit>(d, "edtCliente")->clear();
            d->accept(); // refused: the client is required
            if (d->result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            widget<QLineEdit>(d, "edtCliente")->setText(QStringLiteral("Ana"));
            widget<QLineEdit>(d, "edtMinimo")->setText(QStringLiteral("abc"));
            // The second refusal; seam.texts later lists both messages in this order.
            d->accept(); // refused: not a number
            // The number is typed in the default locale's form, as a user would, and must arrive
            // as 10.5.
            widget<QLineEdit>(d, "edtMinimo")->setText(QLocale().toString(10.5));
            widget<QDateEdit>(d, "datInicio")->setDate(QDate(2024, 1, 1));
            widget<QCheckBox>(d, "chkTodos")->setChecked(false);
            // Index 1 is the item "Sul; e ilhas"; row 0 of the list is its first name.
            widget<QComboBox>(d, "cmbRegiao")->setCurrentIndex(1);
            widget<QListWidget>(d, "lstVendedor")->setCurrentRow(0);
            widget<QRadioButton>(d, "rdbAno")->setChecked(true);
            widget<QPlainTextEdit>(d, "memObs")->setPlainText(QStringLiteral("obs"));
            // With every value valid, a real click on OK ends the dialog accepted.
            QTest::mouseClick(button(d, QStringLiteral("OK")), Qt::LeftButton);
            return d->result();
        });
        Report report;
        report.setDefaultDatabase(m_db);
        bool ok = false;
        // The template without defaults makes the typed values the only source of what is printed.
        const QString text = runToPdf(report, writeTemplate(dialogTemplate(false)), &ok);
        QVERIFY2(ok, qPrintable(report.lastError()));
        QCOMPARE(shown, 1);
        QCOMPARE(seam.texts(), QStringList({requiredValueMessage(dialogTemplate(false).dialogs[0].controls[1]),
                                            QStringLiteral("O valor de \"edtMinimo\" não é um número.")}));
        const QString simple = text.simplified();
        // Minimo=21 is 10.5 * 2; the check box prints False and the radio button True.
        QVERIFY2(simple.contains(QStringLiteral("Cliente=Ana Minimo=21 Todos=False Regiao=Sul; e ilhas Vendedor=Ana "
                                                "Ano=True Desde=01/01/2024")),
                 qPrintable(simple));
        // Only the first row passes client, minimum, date and active; every other product must be
        // absent.
        QVERIFY2(simple.contains(QStringLiteral("Caderno de Ana")), qPrintable(simple));
        for (const char* absent : {"Lapis", "Mochila", "Estojo", "Caneta", "Tesoura"})
            QVERIFY2(!simple.contains(QLatin1String(absent)), absent);
        // The stored template is not changed by what was typed.
        QCOMPARE(report.reportTemplate().dialogs[0].controls[1].value, QString());
    }

    // A value is bound, never written into the SQL: a quote in it is only a character.
    void valueIsNeverSqlText_data() { backends(); }
    void valueIsNeverSqlText()
    {
        if (!m_db.isValid())
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        ui::ScriptedInteraction seam;
        // The client text is the same quote-laden string as the last table row; a bound value
        // matches that row alone.
        seam.onModalNamed(QStringLiteral("DialogPageWindow"), [](QDialog* d) {
            widget<QLineEdit>(d, "edtCliente")->setText(QStringLiteral("x' OR '1'='1"));
            widget<QCheckBox>(d, "chkTodos")->setChecked(true);
            // A cleared number edit binds as null, which the changed condition below accepts.
            widget<QLineEdit>(d, "edtMinimo")->clear(); // null: compares as nothing
            d->accept();
            return d->result();
        });
        Template t = dialogTemplate(true);
        // COALESCE(null, 0) = 0 is true, so the minimum no longer filters; with the check box set,
        // inactive rows pass too.
        t.queries[0].sql.replace(QStringLiteral("AND VALOR >= :edtMinimo"), QStringLiteral("AND COALESCE(:edtMinimo, 0) = 0"));
        Report report;
        report.setDefaultDatabase(m_db);
        bool ok = false;
        const QString text = runToPdf(report, writeTemplate(t), &ok).simplified();
        QVERIFY2(ok, qPrintable(report.lastError()));
        // Only the row whose client is that exact string appears; the absence of the first row
        // shows the text did not turn into an OR condition.
        QVERIFY2(text.contains(QStringLiteral("Tesoura de x' OR '1'='1")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Caderno")), qPrintable(text));
    }

    void cancelWritesNothing()
    {
        ui::ScriptedInteraction seam;
        seam.onModalNamed(QStringLiteral("DialogPageWindow"), [](QDialog* d) {
            QTest::mouseClick(button(d, QStringLiteral("Cancelar")), Qt::LeftButton);
            return d->result();
        });
        Report report;
        report.setDefaultDatabase(m_db);
        // ok starts true so the check proves runToPdf set it false.
        bool ok = true;
        const QString text = runToPdf(report, writeTemplate(dialogTemplate(true)), &ok);
        QVERIFY(!ok);
        QVERIFY(text.isEmpty()); // no file
        // Cancel is no error: no last error, no message boxes, and the page was the only modal
        // window.
        QVERIFY(report.lastError().isEmpty());
        QVERIFY2(seam.messages().isEmpty(), qPrintable(seam.texts().join(u'|')));
        QCOMPARE(seam.modalWindows(), QStringList{QStringLiteral("DialogPageWindow")});
    }

    // A page without buttons of its own gets OK and Cancel; Esc cancels.
    void pageWithoutButtons()
    {
        // Removing Cancel and OK leaves no buttons, so the window adds its own box, and the memo
        // becomes the last control.
        Template t = dialogTemplate(true);
        t.dialogs[0].controls.removeLast();
        t.dialogs[0].controls.removeLast();
        // The window gives the memo's text back with LF breaks, so the stored value uses LF for
        // values() to compare equal.
        t.dialogs[0].controls.last().value = QStringLiteral("linha 1\nlinha 2"); // a memo shows line breaks as LF
        t.dialogs[0].controls[7].value = QStringLiteral("false"); // a radio button shown unchecked
        // Index 2 is the number edit; its stored 1234.5 must appear in the default locale's form.
        t.dialogs[0].controls[2].value = QStringLiteral("1234.5");
        DialogPageWindow window(t.dialogs[0]);
        QCOMPARE(widget<QLineEdit>(&window, "edtMinimo")->text(), QLocale().toString(1234.5));
        // The added OK and Cancel live in a button box named "botoes".
        QVERIFY(window.findChild<QDialogButtonBox*>(QStringLiteral("botoes")));
        // Read back without edits, the shown values must equal the stored page, radio button and
        // memo included.
        QCOMPARE(window.values(), t.dialogs[0]); // the stored values as shown
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    // A silent run shows nothing: the stored values stand, a required one without a value fails.
    void silentRun_data() { backends(); }
    // No handler is registered, so any modal window would show up in seam.modalWindows.
    void silentRun()
    {
        if (!m_db.isValid())
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        ui::ScriptedInteraction seam;
        Report report;
        report.setDefaultDatabase(m_db);
        // Silent mode shows no dialog page and uses the stored values as they are.
        report.silentMode = true;
        bool ok = false;
        QString text = runToPdf(report, writeTemplate(dialogTemplate(true)), &ok).simplified();
        QVERIFY2(ok, qPrintable(report.lastError()));
        // The stored values print: the check box set, so the inactive row now appears as well,
        // while the row below the minimum stays out.
        QVERIFY2(text.contains(QStringLiteral("Cliente=Ana Minimo=21 Todos=True Regiao=Sul; e ilhas Vendedor=Rui "
                                              "Ano=True Desde=01/01/2024")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Caderno de Ana")) && text.contains(QStringLiteral("Estojo de Ana")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Lapis")));

        // Index 3 is the date control; with only it given, the required client has no value and
        // the run must fail before writing a file.
        Template t = dialogTemplate(false);
        t.dialogs[0].controls[3].value = QStringLiteral("2024-01-01"); // the date has one, the client not
        text = runToPdf(report, writeTemplate(t), &ok);
        QVERIFY(!ok);
        QVERIFY(text.isEmpty());
        // The error names both the template file and the control that needs a value.
        QVERIFY2(report.lastError().contains(QStringLiteral("FILTRO.FR3")) &&
                     report.lastError().contains(QStringLiteral("\"edtCliente\", que é obrigatório")),
                 qPrintable(report.lastError()));
        // Even the failure opens no window and shows no message; it is reported only through
        // lastError.
        QVERIFY(seam.modalWindows().isEmpty());
        QVERIFY(seam.messages().isEmpty());
    }
};

QTEST_MAIN(TestReportDialogs)
#include "test_report_dialogs.moc"
