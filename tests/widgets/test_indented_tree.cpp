/*
 * Tests loadIndentedLines, which fills a QTreeWidget from text lines whose leading blanks give
 * each node's level. Each test loads lines into a fresh widget and flattens the result with shape
 * into "depth:text" strings in tree order, so one comparison checks both parent links and order.
 * The cases fix the placing rules, that a new load replaces earlier nodes, and that a too-deep
 * line raises platform::Exception while the nodes placed before it stay.
 */
#include "platform/core/Exception.h"
#include "platform/widgets/IndentedTree.h"

#include <QTreeWidget>
#include <QtTest>

using platform::widgets::loadIndentedLines;

// The tree as text: one line per node in tree order, "depth:text".
static QStringList shape(QTreeWidget& tree)
{
    QStringList out;
    // QTreeWidgetItemIterator visits each parent before its children, depth first, which is the
    // order the expected lists are written in.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        int depth = 0;
        // Depth is the count of ancestors, so a top-level item with no parent gets 0.
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        out << QStringLiteral("%1:%2").arg(depth).arg((*it)->text(0));
    }
    return out;
}

class TestIndentedTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("tree");
        // Each leading space or tab counts as one level, and only those leading blanks are taken
        // off the text.
        QTest::newRow("siblings and children")
            << QStringList{"01 - A", " 01.01 - B", " 01.02 - C", "  01.02.01 - D", "02 - E"}
            << QStringList{"0:01 - A", "1:01.01 - B", "1:01.02 - C", "2:01.02.01 - D", "0:02 - E"};
        // The first line becomes a top node whatever its indent; later lines may be at most one
        // level deeper than the node before, so " 01.02.04 - B" with one blank becomes its child
        // at depth 1.
        QTest::newRow("first line deep is top level")
            << QStringList{"  01.02.03 - A", " 01.02.04 - B", "01.03 - C"}
            << QStringList{"0:01.02.03 - A", "1:01.02.04 - B", "0:01.03 - C"};
        QTest::newRow("back up to an ancestor's depth")
            << QStringList{"a", " b", "  c", "   d", " e", "f"}
            << QStringList{"0:a", "1:b", "2:c", "3:d", "1:e", "0:f"};
        // "y" has no blanks and goes to the top level, and " z" then becomes its child.
        QTest::newRow("missing parent after deep first line")
            << QStringList{"  x", "y", " z"}
            << QStringList{"0:x", "0:y", "1:z"};
        QTest::newRow("tabs count as blanks")
            << QStringList{"a", "\tb", " \tc"}
            << QStringList{"0:a", "1:b", "2:c"};
        QTest::newRow("text keeps inner and trailing blanks")
            << QStringList{"01 - Nome  composto  "}
            << QStringList{"0:01 - Nome  composto  "};
        QTest::newRow("no lines") << QStringList{} << QStringList{};
    }
    void placing()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, tree);
        QTreeWidget w;
        loadIndentedLines(w, lines);
        QCOMPARE(shape(w), tree);
    }

    void replacesNodes()
    {
        QTreeWidget w;
        loadIndentedLines(w, {"a", " b"});
        // The second load must clear the first load's nodes rather than add to them.
        loadIndentedLines(w, {"c"});
        QCOMPARE(shape(w), QStringList{"0:c"});
    }

    void levelTooDeep_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("kept");
        // The message reports the line's blank count, here 3 after a node at depth 1 where at most
        // 2 is allowed; loading stops there, so "02 - D" is never placed.
        QTest::newRow("two deeper")
            << QStringList{"01 - A", " 01.01 - B", "   01.01.01.01 - C", "02 - D"}
            << QStringLiteral("Invalid level (3) for item \"01.01.01.01 - C\"")
            << QStringList{"0:01 - A", "1:01.01 - B"};
        QTest::newRow("second line two deeper")
            << QStringList{"01 - A", "  01.01.01 - B"}
            << QStringLiteral("Invalid level (2) for item \"01.01.01 - B\"")
            << QStringList{"0:01 - A"};
        // The first line's two blanks were accepted at the top, but the next line's two blanks are
        // measured against that node's depth 0, which allows at most 1.
        QTest::newRow("deep first line then same blanks")
            << QStringList{"  01.02.03 - A", "  01.02.04 - B"}
            << QStringLiteral("Invalid level (2) for item \"01.02.04 - B\"")
            << QStringList{"0:01.02.03 - A"};
        QTest::newRow("deep first line then deeper")
            << QStringList{" x", "   y"}
            << QStringLiteral("Invalid level (3) for item \"y\"")
            << QStringList{"0:x"};
    }
    void levelTooDeep()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(QStringList, kept);
        QTreeWidget w;
        try {
            loadIndentedLines(w, lines);
            // Reached only when no exception was thrown; QFAIL records the failure and returns.
            QFAIL("no error");
        } catch (const platform::Exception& e) {
            QCOMPARE(e.message(), message);
        }
        // Nodes placed before the bad line stay in the widget.
        QCOMPARE(shape(w), kept);
    }

    // Node i in tree order is the node of line i, also for many lines.
    void positionMatchesLine()
    {
        QStringList lines;
        for (int i = 0; i < 1000; ++i)
            lines << QString(i % 4, u' ') + QString::number(i);
        QTreeWidget w;
        loadIndentedLines(w, lines);
        int i = 0;
        for (QTreeWidgetItemIterator it(&w); *it; ++it, ++i)
            QCOMPARE((*it)->text(0), QString::number(i));
        // Checks that no line was dropped or placed twice.
        QCOMPARE(i, 1000);
    }
};

QTEST_MAIN(TestIndentedTree)
#include "test_indented_tree.moc"
