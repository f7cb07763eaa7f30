#include "support/TestSupport.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/ReportData.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/Scope.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUndoStack>

using namespace platform;
using namespace platform::report;
using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;

namespace {

class MemoryData : public ReportDataSet {
public:
    MemoryData() { setName(QStringLiteral("DadosRelatorio")); }
    int fieldCount() const override { return 2; }
    QString fieldName(int i) const override { return i == 0 ? QStringLiteral("NOME") : QStringLiteral("UF"); }
    int rowCount() const override { return 2; }
    script::Value value(int row, int field) const override
    {
        static const char* cells[2][2] = {{"Ana", "SP"}, {"Bruno", "RJ"}};
        return script::Value(QString::fromLatin1(cells[row][field]));
    }
};

QString typesOf(const Template& t)
{
    QStringList names;
    for (const Band& b : t.bands)
        names << bandTypeName(b.type);
    return names.join(QLatin1Char(','));
}

QPoint centreOf(DesignerCanvas* canvas, int band, int object)
{
    return canvas->objectRect(band, object).center().toPoint();
}

void dragMouse(DesignerCanvas* canvas, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = {})
{
    QTest::mousePress(canvas, Qt::LeftButton, mods, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     mods);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, mods, to);
}

ReportObject box(const QString& name, Length left, Length top, Length width, Length height)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.text = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}

} // namespace

class TestDesignerTools : public QObject {
    Q_OBJECT

    MemoryData m_data;

    DesignerHost host()
    {
        DesignerHost h;
        h.dataSets = {&m_data};
        return h;
    }

    Template threeTexts()
    {
        Template t = DesignerModel::newTemplate();
        Band b;
        b.type = BandType::MasterData;
        b.name = QStringLiteral("Dados");
        b.dataSet = QStringLiteral("DadosRelatorio");
        b.height = 300;
        b.objects = {box(QStringLiteral("A"), 100, 20, 200, 50), box(QStringLiteral("B"), 500, 80, 100, 30),
                     box(QStringLiteral("C"), 1200, 10, 300, 100)};
        Band footer;
        footer.type = BandType::PageFooter;
        footer.name = QStringLiteral("Rodape");
        footer.height = 100;
        t.bands = {b, footer};
        return t;
    }

private slots:
    // A group footer inserted with its header selected goes below the data band, and the
    // report previews; a footer moved above its data band is told at once, and the preview
    // and the save say so instead of running into the engine's refusal.
    void groupFooterWhereItWorks()
    {
        ScriptedInteraction si;
        DesignerHost h = host();
        int previews = 0;
        h.preview = [&](const Template&, const QString&) { ++previews; };
        const QString path = QDir(testsupport::tempFolder()).filePath(QStringLiteral("grupo.fr3"));
        DesignerWindow w(DesignerModel::newTemplate(), path, h);
        w.show();
        DesignerModel* m = w.model();
        auto* problem = w.findChild<QLabel*>(QStringLiteral("designerProblem"));
        QVERIFY(problem);

        w.action(QStringLiteral("actAddMasterData"))->trigger();
        w.action(QStringLiteral("actAddGroupHeader"))->trigger();
        QCOMPARE(typesOf(m->reportTemplate()), QStringLiteral("groupHeader,masterData"));
        QCOMPARE(m->selection(), (DesignerSelection{0, -1}));
        QVERIFY(problem->text().contains(QStringLiteral("condição"))); // the header needs its condition
        Band header = *m->band(0);
        header.condition = QStringLiteral("<DadosRelatorio.\"UF\">");
        m->setBand(0, header, QStringLiteral("Condição"));
        QVERIFY(problem->text().isEmpty());

        w.action(QStringLiteral("actAddGroupFooter"))->trigger();
        QCOMPARE(typesOf(m->reportTemplate()), QStringLiteral("groupHeader,masterData,groupFooter"));
        QCOMPARE(m->reportTemplate().bands[2].group, QStringLiteral("GroupHeader1"));
        QVERIFY(problem->text().isEmpty());
        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(previews, 1);
        QVERIFY(si.messages().isEmpty());

        // Moved above its data band, the footer cannot run: said at once, and on preview.
        w.action(QStringLiteral("actBandUp"))->trigger();
        QCOMPARE(typesOf(m->reportTemplate()), QStringLiteral("groupHeader,groupFooter,masterData"));
        const QString text = QStringLiteral("O rodapé de grupo \"GroupFooter1\" deve ficar abaixo da banda de dados do seu grupo!");
        QCOMPARE(problem->text(), text);
        m->select({2, -1});
        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(previews, 1);
        QCOMPARE(si.texts(), QStringList{text});
        QCOMPARE(m->selection(), (DesignerSelection{1, -1})); // the band is shown

        // Saving asks first, in Portuguese; "Não" keeps the file unwritten.
        si.clear();
        si.answer(ModalResult::No);
        w.action(QStringLiteral("actSave"))->trigger();
        QCOMPARE(si.messages().size(), 1);
        QVERIFY(si.messages()[0].text.startsWith(text));
        QCOMPARE(si.messages()[0].captions.value(ModalResult::Yes), QStringLiteral("&Sim"));
        QCOMPARE(si.messages()[0].captions.value(ModalResult::No), QStringLiteral("&Não"));
        QVERIFY(!QFile::exists(path));
        si.answer(ModalResult::Yes);
        w.action(QStringLiteral("actSave"))->trigger();
        QVERIFY(QFile::exists(path));

        // Moved down again, the footer works.
        w.action(QStringLiteral("actBandDown"))->trigger();
        QVERIFY(problem->text().isEmpty());
    }

    // The designer's own questions offer "Sim", "Não" and "Cancelar".
    void questionsInPortuguese()
    {
        ScriptedInteraction si;
        DesignerWindow w(DesignerModel::newTemplate(), QString(), host());
        w.show();
        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        si.answer(ModalResult::Cancel);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(si.messages().size(), 1);
        const auto& asked = si.messages()[0];
        QCOMPARE(asked.buttons, (QList<ModalResult>{ModalResult::Yes, ModalResult::No, ModalResult::Cancel}));
        QCOMPARE(asked.captions.value(ModalResult::Yes), QStringLiteral("&Sim"));
        QCOMPARE(asked.captions.value(ModalResult::No), QStringLiteral("&Não"));
        QCOMPARE(asked.captions.value(ModalResult::Cancel), QStringLiteral("Cancelar"));
    }

    // Shift and Ctrl clicks gather objects, a rubber band selects what it touches, a drag of
    // one of them moves them all, and the arrangement actions act on them as one step.
    void mouseSelectionAndArrangement()
    {
        ScriptedInteraction si;
        DesignerWindow w(threeTexts(), QString(), host());
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerCanvas* canvas = w.canvas();
        DesignerModel* m = w.model();

        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centreOf(canvas, 0, 2));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centreOf(canvas, 0, 0));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, centreOf(canvas, 0, 1));
        QCOMPARE(m->selectedObjects(), (QVector<DesignerSelection>{{0, 2}, {0, 0}, {0, 1}}));
        QVERIFY(w.action(QStringLiteral("actAlignTop"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("actDistributeH"))->isEnabled());

        w.action(QStringLiteral("actAlignTop"))->trigger();
        for (int k = 0; k < 3; ++k)
            QCOMPARE(m->object(0, k)->top, Length(10));
        w.action(QStringLiteral("actSameWidth"))->trigger();
        for (int k = 0; k < 3; ++k)
            QCOMPARE(m->object(0, k)->width, Length(300));
        w.action(QStringLiteral("actAlignLeft"))->trigger();
        QCOMPARE(m->object(0, 0)->left, Length(1200));
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->object(0, 0)->left, Length(100));
        QCOMPARE(m->object(0, 0)->width, Length(300));
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->object(0, 0)->width, Length(200));
        QCOMPARE(m->selectedObjects().size(), 3);

        // A Ctrl click on a chosen object takes it out.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, centreOf(canvas, 0, 1));
        QCOMPARE(m->selectedObjects(), (QVector<DesignerSelection>{{0, 2}, {0, 0}}));

        // A drag of one of them moves both by whole grid steps.
        const double ppl = canvas->pixelsPerLength();
        const QPoint from = centreOf(canvas, 0, 0);
        dragMouse(canvas, from, from + QPoint(int(41 * ppl), int(20 * ppl)));
        QCOMPARE(m->object(0, 0)->left, Length(140));
        QCOMPARE(m->object(0, 0)->top, Length(30));
        QCOMPARE(m->object(0, 2)->left, Length(1240));
        QCOMPARE(m->object(0, 1)->left, Length(500)); // not chosen: stays
        QCOMPARE(m->selectedObjects().size(), 2);

        // A rubber band from an empty place of the band: A and B, not C.
        const QPointF start = canvas->toWidget(0, 50, 250);
        const QPointF end = canvas->toWidget(0, 700, 20);
        dragMouse(canvas, start.toPoint(), end.toPoint());
        QCOMPARE(m->selectedObjects(), (QVector<DesignerSelection>{{0, 0}, {0, 1}}));

        // Arrow keys move both; Delete removes both; undo brings them back.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Right);
        QCOMPARE(m->object(0, 0)->left, Length(160));
        QCOMPARE(m->object(0, 1)->left, Length(520));
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(m->reportTemplate().bands[0].objects.size(), 1);
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->reportTemplate().bands[0].objects.size(), 3);

        // Send to back / bring to front through the actions.
        m->select({0, 2});
        w.action(QStringLiteral("actSendToBack"))->trigger();
        QCOMPARE(m->object(0, 0)->name, QStringLiteral("C"));
        w.action(QStringLiteral("actBringToFront"))->trigger();
        QCOMPARE(m->object(0, 2)->name, QStringLiteral("C"));
    }

    // Copied in one designer, pasted in another through the clipboard (keys and actions).
    void clipboardBetweenDesigners()
    {
        ScriptedInteraction si;
        DesignerWindow a(threeTexts(), QString(), host());
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        a.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&a));
        a.model()->selectObjects({{0, 0}, {0, 1}});
        a.canvas()->setFocus();
        QTest::keyClick(a.canvas(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasFormat(DesignerModel::clipboardMimeType()));

        Template other = DesignerModel::newTemplate();
        Band header;
        header.type = BandType::PageHeader;
        header.name = QStringLiteral("Topo");
        header.height = 40;
        header.objects = {box(QStringLiteral("A"), 0, 0, 100, 40)};
        other.bands = {header};
        DesignerWindow b(other, QString(), host());
        b.show();
        b.model()->select({0, -1});
        b.action(QStringLiteral("actPaste"))->trigger();
        const QVector<ReportObject>& pasted = b.model()->reportTemplate().bands[0].objects;
        QCOMPARE(pasted.size(), 3);
        QCOMPARE(pasted[1].name, QStringLiteral("A1")); // "A" is taken there
        QCOMPARE(pasted[1].text, QStringLiteral("A"));
        QCOMPARE(pasted[2].name, QStringLiteral("B"));
        QCOMPARE(pasted[2].left, Length(500));
        QCOMPARE(b.model()->selectedObjects().size(), 2);
        QCOMPARE(b.model()->reportTemplate().bands[0].height, Length(110)); // grew to hold B
        b.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(b.model()->reportTemplate().bands[0].objects.size(), 1);

        // Cut takes them out of the first designer.
        a.action(QStringLiteral("actCut"))->trigger();
        QCOMPARE(a.model()->reportTemplate().bands[0].objects.size(), 1);
        a.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(a.model()->reportTemplate().bands[0].objects.size(), 3);

        // Other clipboard contents paste nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("texto qualquer"));
        b.action(QStringLiteral("actPaste"))->trigger();
        QCOMPARE(b.model()->reportTemplate().bands[0].objects.size(), 1);
        QVERIFY(si.messages().isEmpty());
    }
};

QTEST_MAIN(TestDesignerTools)
#include "test_designer_tools.moc"
