/*
 * Exercises ClientDataSet over the fixture's ITENS table: browsing, edit and apply, inserts with
 * generated ids, filters and locate, bookmarks and cloned cursors, refresh, notifications, value
 * conversions and time zones. Tests that use BACKENDS_DATA with SETUP_ITEMS run once per backend,
 * while those that call setUp("sqlite") themselves run on SQLite only. Each test starts from rows
 * 1 to 3, Caneta (QTD 10), Lápis (20) and Borracha (NULL). Changes stay pending in the dataset
 * until applyUpdates(0), which the tests expect to return 0 when every change has been written.
 */
#include "DatasetFixture.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataSource.h"

#include <QSignalSpy>

#include <ctime>

using namespace platform;

class TestClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void openAndBrowse_data() { BACKENDS_DATA(); }
    // Reads the three rows and checks the cursor flags, typed reads, null handling and name
    // lookup.
    void openAndBrowse()
    {
        SETUP_ITEMS(t);
        t.load();
        QCOMPARE(t.cds.state(), DataSetState::Browse);
        QCOMPARE(t.cds.recordCount(), 3);
        QVERIFY(t.cds.bof());
        QVERIFY(!t.cds.eof());
        // The lower-case name still finds NOME, so this lookup does not depend on case.
        QCOMPARE(t.cds.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("Caneta"));
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 10);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("PRECO"))->asFloat(), 2.5);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("DATA"))->asDateTime(), QDateTime(QDate(2024, 1, 15), QTime(10, 30)));
        QStringList names;
        // The loop ends on eof, yet recNo stays 3 and the fields still read Borracha, so eof does
        // not move the cursor past the last row.
        for (t.cds.first(); !t.cds.eof(); t.cds.next())
            names << t.cds.fieldByName(QStringLiteral("NOME"))->asString();
        QCOMPARE(names, (QStringList{QStringLiteral("Caneta"), QStringLiteral("Lápis"), QStringLiteral("Borracha")}));
        QCOMPARE(t.cds.recNo(), 3);
        QVERIFY(t.cds.fieldByName(QStringLiteral("QTD"))->isNull());
        // A null integer field reads as 0; isNull is the only way to tell it apart from a stored
        // zero.
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 0);
        QVERIFY(t.cds.fieldByName(QStringLiteral("DADOS"))->isNull());
        t.cds.prior();
        QCOMPARE(t.cds.recNo(), 2);
        // last() moves to row 3 and also sets eof.
        t.cds.last();
        QVERIFY(t.cds.eof());
        // fieldByName throws for an unknown name, while findField returns null for it.
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.fieldByName(QStringLiteral("NAO_EXISTE")));
        QVERIFY(!t.cds.findField(QStringLiteral("NAO_EXISTE")));
    }

    void editPostApply_data() { BACKENDS_DATA(); }
    // Edits the second row (Lápis), applies the change and checks both the written values and
    // oldValue.
    void editPostApply()
    {
        SETUP_ITEMS(t);
        t.load();
        t.cds.next();
        t.cds.edit();
        QCOMPARE(t.cds.state(), DataSetState::Edit);
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(21);
        // The single quotes in the value must reach the database unchanged.
        t.cds.fieldByName(QStringLiteral("OBS"))->setAsString(QStringLiteral("texto com 'aspas'"));
        t.cds.post();
        QCOMPARE(t.cds.changeCount(), 1);
        // Until the change is applied, oldValue still holds the value as read, 20, after post.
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
    // Appends a row without an ID; the ID comes back from the database during apply, and the row
    // can then be updated and deleted by it.
    void insertReadsBackId()
    {
        SETUP_ITEMS(t);
        t.load();
        t.cds.append();
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Régua"));
        t.cds.fieldByName(QStringLiteral("PRECO"))->setAsFloat(3.1);
        // Writing i * 7 into a char cycles through all 256 byte values, because 7 is odd; for
        // example, i = 37 gives 259, stored as 3. The 3 MiB blob is then compared byte for byte
        // after reading it back.
        QByteArray big(3 * 1024 * 1024, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7);
        t.cds.fieldByName(QStringLiteral("DADOS"))->setAsBytes(big);
        t.cds.post();
        // After post but before apply the generated key is still null.
        QVERIFY(t.cds.fieldByName(QStringLiteral("ID"))->isNull());
        QCOMPARE(t.cds.applyUpdates(0), 0);
        const int id = t.cds.fieldByName(QStringLiteral("ID"))->asInteger();
        // Rows 1 to 3 already exist, so the first generated key is 4.
        QCOMPARE(id, 4);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT NOME FROM ITENS WHERE ID = 4")).toString(), QStringLiteral("Régua"));
        QCOMPARE(t.dbValue(QStringLiteral("SELECT DADOS FROM ITENS WHERE ID = 4")).toByteArray(), big);
        // the new row can be changed and deleted again by its id
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(5);
        t.cds.post();
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 4")).toInt(), 5);
        // The delete lowers the count from 4 to 3 before it is applied.
        t.cds.remove();
        QCOMPARE(t.cds.recordCount(), 3);
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT COUNT(*) FROM ITENS")).toInt(), 3);
    }

    // Numbers beyond the integer range and deeply nested texts: a right answer or a clear
    // refusal, never a crash.
    void filterOutOfRange()
    {
        // SQLite only: the point is how the filter parser treats the text, not the backend.
        fixture::Items t;
        QVERIFY(t.setUp(QStringLiteral("sqlite")));
        t.load();
        const QString deepParens = QString(10000, QLatin1Char('(')) + QStringLiteral("NOME='a'") + QString(10000, QLatin1Char(')'));
        QString deepNot;
        for (int i = 0; i < 10000; ++i)
            deepNot += QStringLiteral("NOT ");
        deepNot += QStringLiteral("NOME='a'");
        QStringList chain;
        for (int i = 0; i < 5000; ++i)
            chain << QStringLiteral("QTD > 0");
        // With QTD values 10, 20 and NULL, the NULL row never matches. So QTD < '1e300' shows 2,
        // QTD < '10.5' shows only 10 (1 row), and QTD = '20' compares as a number (1 row).
        const QList<QPair<QString, int>> cases = { // text, rows shown (-1: refused)
            {QStringLiteral("QTD = '1e300'"), 0},
            {QStringLiteral("QTD < '1e300'"), 2},
            {QStringLiteral("QTD > '-1e300'"), 2},
            {QStringLiteral("QTD < 99999999999999999999"), 2},
            {QStringLiteral("QTD > 99999999999999999999"), 0},
            {QStringLiteral("QTD < '10.5'"), 1},
            {QStringLiteral("QTD = '20'"), 1},
            {QString(100, QLatin1Char('(')) + QStringLiteral("QTD = 20") + QString(100, QLatin1Char(')')), 1},
            {QStringLiteral("NOT NOT NOT NOT QTD = 20"), 1},
            {deepParens, -1},
            {deepNot, -1},
            {chain.join(QStringLiteral(" AND ")), -1},
        };
        // Filtering is switched on before any text is set, so each setFilter below takes effect at
        // once.
        t.cds.setFiltered(true);
        for (const auto& [filter, rows] : cases) {
            // Each refused text must throw an Exception whose message starts with "Filtro
            // inválido" and is under 400 characters. Because every refused input is at least 10000
            // characters long, the message cannot repeat the whole text.
            if (rows < 0) {
                try {
                    t.cds.setFilter(filter);
                    QFAIL(qPrintable(QStringLiteral("accepted: ") + filter.left(40)));
                } catch (const Exception& e) {
                    QVERIFY2(e.message().startsWith(QStringLiteral("Filtro inválido")), qPrintable(e.message()));
                    QVERIFY(e.message().size() < 400);
                }
                continue;
            }
            t.cds.setFilter(filter);
            QVERIFY2(t.cds.recordCount() == rows, qPrintable(filter.left(60)));
        }
    }

    void filterAndLocate_data() { BACKENDS_DATA(); }
    // Checks filtering, which only applies once setFiltered(true) is called, and then locate with
    // its options.
    void filterAndLocate()
    {
        SETUP_ITEMS(t);
        t.load();
        auto names = [&t] {
            QStringList out;
            for (t.cds.first(); !t.cds.eof(); t.cds.next())
                out << t.cds.fieldByName(QStringLiteral("NOME"))->asString();
            return out;
        };
        t.cds.setFilter(QStringLiteral("QTD > 15"));
        QCOMPARE(t.cds.recordCount(), 3); // not switched on yet
        t.cds.setFiltered(true);
        QCOMPARE(names(), QStringList{QStringLiteral("Lápis")});
        // Both the keyword "or" and the field name "nome" are matched regardless of case.
        t.cds.setFilter(QStringLiteral("NOME = 'Caneta' or nome='Borracha'"));
        QCOMPARE(names(), (QStringList{QStringLiteral("Caneta"), QStringLiteral("Borracha")}));
        t.cds.setFilter(QStringLiteral("QTD IS NULL"));
        QCOMPARE(names(), QStringList{QStringLiteral("Borracha")});
        t.cds.setFilter(QStringLiteral("(PRECO >= 1.25 AND PRECO < 3) AND NOT NOME = 'Caneta'"));
        QCOMPARE(names(), QStringList{QStringLiteral("Lápis")});
        t.cds.setFilter(QStringLiteral("ID=2")); // a key filter written bare
        QCOMPARE(names(), QStringList{QStringLiteral("Lápis")});
        // The doubled quote stands for one quote, so the text is O'Brien; no row matches, and on
        // an empty view both bof and eof are true.
        t.cds.setFilter(QStringLiteral("NOME = 'O''Brien'"));
        QCOMPARE(t.cds.recordCount(), 0);
        QVERIFY(t.cds.eof() && t.cds.bof());
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.setFilter(QStringLiteral("NOME = 'aberto")));
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.setFilter(QStringLiteral("CAMPO_X = 1")));
        QCOMPARE(t.cds.filter(), QStringLiteral("NOME = 'O''Brien'")); // a refused text leaves the filter as it was
        t.cds.setFiltered(false);
        QCOMPARE(t.cds.recordCount(), 3);
        // an edit that takes a row out of the filter hides it
        t.cds.setFilter(QStringLiteral("QTD >= 10"));
        t.cds.setFiltered(true);
        // QTD >= 10 keeps Caneta (10) and Lápis (20); the NULL row is excluded.
        QCOMPARE(t.cds.recordCount(), 2);
        t.cds.first();
        t.cds.edit();
        // Posting QTD 1 on Caneta takes it out of the filter, so the count drops from 2 to 1.
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(1);
        t.cds.post();
        QCOMPARE(t.cds.recordCount(), 1);
        t.cds.setFiltered(false);

        // After the edit above the rows are Caneta (QTD 1), Lápis (20) and Borracha (NULL).
        // CaseInsensitive matches "lápis" against "Lápis", while the default match, case-sensitive
        // here, fails and leaves the cursor where it was.
        QVERIFY(t.cds.locate(QStringLiteral("NOME"), QStringLiteral("lápis"), CaseInsensitive));
        QCOMPARE(t.cds.recNo(), 2);
        QVERIFY(!t.cds.locate(QStringLiteral("NOME"), QStringLiteral("lápis")));
        QCOMPARE(t.cds.recNo(), 2); // stays put
        // With PartialKey, "Bor" matches the start of Borracha.
        QVERIFY(t.cds.locate(QStringLiteral("NOME"), QStringLiteral("Bor"), PartialKey));
        QCOMPARE(t.cds.recNo(), 3);
        // The key can be given as an int or as the text "2"; both find the row.
        QVERIFY(t.cds.locate(QStringLiteral("ID"), 1));
        QVERIFY(t.cds.locate(QStringLiteral("ID"), QStringLiteral("2")));
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Lápis"));
        // An invalid QVariant locates the row whose QTD is NULL, Borracha at position 3.
        QVERIFY(t.cds.locate(QStringLiteral("QTD"), QVariant()));
        QCOMPARE(t.cds.recNo(), 3);
    }

    void bookmarksAndClones_data() { BACKENDS_DATA(); }
    // Checks bookmarks on the main cursor and on a clone that shares its rows but keeps its own
    // position and filter.
    void bookmarksAndClones()
    {
        SETUP_ITEMS(t);
        t.load();
        t.cds.next();
        // The bookmark is taken on row 2, Lápis.
        Bookmark mark = t.cds.bookmark();
        QVERIFY(!mark.isEmpty());
        t.cds.last();
        t.cds.gotoBookmark(mark);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Lápis"));

        // a second cursor: own position and filter, shared rows and changes
        auto clone = t.cds.cloneCursor();
        // The clone starts on row 1, whatever the position of the original.
        QCOMPARE(clone->recordCount(), 3);
        QCOMPARE(clone->recNo(), 1);
        QVERIFY(clone->bookmarkValid(mark));
        clone->gotoBookmark(mark);
        clone->edit();
        clone->fieldByName(QStringLiteral("QTD"))->setAsInteger(99);
        clone->post();
        // The edit made through the clone is seen by the original and counted in its changes,
        // because the rows are shared.
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 99);
        QCOMPARE(t.cds.changeCount(), 1);
        clone->setFilter(QStringLiteral("QTD = 99"));
        clone->setFiltered(true);
        // The filter is set on the clone only; the original still shows all 3 rows.
        QCOMPARE(clone->recordCount(), 1);
        QCOMPARE(t.cds.recordCount(), 3);
        clone->setFiltered(false);
        clone->append();
        clone->fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Cola"));
        clone->post();
        // The row appended through the clone appears in the original too, which now has 3 + 1 = 4
        // rows.
        QCOMPARE(t.cds.recordCount(), 4);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Lápis")); // still on its row

        // a deleted row's bookmark is no longer valid
        t.cds.remove();
        // Removing the bookmarked row makes the bookmark invalid and gotoBookmark throw; the
        // clone's count falls from 4 to 3.
        QVERIFY(!t.cds.bookmarkValid(mark));
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.gotoBookmark(mark));
        QCOMPARE(clone->recordCount(), 3);
        // freeBookmark also empties the Bookmark value that was passed in.
        t.cds.freeBookmark(mark);
        QVERIFY(mark.isEmpty());
        // Lápis was edited and then deleted, and Cola was inserted, so the table goes from 3 to 3
        // - 1 + 1 = 3 rows.
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT COUNT(*) FROM ITENS")).toInt(), 3);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT COUNT(*) FROM ITENS WHERE NOME = 'Cola'")).toInt(), 1);
        // a bookmark of another dataset's rows is not valid here
        fixture::Items other;
        QVERIFY(other.setUp(QStringLiteral("sqlite")));
        other.load();
        // A bookmark taken on another dataset's rows is not valid here.
        QVERIFY(!t.cds.bookmarkValid(other.cds.bookmark()));
    }

    void refreshReadsTheLastRequestAgain_data() { BACKENDS_DATA(); }
    // Checks that refresh is refused while changes are pending, and that it re-reads the dataset's
    // own last request.
    void refreshReadsTheLastRequestAgain()
    {
        SETUP_ITEMS(t);
        // The filter on QTD leaves rows 1 and 2; Borracha is not read.
        t.load(QStringLiteral("SELECT * FROM ITENS WHERE QTD IS NOT NULL ORDER BY ID"));
        t.cds.last();
        // Row 2 is changed behind the dataset's back, through the same connection.
        fixture::exec(t.conn, QStringLiteral("UPDATE ITENS SET QTD = 25 WHERE ID = 2"));
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Lápis de cor"));
        t.cds.post();
        // The refresh is refused while a change is pending, and the pending change is kept.
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.refresh());
        QCOMPARE(t.cds.changeCount(), 1); // refused: nothing lost
        t.cds.cancelUpdates();
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Lápis"));
        // the query text was replaced meanwhile; refresh reads the dataset's own last request
        t.query.setSql(QStringLiteral("SELECT * FROM ITENS"));
        // Reading 2 rows rather than all 3 shows that the replaced query text was not used. The
        // cursor stays on row 2 and sees the 25 written behind its back.
        t.cds.refresh();
        QCOMPARE(t.cds.recordCount(), 2);
        QCOMPARE(t.cds.recNo(), 2);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 25);
    }

    void requestReplacesTheQueryText()
    {
        fixture::Items t;
        QVERIFY(t.setUp(QStringLiteral("sqlite")));
        t.cds.dataRequest(QStringLiteral("SELECT NOME FROM ITENS WHERE ID = 1"));
        // The second request replaces the first one in the query's text.
        t.cds.dataRequest(QStringLiteral("SELECT ID FROM ITENS"));
        QCOMPARE(t.query.sql(), QStringLiteral("SELECT ID FROM ITENS"));
        t.cds.open();
        QCOMPARE(t.cds.fieldCount(), 1);
        QCOMPARE(t.cds.recordCount(), 3);
        // a provider without a handler, and a bad statement
        t.cds.close();
        t.cds.dataRequest(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
        // The failed open leaves the dataset Inactive.
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.open());
        QCOMPARE(t.cds.state(), DataSetState::Inactive);
    }

    void statesEventsAndNotifications()
    {
        fixture::Items t;
        QVERIFY(t.setUp(QStringLiteral("sqlite")));
        DataSource source(&t.cds);
        QSignalSpy active(&source, &DataSource::activeChanged);
        QSignalSpy state(&source, &DataSource::stateChanged);
        QSignalSpy scrolled(&source, &DataSource::scrolled);
        QSignalSpy field(&source, &DataSource::fieldChanged);
        QSignalSpy changed(&source, &DataSource::dataSetChanged);
        QStringList events;
        // The handler runs while the new row is in Insert state, so the value it sets appears in
        // that row.
        t.cds.onAfterInsert = [&](ClientDataSet& d) {
            events << QStringLiteral("insert");
            d.fieldByName(QStringLiteral("QTD"))->setAsInteger(1); // handlers may fill the new row
        };
        t.cds.onAfterEdit = [&](ClientDataSet&) { events << QStringLiteral("edit"); };
        t.cds.onAfterPost = [&](ClientDataSet&) { events << QStringLiteral("post"); };
        t.cds.onAfterScroll = [&](ClientDataSet&) { events << QStringLiteral("scroll"); };
        t.load();
        // Loading raises activeChanged once, with true.
        QCOMPARE(active.size(), 1);
        QCOMPARE(active.first().first().toBool(), true);
        t.cds.next();
        QCOMPARE(scrolled.size(), 1);
        t.cds.edit();
        QCOMPARE(state.last().first().value<DataSetState>(), DataSetState::Edit);
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("X"));
        // The signal carries 1, NOME's position in the column order of ITENS, where ID is 0.
        QCOMPARE(field.last().first().toInt(), 1);
        t.cds.cancel();
        // cancel throws away the unposted edit, so no change is counted.
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Lápis"));
        QCOMPARE(t.cds.changeCount(), 0);
        t.cds.insert();
        QCOMPARE(t.cds.state(), DataSetState::Insert);
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 1);
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Novo"));
        t.cds.post();
        // The cursor was on row 2, so the new row takes position 2 and the rows after it move
        // down.
        QCOMPARE(t.cds.recNo(), 2); // inserted before the row that was current
        QCOMPARE(t.cds.recordCount(), 4);
        t.cds.insert();
        t.cds.remove(); // deleting a row being inserted only cancels it
        QCOMPARE(t.cds.recordCount(), 4);
        QCOMPARE(t.cds.state(), DataSetState::Browse);
        // moving away posts a pending edit
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("Novo 2"));
        // Moving to the next row posts the pending edit first, and that is where the second "post"
        // event comes from.
        t.cds.next();
        QCOMPARE(t.cds.state(), DataSetState::Browse);
        t.cds.prior();
        QCOMPARE(t.cds.fieldByName(QStringLiteral("NOME"))->asString(), QStringLiteral("Novo 2"));
        // The trace is: scroll (load), scroll (next), edit, insert, post, insert (the second
        // insert, then removed with no event), edit, post (from next), scroll (next), scroll
        // (prior). cancel adds no event.
        QCOMPARE(events, (QStringList{QStringLiteral("scroll"), QStringLiteral("scroll"), QStringLiteral("edit"),
                                      QStringLiteral("insert"), QStringLiteral("post"), QStringLiteral("insert"),
                                      QStringLiteral("edit"), QStringLiteral("post"), QStringLiteral("scroll"),
                                      QStringLiteral("scroll")}));
        QVERIFY(changed.size() > 0);
        // an edit on an empty dataset becomes an insert
        t.load(QStringLiteral("SELECT * FROM ITENS WHERE ID IS NULL"));
        QVERIFY(t.cds.isEmpty());
        QVERIFY(t.cds.eof() && t.cds.bof());
        // With no rows to edit, edit starts an insert instead.
        t.cds.edit();
        QCOMPARE(t.cds.state(), DataSetState::Insert);
        t.cds.cancel();
        // Removing from an empty dataset throws.
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.remove());
        Field* kept = t.cds.fieldByName(QStringLiteral("NOME"));
        t.cds.close();
        QCOMPARE(active.last().first().toBool(), false);
        QCOMPARE(t.cds.state(), DataSetState::Inactive);
        // a field kept from before the close raises instead of reading freed rows
        QVERIFY_THROWS_EXCEPTION(Exception, kept->asString());
        QVERIFY_THROWS_EXCEPTION(Exception, kept->fieldName());
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.fieldByName(QStringLiteral("NOME")));
        // A closed dataset reports no rows and eof instead of throwing.
        QCOMPARE(t.cds.recordCount(), 0);
        QVERIFY(t.cds.eof());
    }

    void valuesOfEveryType()
    {
        fixture::Items t;
        QVERIFY(t.setUp(QStringLiteral("sqlite")));
        t.load();
        t.cds.edit();
        Field* preco = t.cds.fieldByName(QStringLiteral("PRECO"));
        // Text is converted to the field's floating-point type.
        preco->setAsString(QStringLiteral("3.75"));
        QCOMPARE(preco->asFloat(), 3.75);
        // Text that is not a number is refused for the integer field.
        QVERIFY_THROWS_EXCEPTION(Exception, t.cds.fieldByName(QStringLiteral("QTD"))->setAsString(QStringLiteral("abc")));
        // An empty string makes the field null instead of failing conversion.
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsString(QString());
        QVERIFY(t.cds.fieldByName(QStringLiteral("QTD"))->isNull());
        t.cds.fieldByName(QStringLiteral("DATA"))->setAsDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
        QCOMPARE(t.cds.fieldByName(QStringLiteral("DATA"))->asDateTime(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
        t.cds.fieldByName(QStringLiteral("OBS"))->setAsString(QString(100000, QLatin1Char('x')));
        t.cds.post();
        QCOMPARE(t.cds.applyUpdates(0), 0);
        QCOMPARE(t.dbValue(QStringLiteral("SELECT LENGTH(OBS) FROM ITENS WHERE ID = 1")).toInt(), 100000);
        QVERIFY(t.dbValue(QStringLiteral("SELECT QTD FROM ITENS WHERE ID = 1")).isNull());
        // Reloading proves that the values come back from the database and not from the dataset's
        // cache.
        t.load();
        QCOMPARE(t.cds.fieldByName(QStringLiteral("DATA"))->asDateTime(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
        QCOMPARE(t.cds.fieldByName(QStringLiteral("PRECO"))->asFloat(), 3.75);
    }

    // Date-times keep their wall-clock value in any time zone of this machine, and a where-all
    // update still finds its row by them.
    void dateTimesInAnotherTimeZone_data() { BACKENDS_DATA(); }
    // Runs under a fixed non-UTC zone, so the checks fail if date-times were shifted between
    // wall-clock time and UTC on the way to or from the database.
    void dateTimesInAnotherTimeZone()
    {
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        // tzset makes the C library re-read TZ, so the new zone takes effect inside this process.
        tzset();
        // Restore is declared before SETUP_ITEMS, so its destructor puts the zone back even when
        // QSKIP or a failed check returns early.
        struct Restore {
            QByteArray tz;
            ~Restore()
            {
                // qgetenv gives an empty array both for an unset TZ and for an empty one, and both
                // cases are restored as unset.
                if (tz.isEmpty())
                    qunsetenv("TZ");
                else
                    qputenv("TZ", tz);
                tzset();
            }
        } restore{oldTz};
        SETUP_ITEMS(t);
        t.load();
        QCOMPARE(t.cds.fieldByName(QStringLiteral("DATA"))->asDateTime(), QDateTime(QDate(2024, 1, 15), QTime(10, 30)));
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("QTD"))->setAsInteger(13);
        t.cds.post();
        // The first apply changes only QTD; its WHERE clause still has to match the row by the
        // DATA value as read.
        QCOMPARE(t.cds.applyUpdates(0), 0);
        t.cds.edit();
        t.cds.fieldByName(QStringLiteral("DATA"))->setAsDateTime(QDateTime(QDate(2024, 7, 1), QTime(23, 15)));
        t.cds.post();
        // The second apply changes DATA itself, so the row is found by its old date-time and
        // written with the new one.
        QCOMPARE(t.cds.applyUpdates(0), 0);
        t.load();
        QCOMPARE(t.cds.fieldByName(QStringLiteral("DATA"))->asDateTime(), QDateTime(QDate(2024, 7, 1), QTime(23, 15)));
        QCOMPARE(t.cds.fieldByName(QStringLiteral("QTD"))->asInteger(), 13);
    }
};

QTEST_MAIN(TestClientDataSet)
#include "test_clientdataset.moc"
