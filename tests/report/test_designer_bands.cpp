// The designer offers the band features: detail bands inserted under the selected band,
// their master and links, and the page flags of groups and data bands, each edited in the
// property panel as one undoable step and saved into the template.
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerModel.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/Scope.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace platform;
using namespace platform::report;
using platform::ui::ScriptedInteraction;

namespace {

Template ordersTemplate()
{
    Template t = DesignerModel::newTemplate();
    t.queries << QueryDef{QStringLiteral("Clientes"), QStringLiteral("SELECT * FROM CLIENTES")}
              << QueryDef{QStringLiteral("Pedidos"), QStringLiteral("SELECT * FROM PEDIDOS WHERE CLIENTE = :CLI")};
    return t;
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestDesignerBands : public QObject {
    Q_OBJECT
    std::unique_ptr<script::Scope> m_scope;

    DesignerHost host()
    {
        DesignerHost h;
        h.scope = m_scope.get();
        return h;
    }

private slots:
    void initTestCase() { m_scope = std::make_unique<script::Scope>(true); }

    void detailBandsThroughActionsAndPanel()
    {
        ScriptedInteraction si;
        DesignerWindow w(ordersTemplate(), QString(), host());
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerModel* m = w.model();

        // Without a data band selected a detail cannot be placed: the user is told why.
        w.action(QStringLiteral("actAddDetailData"))->trigger();
        QVERIFY(m->reportTemplate().bands.isEmpty());
        QCOMPARE(si.messages().size(), 1);
        QVERIFY(si.texts().first().contains(QStringLiteral("banda de dados mestre")));

        w.action(QStringLiteral("actAddMasterData"))->trigger();
        const QString master = m->reportTemplate().bands[0].name;
        w.action(QStringLiteral("actAddDetailData"))->trigger();
        QCOMPARE(m->reportTemplate().bands.size(), 2);
        const Band detail = m->reportTemplate().bands[1];
        QCOMPARE(detail.type, BandType::DetailData);
        QCOMPARE(detail.master, master);
        QCOMPARE(detail.dataSet, QStringLiteral("Pedidos")); // the query the master does not run over
        QCOMPARE(m->selection(), (DesignerSelection{1, -1}));

        // Its header above and footer below it.
        w.action(QStringLiteral("actAddDetailHeader"))->trigger();
        QCOMPARE(m->reportTemplate().bands[1].type, BandType::DetailHeader);
        QCOMPARE(m->reportTemplate().bands[1].master, detail.name);
        m->select({2, -1});
        w.action(QStringLiteral("actAddDetailFooter"))->trigger();
        QCOMPARE(m->reportTemplate().bands[3].type, BandType::DetailFooter);
        QCOMPARE(m->reportTemplate().bands[3].master, detail.name);

        // Links typed in the panel: a field pair and a parameter.
        m->select({2, -1});
        auto* links = w.findChild<QLineEdit*>(QStringLiteral("propBandLinks"));
        QVERIFY(links && links->isVisibleTo(&w));
        typeInto(links, QStringLiteral("ID = CLIENTE; ID=:CLI"));
        const QVector<BandLink> expected{{QStringLiteral("ID"), QStringLiteral("CLIENTE"), QString()},
                                         {QStringLiteral("ID"), QString(), QStringLiteral("CLI")}};
        QCOMPARE(m->reportTemplate().bands[2].links, expected);
        QCOMPARE(links->text(), QStringLiteral("ID=CLIENTE; ID=:CLI"));
        // A wrong one is refused with a message and the links stay.
        const int before = si.messages().size();
        typeInto(links, QStringLiteral("ID CLIENTE"));
        QCOMPARE(si.messages().size(), before + 1);
        QVERIFY(si.texts().last().contains(QStringLiteral("Ligação inválida")));
        QCOMPARE(m->reportTemplate().bands[2].links, expected);

        // Kept together with its details; undo takes the step back.
        auto* together = w.findChild<QCheckBox*>(QStringLiteral("propBandKeepTogether"));
        QVERIFY(together && together->isVisibleTo(&w));
        QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("propBandStartNewPage"))->isVisibleTo(&w));
        together->click();
        QVERIFY(m->reportTemplate().bands[2].keepTogether);
        w.action(QStringLiteral("actUndo"))->trigger();
        QVERIFY(!m->reportTemplate().bands[2].keepTogether);
        QVERIFY(!together->isChecked());
        w.action(QStringLiteral("actRedo"))->trigger();
        QVERIFY(together->isChecked());

        // Renaming the master keeps the detail under it.
        m->select({0, -1});
        typeInto(w.findChild<QLineEdit*>(QStringLiteral("propBandName")), QStringLiteral("Clientes"));
        QCOMPARE(m->reportTemplate().bands[2].master, QStringLiteral("Clientes"));
        m->select({2, -1});
        auto* masterBox = w.findChild<QComboBox*>(QStringLiteral("propBandMaster"));
        QVERIFY(masterBox->isVisibleTo(&w));
        QCOMPARE(masterBox->currentText(), QStringLiteral("Clientes"));

        // What the designer made is a template the file keeps.
        const Template t = m->reportTemplate();
        QVERIFY(parseTemplate(serializeTemplate(t), QStringLiteral("D.FR3")) == t);
    }

    void groupFlagsInThePanel_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("flag");
        QTest::newRow("new page") << "propBandStartNewPage" << 0;
        QTest::newRow("shown again") << "propBandReprint" << 1;
        QTest::newRow("kept together") << "propBandKeepTogether" << 2;
    }

    void groupFlagsInThePanel()
    {
        QFETCH(QString, box);
        QFETCH(int, flag);
        ScriptedInteraction si;
        DesignerWindow w(ordersTemplate(), QString(), host());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerModel* m = w.model();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        w.action(QStringLiteral("actAddGroupHeader"))->trigger();
        const int header = m->selection().band;
        QCOMPARE(m->reportTemplate().bands[header].type, BandType::GroupHeader);
        auto* check = w.findChild<QCheckBox*>(box);
        QVERIFY(check && check->isVisibleTo(&w));
        check->click();
        const Band& b = m->reportTemplate().bands[header];
        const bool flags[] = {b.startNewPage, b.reprintOnNewPage, b.keepTogether};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(flags[i], i == flag);
        QVERIFY(!w.findChild<QLineEdit*>(QStringLiteral("propBandLinks"))->isVisibleTo(&w));
        QVERIFY(si.messages().isEmpty());
    }

    // The outline entry of a band: typed in the panel for any kind of band, one undoable step,
    // shown again when the band is selected, kept by the file; a grown rich text likewise.
    void outlineAndRichTextGrowthInThePanel()
    {
        ScriptedInteraction si;
        DesignerWindow w(ordersTemplate(), QString(), host());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerModel* m = w.model();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        w.action(QStringLiteral("actAddGroupHeader"))->trigger();
        const int header = m->selection().band;
        typeInto(w.findChild<QLineEdit*>(QStringLiteral("propBandCondition")), QStringLiteral("<Clientes.\"NOME\">"));
        auto* outline = w.findChild<QLineEdit*>(QStringLiteral("propBandOutline"));
        QVERIFY(outline && outline->isVisibleTo(&w));
        const QString entry = QStringLiteral("Cliente [<Clientes.\"NOME\">]");
        typeInto(outline, entry);
        QCOMPARE(m->reportTemplate().bands[header].outline, entry);
        const int master = header == 0 ? 1 : 0;
        m->select({master, -1});
        QVERIFY(outline->isVisibleTo(&w));
        QCOMPARE(outline->text(), QString());
        m->select({header, -1});
        QCOMPARE(outline->text(), entry);
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->reportTemplate().bands[header].outline, QString());
        QCOMPARE(outline->text(), QString());
        w.action(QStringLiteral("actRedo"))->trigger();
        QCOMPARE(outline->text(), entry);
        // Leaving the field unchanged makes no step.
        outline->setFocus();
        QTest::keyClick(outline, Qt::Key_Return);
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->reportTemplate().bands[header].outline, QString());

        // A rich text set to grow.
        const int index = m->addObject(master, ObjectKind::RichText, LengthRect{0, 0, 500, 40});
        QVERIFY(index >= 0);
        m->select({master, index});
        auto* grow = w.findChild<QCheckBox*>(QStringLiteral("propRichGrow"));
        QVERIFY(grow && grow->isVisibleTo(&w));
        QVERIFY(!grow->isChecked());
        grow->click();
        QVERIFY(m->reportTemplate().bands[master].objects[index].growToFit);
        const Template t = m->reportTemplate();
        const Template read = parseTemplate(serializeTemplate(t), QStringLiteral("D.FR3"));
        QVERIFY(read == t);
        QVERIFY(read.bands[master].objects[index].growToFit);
        QVERIFY(si.messages().isEmpty());
    }
};

QTEST_MAIN(TestDesignerBands)
#include "test_designer_bands.moc"
