/*
 * Tests the tree helpers LocalizarNo, ExpandirArvore and RecolherArvore on a QTreeWidget filled by
 * loadIndentedLines, where the rows nest one level deeper per leading space. Each test builds its
 * own tree, so no state passes between tests. LocalizarNo is checked for whole-text matching,
 * letter case, search order and whether it expands the found node's ancestors. The expand and
 * collapse helpers are checked for their effect on every node, on the current item and on the
 * widget's visibility.
 */
#include "common/UCodigoEstruturado.h"
#include "platform/widgets/IndentedTree.h"

#include <QTreeWidget>
#include <QtTest>

// The tree helpers of the catalogue and cube windows, on a tree loaded from indented lines.
class TestCodigoArvore : public QObject {
    Q_OBJECT

    static QStringList linhas()
    {
        // Two top-level branches, the first three levels deep; the capital Ó on the third line and
        // the small ó and á on the last line drive the case rows below.
        return {
            QStringLiteral("01 - CADASTROS"),
            QStringLiteral(" 01.01 - Clientes"),
            QStringLiteral("  01.01.01 - RELATÓRIO de clientes"),
            QStringLiteral(" 01.02 - Fornecedores"),
            QStringLiteral("02 - VENDAS"),
            QStringLiteral(" 02.01 - Relatório diário"),
        };
    }

private Q_SLOTS:
    void localizarNo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("achado"); // empty: none
        QTest::newRow("exact") << "01.02 - Fornecedores" << "01.02 - Fornecedores";
        QTest::newRow("a-z case ignored") << "01 - cadastros" << "01 - CADASTROS";
        QTest::newRow("accented capital typed as is") << "01.01.01 - relatÓrio DE CLIENTES"
                                                      << "01.01.01 - RELATÓRIO de clientes";
        // Lowering Ó to ó finds nothing, so only a-z letters are compared without regard to case;
        // accented letters must be typed in the node's own case.
        QTest::newRow("accented letters keep case") << "01.01.01 - relatório de clientes" << "";
        QTest::newRow("small accented letter") << "02.01 - RELATóRIO DIÁRIO" << "";
        // ASCII letters are in a different case but ó and á match exactly, so this finds the node.
        QTest::newRow("small accented exact") << "02.01 - RELATóRIO DIáRIO" << "02.01 - Relatório diário";
        // After collapseAll this node sits under two collapsed branches, so the search must
        // descend into children that are not expanded.
        QTest::newRow("inside collapsed branch") << "01.01.01 - RELATÓRIO DE CLIENTES"
                                                 << "01.01.01 - RELATÓRIO de clientes";
        // "01" is the start of several nodes, yet only the whole text counts as a match.
        QTest::newRow("prefix is no match") << "01" << "";
        QTest::newRow("empty text") << "" << "";
    }
    void localizarNo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, achado);
        QTreeWidget arvore;
        platform::widgets::loadIndentedLines(arvore, linhas());
        arvore.collapseAll();
        QTreeWidgetItem* no = LocalizarNo(&arvore, texto, false);
        QCOMPARE(no ? no->text(0) : QString(), achado);
        // A top-level node has no parent, which the short-circuit allows for.
        if (no)
            QVERIFY(!no->parent() || !no->parent()->isExpanded());
    }

    void localizarNoTornaVisivel()
    {
        QTreeWidget arvore;
        platform::widgets::loadIndentedLines(arvore, linhas());
        arvore.collapseAll();
        // With true, LocalizarNo expands every ancestor of the found node.
        QTreeWidgetItem* no = LocalizarNo(&arvore, QStringLiteral("01.01.01 - RELATÓRIO DE CLIENTES"), true);
        QVERIFY(no);
        QVERIFY(no->parent()->isExpanded());
        QVERIFY(no->parent()->parent()->isExpanded());
        // Only the found node's ancestors open; the second top-level branch stays collapsed.
        QVERIFY(!arvore.topLevelItem(1)->isExpanded());
    }

    void localizarNoPrimeiroEmOrdem()
    {
        QTreeWidget arvore;
        // Top-level A with child x, then top-level X; "X" matches both because a-z case is
        // ignored.
        platform::widgets::loadIndentedLines(arvore, {QStringLiteral("A"), QStringLiteral(" x"), QStringLiteral("X")});
        QTreeWidgetItem* no = LocalizarNo(&arvore, QStringLiteral("X"), false);
        QVERIFY(no);
        QCOMPARE(no->parent(), arvore.topLevelItem(0)); // the child comes before the later top-level node
    }

    void localizarNoArvoreVazia()
    {
        QTreeWidget arvore;
        // Both an empty tree and a null tree give null, even with expansion asked for.
        QCOMPARE(LocalizarNo(&arvore, QString(), true), nullptr);
        QCOMPARE(LocalizarNo(nullptr, QStringLiteral("x"), true), nullptr);
    }

    void expandirERecolher()
    {
        QWidget janela;
        auto* arvore = new QTreeWidget(&janela);
        platform::widgets::loadIndentedLines(*arvore, linhas());
        janela.show();
        // The current item is put on a nested node so the helpers can be seen to move it.
        arvore->setCurrentItem(arvore->topLevelItem(1)->child(0));

        ExpandirArvore(arvore);
        int total = 0;
        for (QTreeWidgetItemIterator it(arvore); *it; ++it, ++total)
            if ((*it)->childCount() > 0)
                QVERIFY((*it)->isExpanded());
        // Six nodes, one per line of linhas(), so every node with children was checked.
        QCOMPARE(total, 6);
        QCOMPARE(arvore->currentItem(), arvore->topLevelItem(0));
        QVERIFY(arvore->isVisible());

        arvore->setCurrentItem(arvore->topLevelItem(1));
        // Collapsing also moves the current item back to the first top-level node.
        RecolherArvore(arvore);
        for (QTreeWidgetItemIterator it(arvore); *it; ++it)
            QVERIFY(!(*it)->isExpanded());
        QCOMPARE(arvore->currentItem(), arvore->topLevelItem(0));
        QVERIFY(arvore->isVisible());
    }

    void expandirArvoreVaziaOuOculta()
    {
        // With no items, neither helper may set a current item or show the widget.
        QTreeWidget arvore; // never shown: stays hidden
        ExpandirArvore(&arvore);
        RecolherArvore(&arvore);
        QCOMPARE(arvore.currentItem(), nullptr);
        QVERIFY(arvore.isHidden());
    }
};

QTEST_MAIN(TestCodigoArvore)
#include "test_codigo_arvore.moc"
