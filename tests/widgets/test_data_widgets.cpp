/*
 * Qt Test cases for the data-aware widgets. Each test builds the five-row SQLite table in Rows,
 * binds a widget to its DataSource, and checks three things: that the widget shows the current
 * row, that what the user types or clicks is written into the dataset, and that the widget follows
 * navigation, filtering and closing. Window supplies a real shown window and a second edit, for
 * tests that depend on focus. Many tests create a ScriptedInteraction first and check at the end
 * that its messages() list stayed empty.
 */
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"
#include "platform/ui/ScriptedInteraction.h"
#include "platform/widgets/CheckList.h"
#include "platform/widgets/DataCheckBox.h"
#include "platform/widgets/DataEdit.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataLabel.h"
#include "platform/widgets/DataMemo.h"
#include "platform/widgets/DropDownButton.h"
#include "platform/widgets/IncrementalFindEdit.h"
#include "support/TestSupport.h"

#include <QMenu>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace platform;
using namespace platform::widgets;

// Reads a UTF-8 literal and turns the marker character into spaces, so the test data can write the
// blank positions of a mask visibly.
static QString b(const char* text)
{
    return QString::fromUtf8(text).replace(QChar(0x2423), QChar(u' '));
}

// Types any text, accented letters included, as key events carrying their characters.
static void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // Only ASCII characters get a key code, upper-cased as Qt's letter key codes are. Others,
        // such as ó, get key 0 and rely on the event text alone, which is how accented input
        // reaches the edit.
        const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A small users table in a SQLite file, read through the client dataset layer.
struct Rows {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Query> query;
    std::unique_ptr<Provider> provider;
    std::unique_ptr<ClientDataSet> dataSet;
    std::unique_ptr<DataSource> source;

    // Fills the table through a plain connection named "fixture" and removes it before Connection
    // opens the same file. In CODIGO order the rows are: 1 ANA PAULA, 2 JOÃO DA SILVA, 3 joana
    // maria, 4 MARIA JOÃO, 5 Ênio Souza.
    Rows()
    {
        const QString file = testsupport::tempFolder() + QStringLiteral("widgets.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE USUARIOS (CODIGO INTEGER PRIMARY KEY, NOME VARCHAR(40), "
                                  "CODIGO_ESTRUTURADO VARCHAR(11), ATIVO VARCHAR(1), OBS TEXT)"));
            const char* names[] = {"ANA PAULA", "JOÃO DA SILVA", "joana maria", "MARIA JOÃO", "Ênio Souza"};
            const char* codes[] = {"01", "01.02", "01.02.03.04", "1.2", ""};
            for (int i = 0; i < 5; ++i) {
                q.prepare(QStringLiteral("INSERT INTO USUARIOS VALUES (?, ?, ?, ?, ?)"));
                q.addBindValue(i + 1);
                q.addBindValue(QString::fromUtf8(names[i]));
                q.addBindValue(QString::fromUtf8(codes[i]));
                // Odd i gives "S", so rows 2 and 4 are active and rows 1, 3 and 5 are not.
                q.addBindValue(i % 2 ? QStringLiteral("S") : QStringLiteral("N"));
                q.addBindValue(QStringLiteral("obs %1").arg(i + 1));
                q.exec();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        // Each object is built on the one before it. The members are declared in the same order,
        // so they are destroyed in reverse: the source first, the connection last.
        connection = std::make_unique<Connection>();
        connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        query = std::make_unique<Query>(connection.get());
        provider = std::make_unique<Provider>(query.get());
        dataSet = std::make_unique<ClientDataSet>();
        dataSet->setProvider(provider.get());
        dataSet->dataRequest(QStringLiteral("SELECT * FROM USUARIOS ORDER BY CODIGO"));
        dataSet->open();
        source = std::make_unique<DataSource>(dataSet.get());
    }
    // Reads the named field on the current row. fieldByName's result is used without a check, so
    // only existing fields may be asked for.
    QString value(const char* field) const { return dataSet->fieldByName(QString::fromLatin1(field))->asString(); }
};

// A shown window holding the control under test and a second edit to move the focus to.
struct Window {
    QWidget window;
    // Owned by window. It is moved down to y=200 so it does not overlap the control under test at
    // the origin.
    QLineEdit* other = new QLineEdit(&window);
    Window() { other->move(0, 200); }
    void show()
    {
        window.show();
        window.activateWindow();
    }
    static void focus(QWidget* w)
    {
        w->setFocus();
        // Focus arrives only once the window has been activated through the event loop, hence the
        // retry for up to 2 s.
        QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus(), 2000);
    }
};

class TestDataWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typing over the selected text puts the dataset into Edit and writes each keystroke into
    // NOME. After post, moving away and back shows the new value. The lower-case field name "nome"
    // still binds to NOME.
    void editFollowsRowAndWritesField()
    {
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* edit = new DataEdit(&w.window);
        edit->setDataSource(rows.source.get());
        edit->setFieldName(QStringLiteral("nome"));
        w.show();
        QCOMPARE(edit->text(), QStringLiteral("ANA PAULA"));
        rows.dataSet->next();
        QCOMPARE(edit->text(), QString::fromUtf8("JOÃO DA SILVA"));

        Window::focus(edit);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Pedro"));
        QCOMPARE(rows.dataSet->state(), DataSetState::Edit);
        QCOMPARE(rows.value("NOME"), QStringLiteral("Pedro")); // written while typing
        rows.dataSet->post();
        rows.dataSet->next();
        QCOMPARE(edit->text(), QStringLiteral("joana maria"));
        rows.dataSet->prior();
        QCOMPARE(edit->text(), QStringLiteral("Pedro"));
        QVERIFY(seam.messages().isEmpty());
    }

    void editUpperCase()
    {
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* edit = new DataEdit(&w.window);
        edit->setUpperCase(true);
        edit->setDataSource(rows.source.get());
        edit->setFieldName(QStringLiteral("NOME"));
        w.show();
        Window::focus(edit);
        edit->selectAll();
        // typeText is used instead of keyClicks because ó has no key code. The check shows the
        // accented letter is upper-cased too.
        typeText(edit, QString::fromUtf8("relatório"));
        QCOMPARE(edit->text(), QString::fromUtf8("RELATÓRIO"));
        QCOMPARE(rows.value("NOME"), QString::fromUtf8("RELATÓRIO"));
    }

    // With autoEdit off and the dataset browsing, the edit is read-only. Putting the dataset into
    // Edit lifts that. No window is needed.
    void editReadOnlyWithoutAutoEdit()
    {
        Rows rows;
        rows.source->setAutoEdit(false);
        DataEdit edit;
        edit.setDataSource(rows.source.get());
        edit.setFieldName(QStringLiteral("NOME"));
        QVERIFY(edit.isReadOnly());
        rows.dataSet->edit();
        QVERIFY(!edit.isReadOnly());
    }

    void maskedCodeEdit_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("field");
        QTest::newRow("two groups") << "0102" << b("01.02.␣␣.␣␣");
        QTest::newRow("four groups") << "01020304" << b("01.02.03.04");
        QTest::newRow("one digit") << "1" << b("1␣.␣␣.␣␣.␣␣");
    }
    void maskedCodeEdit()
    {
        QFETCH(QString, keys);
        QFETCH(QString, field);
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* edit = new DataEdit(&w.window);
        // In the checks below, blank mask positions are displayed as '_' but are stored in the
        // field as spaces, together with the dots.
        edit->setEditMask(QStringLiteral("99.99.99.99;1;_"));
        edit->setDataSource(rows.source.get());
        edit->setFieldName(QStringLiteral("CODIGO_ESTRUTURADO"));
        w.show();
        rows.dataSet->next(); // stored 01.02
        QCOMPARE(edit->displayText(), b("01.02.␣␣.␣␣"));
        QCOMPARE(edit->value(), b("01.02.␣␣.␣␣"));
        rows.dataSet->next(); // stored 01.02.03.04

        QString atExit;
        // Records the stored value and the shown text, joined by '|', at the moment exited fires.
        connect(edit, &DataEdit::exited, edit, [&] { atExit = rows.value("CODIGO_ESTRUTURADO") + u'|' + edit->displayText(); });
        Window::focus(edit);
        QCOMPARE(edit->displayText(), b("01.02.03.04"));
        // Clearing and placing the cursor at 0 makes the typed digits fill the mask from its first
        // position.
        edit->clear();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, keys);
        QCOMPARE(rows.dataSet->state(), DataSetState::Edit);
        QCOMPARE(edit->displayText(), QString(field).replace(u' ', u'_'));
        QSignalSpy exits(edit, &DataEdit::exited);
        // A focus-out caused by window activation must not count as leaving the control, so no
        // exited follows. Only the real move to the other edit writes the field and emits exited
        // exactly once.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason); // a message box shows
        QApplication::sendEvent(edit, &away);
        QCOMPARE(exits.size(), 0);
        Window::focus(w.other);
        QCOMPARE(exits.size(), 1);
        QCOMPARE(rows.value("CODIGO_ESTRUTURADO"), field);
        QCOMPARE(atExit, field + u'|' + field); // written and shown again before the exit signal
        QVERIFY(seam.messages().isEmpty());
    }

    void memo()
    {
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* memo = new DataMemo(&w.window);
        memo->setDataSource(rows.source.get());
        memo->setFieldName(QStringLiteral("OBS"));
        w.show();
        QCOMPARE(memo->toPlainText(), QStringLiteral("obs 1"));
        Window::focus(memo);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("!"));
        // Return inserts a line break, which is stored as \n. Posting, then going to the last and
        // first rows, shows the edit was kept.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("linha 2"));
        QCOMPARE(rows.value("OBS"), QStringLiteral("obs 1!\nlinha 2"));
        rows.dataSet->post();
        rows.dataSet->last();
        QCOMPARE(memo->toPlainText(), QStringLiteral("obs 5"));
        rows.dataSet->first();
        QCOMPARE(memo->toPlainText(), QStringLiteral("obs 1!\nlinha 2"));
    }

    void checkBox()
    {
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* box = new DataCheckBox(&w.window);
        box->setValueChecked(QStringLiteral("S"));
        box->setValueUnchecked(QStringLiteral("N"));
        box->setDataSource(rows.source.get());
        box->setFieldName(QStringLiteral("ATIVO"));
        w.show();
        // Row 1 stores N and row 2 stores S. Each click writes the opposite value and enters Edit.
        // cancel drops the change on row 2, and row 1 still shows its stored N.
        QVERIFY(!box->isChecked()); // N
        rows.dataSet->next();
        QVERIFY(box->isChecked()); // S
        box->click();
        QVERIFY(!box->isChecked());
        QCOMPARE(rows.value("ATIVO"), QStringLiteral("N"));
        QCOMPARE(rows.dataSet->state(), DataSetState::Edit);
        box->click();
        QCOMPARE(rows.value("ATIVO"), QStringLiteral("S"));
        rows.dataSet->cancel();
        rows.dataSet->first();
        QVERIFY(!box->isChecked());
    }

    void label()
    {
        Rows rows;
        DataLabel label;
        label.setDataSource(rows.source.get());
        label.setFieldName(QStringLiteral("NOME"));
        QCOMPARE(label.text(), QStringLiteral("ANA PAULA"));
        rows.dataSet->last();
        QCOMPARE(label.text(), QString::fromUtf8("Ênio Souza"));
        // Closing the dataset empties the label.
        rows.dataSet->close();
        QCOMPARE(label.text(), QString());
    }

    void gridFollowsDataSet()
    {
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* grid = new DataGrid(&w.window);
        grid->resize(300, 180);
        grid->setDataSource(rows.source.get());
        grid->setColumns({{QStringLiteral("NOME"), QStringLiteral("Nome")}});
        w.show();
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(grid->model()->columnCount(), 1);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QString::fromUtf8("JOÃO DA SILVA"));
        QCOMPARE(grid->currentIndex().row(), 0);

        // recNo counts from 1 while grid rows count from 0, so recNo 4 is row 3. Key Up then gives
        // recNo 3, and a click on model row 1 gives recNo 2.
        rows.dataSet->setRecNo(4);
        QCOMPARE(grid->currentIndex().row(), 3);

        // The grid moves the dataset: keys and clicks.
        QSignalSpy clicks(grid, &DataGrid::cellClicked);
        Window::focus(grid);
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(rows.dataSet->recNo(), 3);
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rows.dataSet->recNo(), 2);
        QCOMPARE(clicks.size(), 1);

        // A value written on the current row shows in the grid.
        rows.dataSet->edit();
        rows.dataSet->fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("NOVO NOME"));
        rows.dataSet->post();
        // The row edited is recNo 2, the row the click chose, which is model row 1.
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("NOVO NOME"));

        // New rows: a filter narrows the grid, closing empties it.
        rows.dataSet->setFilter(QStringLiteral("CODIGO > 3"));
        rows.dataSet->setFiltered(true);
        // CODIGO > 3 keeps rows 4 and 5.
        QCOMPARE(grid->model()->rowCount(), 2);
        rows.dataSet->setFiltered(false);
        QCOMPARE(grid->model()->rowCount(), 5);
        rows.dataSet->close();
        QCOMPARE(grid->model()->rowCount(), 0);
        QVERIFY(seam.messages().isEmpty());
    }

    void gridSuspendedDuringWalk()
    {
        Rows rows;
        DataGrid grid;
        grid.setDataSource(rows.source.get());
        grid.setColumns({{QStringLiteral("NOME"), QString()}});
        // With an empty caption, the header falls back to the field name.
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NOME"));
        // With following off, the grid's current row stays at 0 throughout the walk. Turning it
        // back on resyncs it to recNo 2, which is row 1.
        grid.setFollowDataSet(false);
        for (rows.dataSet->first(); !rows.dataSet->eof(); rows.dataSet->next())
            QCOMPARE(grid.currentIndex().row(), 0);
        rows.dataSet->first();
        rows.dataSet->next();
        grid.setFollowDataSet(true);
        QCOMPARE(grid.currentIndex().row(), 1);
    }

    void findEdit_data()
    {
        QTest::addColumn<bool>("anywhere");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("recNo"); // where the dataset stands after the search (it starts on 5)
        // From recNo 5, a start match on "JOA" finds joana maria (3), since JOÃO has Ã in third
        // place. "joã" finds JOÃO DA SILVA (2), "joao" finds nothing, and "ênio" finds Ênio Souza
        // itself (5). An anywhere match on "maria" finds rows 3 and 4 and takes 3.
        QTest::newRow("start, case-blind") << false << "JOA" << 3;
        QTest::newRow("start, accented typed in small") << false << QString::fromUtf8("joã") << 2;
        QTest::newRow("start, accent must match") << false << "joao" << 5;
        QTest::newRow("start, no match stays") << false << "PAULA" << 5;
        QTest::newRow("start, accented capital") << false << QString::fromUtf8("ênio") << 5;
        QTest::newRow("anywhere") << true << "PAULA" << 1;
        QTest::newRow("anywhere, first in order") << true << QString::fromUtf8("JOÃO") << 2;
        QTest::newRow("anywhere, small letters") << true << "maria" << 3;
        QTest::newRow("anywhere, no match") << true << "XYZ" << 5;
        QTest::newRow("empty moves nothing") << true << "" << 5;
    }
    void findEdit()
    {
        QFETCH(bool, anywhere);
        QFETCH(QString, text);
        QFETCH(int, recNo);
        Rows rows;
        rows.dataSet->last();
        IncrementalFindEdit find;
        find.setDataSource(rows.source.get());
        find.setFieldName(QStringLiteral("NOME"));
        find.setMatchAnywhere(anywhere);
        find.setText(text);
        // findNow runs the search at once, without the typing delay. The dataset starts on its
        // last row.
        find.findNow();
        QCOMPARE(rows.dataSet->recNo(), recNo);
        QCOMPARE(rows.dataSet->recordCount(), 5); // never filters
    }

    void findEditAsYouType()
    {
        ui::ScriptedInteraction seam;
        Rows rows;
        Window w;
        auto* grid = new DataGrid(&w.window);
        grid->setDataSource(rows.source.get());
        grid->setColumns({{QStringLiteral("NOME"), QString()}});
        auto* find = new IncrementalFindEdit(&w.window);
        find->move(0, 250);
        find->setDataSource(rows.source.get());
        find->setFieldName(QStringLiteral("NOME"));
        // A 20 ms delay lets the search run from its timer. The start match "ma" finds MARIA JOÃO
        // (recNo 4, grid row 3), not joana maria.
        find->setDelay(20);
        w.show();
        Window::focus(find);
        QTest::keyClicks(find, QStringLiteral("ma"));
        QVERIFY(find->searchPending());
        QTRY_COMPARE_WITH_TIMEOUT(rows.dataSet->recNo(), 4, 5000);
        QCOMPARE(grid->currentIndex().row(), 3);

        // Leaving the box runs a search still waiting.
        find->setDelay(60000);
        find->selectAll();
        QTest::keyClicks(find, QStringLiteral("ana"));
        QVERIFY(find->searchPending());
        Window::focus(w.other);
        QCOMPARE(rows.dataSet->recNo(), 1);

        // Clearing drops a waiting search and the dataset's filter; the row stays.
        rows.dataSet->setFilter(QStringLiteral("CODIGO < 3"));
        rows.dataSet->setFiltered(true);
        Window::focus(find);
        QTest::keyClicks(find, QStringLiteral("x"));
        find->clearSearch();
        QVERIFY(!find->searchPending());
        QVERIFY(find->text().isEmpty());
        QVERIFY(!rows.dataSet->filtered());
        QCOMPARE(rows.dataSet->recNo(), 1);
        QVERIFY(seam.messages().isEmpty());
    }

    void checkList()
    {
        Window w;
        auto* list = new CheckList(&w.window);
        list->resize(200, 150);
        list->setItems({QStringLiteral("Alterar"), QStringLiteral("Caminho do Relatório"), QStringLiteral("Extrair Relatório")});
        w.show();
        QSignalSpy toggled(list, &CheckList::checkToggled);
        QSignalSpy clicked(list, &CheckList::itemClick);
        list->setChecked(1, true);
        QVERIFY(list->isChecked(1));
        QCOMPARE(toggled.size(), 0); // the program's ticks bring no signal

        // A click on an item's text selects it and leaves its tick.
        QRect r = list->visualItemRect(list->item(2));
        // Clicks 5 px inside the right edge of item 2's rectangle. This emits itemClick with index
        // 2 and no checkToggled.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 5, r.center().y()));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);
        QCOMPARE(toggled.size(), 0);

        // The space bar ticks the current item.
        Window::focus(list);
        // The click made item 2 current, so Space ticks it and emits checkToggled(2, true).
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(list->isChecked(2));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0).at(0).toInt(), 2);
        QCOMPARE(toggled.at(0).at(1).toBool(), true);

        // uncheckAll clears every tick without further checkToggled signals.
        list->uncheckAll();
        QVERIFY(!list->isChecked(1) && !list->isChecked(2));
        QCOMPARE(toggled.size(), 1);
    }

    void dropDownButton()
    {
        DropDownButton button(QStringLiteral("Imprimir"));
        QAction* preview = button.addMenuItem(QStringLiteral("Visualizar na Tela"));
        button.addSeparator();
        button.addMenuItem(QStringLiteral("Imprimir"));
        QCOMPARE(button.text(), QStringLiteral("Imprimir"));
        // InstantPopup opens the menu on any click. menu() and popupMenu() return the same object,
        // and its three actions include the separator.
        QCOMPARE(button.popupMode(), QToolButton::InstantPopup);
        QCOMPARE(button.menu(), button.popupMenu());
        QCOMPARE(button.popupMenu()->actions().size(), 3);
        QSignalSpy triggered(preview, &QAction::triggered);
        preview->trigger();
        QCOMPARE(triggered.size(), 1);
    }
};

// Generates main() for the test class. The .moc include supplies the meta-object code for a
// QObject class declared in this .cpp.
QTEST_MAIN(TestDataWidgets)
#include "test_data_widgets.moc"
