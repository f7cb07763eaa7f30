/*
 * Tests DesignerModel and the Save As path of DesignerWindow. Each test builds a model, calls its
 * editing methods (add, nudge, move, remove, rename) and checks the resulting template, the
 * selection and the undo stack. Undo and redo are driven directly through undoStack(). typesOf
 * turns band order into one comparable string. richTemplate and the demo templates feed a round
 * trip that saves through the window and compares both the parsed template and the raw bytes.
 */
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerModel.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/TemplateFile.h"
#include "BandFixture.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUndoStack>

using namespace platform::report;

namespace {

// Joins band type names with commas in band order, e.g. "reportTitle,masterData,pageFooter", so a
// whole order can be checked with one QCOMPARE.
QString typesOf(const Template& t)
{
    QStringList names;
    for (const Band& b : t.bands)
        names << bandTypeName(b.type);
    return names.join(QLatin1Char(','));
}

QByteArray tinyPng()
{
    // A 4x3 red image encoded as PNG in memory gives the picture object real image bytes that must
    // survive saving and loading.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return data;
}

// A template that uses every kind of band and object and most properties.
Template richTemplate()
{
    Template t;
    t.settings.title = QStringLiteral("Vendas por cliente");
    t.settings.description = QStringLiteral("Linha 1\nLinha 2 com acentuação: ção");
    t.settings.printIfEmpty = true;
    t.page.paper = QStringLiteral("Carta");
    t.page.width = 2159;
    t.page.height = 2794;
    t.page.orientation = Orientation::Landscape;
    t.page.marginLeft = 150;
    // The SQL has line breaks and a doubled quote, so the query text must be written and read back
    // without change.
    t.queries.append({QStringLiteral("Clientes"), QStringLiteral("SELECT *\nFROM CLIENTES\nWHERE NOME <> 'O''Brien'")});
    Band title = makeBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 200);
    ReportObject text;
    text.kind = ObjectKind::Text;
    text.name = QStringLiteral("Memo1");
    text.left = 10;
    text.top = 20;
    text.width = 1000;
    text.height = 80;
    // Mixes a field reference, markup-like text, an entity and a CRLF line break in one text to
    // test that the file format preserves them.
    text.text = QStringLiteral("Relatório de [Clientes.\"NOME\"] <b>&amp;</b>\r\nsegunda linha");
    text.font.family = QStringLiteral("Times New Roman");
    text.font.size = 14.5;
    text.font.bold = true;
    text.font.color = QColor(10, 20, 30);
    text.hAlign = HAlign::Center;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = true;
    text.growToFit = true;
    text.frame.left = text.frame.bottom = true;
    text.frame.width = 5;
    text.fill = QColor(250, 240, 230);
    text.format.kind = DisplayFormat::Number;
    text.format.decimals = 3;
    text.format.thousands = false;
    title.objects.append(text);
    // The header carries a condition on the UF field; the footer further down names GroupHeader1,
    // tying it to this header.
    Band header = makeBand(BandType::GroupHeader, QStringLiteral("GroupHeader1"), 60, {}, QStringLiteral("<Clientes.\"UF\">"));
    Band data = makeBand(BandType::MasterData, QStringLiteral("MasterData1"), 50, QStringLiteral("Clientes"));
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Line1");
    line.left = 0;
    line.top = 40;
    line.width = 1800;
    line.height = 0;
    line.frame.width = 3;
    line.frame.color = QColor(0, 0, 255);
    data.objects.append(line);
    // Memo2 starts as a copy of Memo1; its frame and fill are then reset so it differs in frame,
    // fill and format.
    ReportObject date = text;
    date.name = QStringLiteral("Memo2");
    date.text = QStringLiteral("[Clientes.\"NASCIMENTO\"]");
    date.format.kind = DisplayFormat::Date;
    date.format.pattern = QStringLiteral("dd/MM/yyyy");
    date.frame = Frame();
    date.fill = QColor();
    data.objects.append(date);
    Band footer = makeBand(BandType::GroupFooter, QStringLiteral("GroupFooter1"), 60, {}, {}, QStringLiteral("GroupHeader1"));
    ReportObject rect;
    rect.kind = ObjectKind::Rectangle;
    rect.name = QStringLiteral("Shape1");
    rect.width = 300;
    rect.height = 40;
    rect.frame.left = rect.frame.top = rect.frame.right = rect.frame.bottom = true;
    // A fill with alpha 100 checks that transparency is kept.
    rect.fill = QColor(0, 128, 0, 100);
    footer.objects.append(rect);
    Band pageFooter = makeBand(BandType::PageFooter, QStringLiteral("PageFooter1"), 80);
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.name = QStringLiteral("Picture1");
    pic.width = 200;
    pic.height = 150;
    pic.imageData = tinyPng();
    pic.keepAspect = false;
    pageFooter.objects.append(pic);
    // Bands in order: title, group header, master data, group footer, page footer.
    t.bands = {title, header, data, footer, pageFooter};
    return t;
}

} // namespace

class TestDesignerModel : public QObject {
    Q_OBJECT

private slots:
    void newDesignDefaults()
    {
        // A new template is portrait with a margin of 100 on each side and no bands.
        const Template t = DesignerModel::newTemplate();
        QCOMPARE(t.page.pageWidth(), Length(2100));
        QCOMPARE(t.page.pageHeight(), Length(2970));
        QCOMPARE(t.page.orientation, Orientation::Portrait);
        QCOMPARE(t.page.marginLeft, Length(100));
        QCOMPARE(t.page.marginRight, Length(100));
        QCOMPARE(t.page.marginTop, Length(100));
        QCOMPARE(t.page.marginBottom, Length(100));
        QVERIFY(t.bands.isEmpty());
        const Font f = DesignerModel::defaultFont();
        QCOMPARE(f.family, QStringLiteral("Arial"));
        QCOMPARE(f.size, 10.0); // 13 pixels at 96 dpi
    }

    // Each row lists band type names in the order they are added; selectBefore picks the band
    // selected just before the last add, and order is the expected result. For example, after
    // reportTitle, masterData and pageFooter, selecting index 1 and adding groupHeader puts it at
    // index 1, above masterData.
    void bandPlacement_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("selectBefore"); // index selected before the last add (-1: keep)
        QTest::addColumn<QString>("order");
        QTest::newRow("title goes first") << QStringList{"masterData", "pageFooter", "reportTitle"} << -1
                                          << "reportTitle,masterData,pageFooter";
        QTest::newRow("header after title") << QStringList{"pageFooter", "reportTitle", "pageHeader"} << -1
                                            << "reportTitle,pageHeader,pageFooter";
        QTest::newRow("summary before page footer") << QStringList{"pageFooter", "masterData", "reportSummary"} << -1
                                                    << "masterData,reportSummary,pageFooter";
        QTest::newRow("group header above selected data band")
            << QStringList{"reportTitle", "masterData", "pageFooter", "groupHeader"} << 1
            << "reportTitle,groupHeader,masterData,pageFooter";
        QTest::newRow("group footer below selected data band")
            << QStringList{"masterData", "pageFooter", "groupFooter"} << 0 << "masterData,groupFooter,pageFooter";
    }

    void bandPlacement()
    {
        QFETCH(QStringList, added);
        QFETCH(int, selectBefore);
        QFETCH(QString, order);
        DesignerModel m;
        for (int i = 0; i < added.size(); ++i) {
            if (i == added.size() - 1 && selectBefore >= 0)
                m.select({selectBefore, -1});
            BandType type = BandType::MasterData;
            // Maps each name to its BandType; a name that matches no type falls back to
            // MasterData.
            for (BandType t : {BandType::ReportTitle, BandType::PageHeader, BandType::GroupHeader, BandType::MasterData,
                               BandType::GroupFooter, BandType::PageFooter, BandType::ReportSummary})
                if (bandTypeName(t) == added[i])
                    type = t;
            m.addBand(type);
        }
        QCOMPARE(typesOf(m.reportTemplate()), order);
        // The selection points at the newly added band, which is also the one selectedBand()
        // returns.
        QCOMPARE(m.selectedBand()->type, m.reportTemplate().bands[m.selection().band].type);
        QCOMPARE(bandTypeName(m.selectedBand()->type), added.last());
        // Each addBand pushes exactly one undo command.
        QCOMPARE(m.undoStack()->count(), added.size());
    }

    void namesAreUnique()
    {
        DesignerModel m;
        // The second argument becomes the band's data set, not its name; names are the type plus a
        // counter, so MasterData1 then MasterData2.
        m.addBand(BandType::MasterData, QStringLiteral("DadosRelatorio"));
        m.addBand(BandType::MasterData, QStringLiteral("Outra"));
        QCOMPARE(m.reportTemplate().bands[0].name, QStringLiteral("MasterData1"));
        QCOMPARE(m.reportTemplate().bands[0].dataSet, QStringLiteral("DadosRelatorio"));
        QCOMPARE(m.reportTemplate().bands[1].name, QStringLiteral("MasterData2"));
        m.addObject(0, ObjectKind::Text, {0, 0, 0, 0});
        m.addObject(1, ObjectKind::Text, {0, 0, 0, 0});
        // Object names are counted across the whole template: the second Text object is Memo2 even
        // though it sits in another band.
        QCOMPARE(m.reportTemplate().bands[1].objects[0].name, QStringLiteral("Memo2"));
        // The file reader accepts what the designer makes.
        const Template back = parseTemplate(serializeTemplate(m.reportTemplate()), QStringLiteral("t"));
        QCOMPARE(back, m.reportTemplate());
    }

    void addMoveUndoRedo()
    {
        DesignerModel m;
        m.setGridSize(20);
        const int band = m.addBand(BandType::MasterData);
        // The zero width and height make the object take defaultObjectSize for Text.
        const int obj = m.addObject(band, ObjectKind::Text, {40, 20, 0, 0});
        QCOMPARE(m.selection(), (DesignerSelection{band, obj}));
        const ReportObject* o = m.selectedObject();
        QCOMPARE(o->width, defaultObjectSize(ObjectKind::Text).width);
        QCOMPARE(o->font, DesignerModel::defaultFont());
        QVERIFY(m.isModified());

        // Three key steps merge into one undo step.
        const int steps = m.undoStack()->count();
        // Left goes 40, 60, 80 and top goes 20 to 40, and these three nudges become one undo
        // command.
        m.nudgeSelected(20, 0, false);
        m.nudgeSelected(20, 0, false);
        m.nudgeSelected(0, 20, false);
        QCOMPARE(m.selectedObject()->left, Length(80));
        QCOMPARE(m.selectedObject()->top, Length(40));
        QCOMPARE(m.undoStack()->count(), steps + 1);
        // Never left of the band.
        m.nudgeSelected(-500, 0, false);
        QCOMPARE(m.selectedObject()->left, Length(0));

        // Undo returns to 40,20, so the clamped nudge merged into the same command as the three
        // before it; redo gives 0,40.
        m.undoStack()->undo();
        QCOMPARE(m.selectedObject()->left, Length(40));
        QCOMPARE(m.selectedObject()->top, Length(20));
        m.undoStack()->redo();
        QCOMPARE(m.selectedObject()->left, Length(0));
        QCOMPARE(m.selectedObject()->top, Length(40));

        // A drag onto another band moves the object there; undo brings it back.
        const int second = m.addBand(BandType::PageFooter);
        m.select({band, obj});
        // Passing another band as the last argument moves the object there; it becomes object 0 of
        // that band and the selection follows it.
        QVERIFY(m.setObjectGeometry(band, obj, {100, 10, 300, 60}, second));
        QCOMPARE(m.reportTemplate().bands[band].objects.size(), 0);
        QCOMPARE(m.reportTemplate().bands[second].objects.size(), 1);
        QCOMPARE(m.selection(), (DesignerSelection{second, 0}));
        m.undoStack()->undo();
        QCOMPARE(m.reportTemplate().bands[band].objects.size(), 1);
        QCOMPARE(m.selection(), (DesignerSelection{band, obj}));

        // Undo all the way back to the empty design.
        while (m.undoStack()->canUndo())
            m.undoStack()->undo();
        QVERIFY(m.reportTemplate().bands.isEmpty());
        QVERIFY(m.selection().isEmpty());
        // Once every command is undone, the model is no longer modified.
        QVERIFY(!m.isModified());
    }

    void resizeAndRemove()
    {
        DesignerModel m;
        const int band = m.addBand(BandType::MasterData);
        m.addObject(band, ObjectKind::Rectangle, {0, 0, 100, 50});
        // The band starts 60 high.
        QCOMPARE(m.selectedBand()->height, Length(60));
        // With resizing on, width 100-200 is held at 1, and height 50+20 becomes 70, so the band
        // grows from 60 to 70.
        m.nudgeSelected(-200, 20, true);
        QCOMPARE(m.selectedObject()->width, Length(1)); // never collapses
        QCOMPARE(m.selectedObject()->height, Length(70));
        QCOMPARE(m.selectedBand()->height, Length(70)); // the band grows to hold it
        // The first remove deletes the object and leaves its band selected, the second deletes the
        // band, and the third fails with nothing selected.
        QVERIFY(m.removeSelected());
        QCOMPARE(m.selection(), (DesignerSelection{band, -1}));
        QVERIFY(m.removeSelected());
        QVERIFY(m.reportTemplate().bands.isEmpty());
        QVERIFY(!m.removeSelected());
        // Two undos bring back the band and then its object.
        m.undoStack()->undo();
        m.undoStack()->undo();
        QCOMPARE(m.reportTemplate().bands[0].objects.size(), 1);
    }

    void reorderBands()
    {
        DesignerModel m;
        m.addBand(BandType::PageHeader);
        m.addBand(BandType::MasterData);
        m.addBand(BandType::PageFooter);
        m.select({0, -1});
        // moveBand takes an index and a step; moving the first band up is refused.
        QVERIFY(!m.moveBand(0, -1));
        QVERIFY(m.moveBand(0, 1));
        QCOMPARE(typesOf(m.reportTemplate()), QStringLiteral("masterData,pageHeader,pageFooter"));
        QCOMPARE(m.selection().band, 1); // the selection follows its band
        QVERIFY(m.moveBand(1, 1));
        QCOMPARE(typesOf(m.reportTemplate()), QStringLiteral("masterData,pageFooter,pageHeader"));
        // Moving the last band down is refused as well.
        QVERIFY(!m.moveBand(2, 1));
        m.undoStack()->undo();
        m.undoStack()->undo();
        QCOMPARE(typesOf(m.reportTemplate()), QStringLiteral("pageHeader,masterData,pageFooter"));
        QCOMPARE(m.selection().band, 0);
    }

    void groupFootersFollowTheirHeader()
    {
        DesignerModel m;
        const int data = m.addBand(BandType::MasterData, QStringLiteral("DadosRelatorio"));
        // With the data band selected, the group header goes above it, so the data band moves to
        // index 1.
        m.select({data, -1});
        m.addBand(BandType::GroupHeader);
        m.select({1, -1});
        m.addBand(BandType::GroupFooter);
        QCOMPARE(typesOf(m.reportTemplate()), QStringLiteral("groupHeader,masterData,groupFooter"));
        // The new footer's group is the header's generated name.
        QCOMPARE(m.reportTemplate().bands[2].group, QStringLiteral("GroupHeader1"));

        Band renamed = m.reportTemplate().bands[0];
        renamed.name = QStringLiteral("PorUF");
        // Renaming the header through setBand also updates the group name stored in its footer.
        m.setBand(0, renamed, QStringLiteral("Nome"));
        QCOMPARE(m.reportTemplate().bands[2].group, QStringLiteral("PorUF"));

        // Removing the header leaves a template the file reader accepts.
        m.select({0, -1});
        m.removeSelected();
        // Removing the header clears the footer's group, which is now at index 1.
        QVERIFY(m.reportTemplate().bands[1].group.isEmpty());
        // The test relies on parseTemplate accepting this template after the header is removed.
        parseTemplate(serializeTemplate(m.reportTemplate()), QStringLiteral("t"));
    }

    void snapToGrid_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // snap rounds to the nearest multiple of the grid: 29 goes to 20, 30 goes up to 40, -31
        // goes to -40, and with grid 25, 60 (2.4 steps) goes to 50. With snapping off, the value
        // is returned unchanged.
        QTest::newRow("down") << 20 << true << 29 << 20;
        QTest::newRow("up") << 20 << true << 30 << 40;
        QTest::newRow("negative") << 20 << true << -31 << -40;
        QTest::newRow("off") << 20 << false << 29 << 29;
        QTest::newRow("grid 25") << 25 << true << 60 << 50;
    }

    void snapToGrid()
    {
        QFETCH(int, grid);
        QFETCH(bool, on);
        QFETCH(int, value);
        QFETCH(int, expected);
        DesignerModel m;
        m.setGridSize(grid);
        m.setSnapToGrid(on);
        QCOMPARE(m.snap(value), Length(expected));
    }

    // Opening a template in the designer and saving it keeps it exactly.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("source");
        // One row uses the rich template saved to a temp file; one row is added for each .fr3 or
        // .FR3 file in demo/templates, in name order.
        const QString folder = testsupport::tempFolder();
        const QString rich = QDir(folder).filePath(QStringLiteral("rico.fr3"));
        saveTemplate(richTemplate(), rich);
        QTest::newRow("rich") << rich;
        const QDir demo(testsupport::sourcePath(QStringLiteral("demo/templates")));
        const QStringList samples =
            demo.entryList({QStringLiteral("*.fr3"), QStringLiteral("*.FR3")}, QDir::Files, QDir::Name);
        for (const QString& name : samples)
            QTest::newRow(qPrintable(name)) << demo.filePath(name);
    }

    void roundTrip()
    {
        QFETCH(QString, source);
        platform::ui::ScriptedInteraction si;
        const Template original = loadTemplate(source);
        const QString target = QDir(testsupport::tempFolder()).filePath(QStringLiteral("copia.fr3"));
        // Removes any earlier copy so that a file left by a previous row cannot pass the checks.
        QFile::remove(target);

        QString savedName;
        DesignerHost host;
        // The host's saved callback records the name the window reports after saving.
        host.saved = [&](const Template&, const QString& name) { savedName = name; };
        DesignerWindow w(original, source, host);
        // The next file dialog is answered with target, so Save As writes there.
        si.pickFile(target);
        w.action(QStringLiteral("actSaveAs"))->trigger();
        QCOMPARE(savedName, target);
        QCOMPARE(w.fileName(), target);
        QVERIFY(!w.model()->isModified());

        const Template reopened = loadTemplate(target);
        QCOMPARE(reopened, original);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The saved bytes must equal serializeTemplate(original) exactly, not just parse to an
        // equal template.
        QCOMPARE(f.readAll(), serializeTemplate(original));
        QVERIFY(si.messages().isEmpty());
    }
};

QTEST_MAIN(TestDesignerModel)
#include "test_designer_model.moc"
