/*
 * Exercises DesignerModel's editing of a report design and findDesignProblem's checks of band
 * order and datasets. Designs are built from a compact text layout by templateOf, and results are
 * compared as text: layoutOf prints band types and groups, geometry prints each object's box. Most
 * editing tests run an operation, check the template and the selection, then undo (and sometimes
 * redo) through the model's undo stack. This checks that one operation is one step and that undo
 * restores both the design and the selection. Each *_data method supplies rows to the method of
 * the same name.
 */
#include "platform/report/designer/DesignerCheck.h"
#include "platform/report/designer/DesignerModel.h"
#include "platform/report/TemplateFile.h"

#include <QTest>
#include <QUndoStack>

using namespace platform::report;

namespace {

// Tries each of the ten types against bandTypeName. Any other name, including an empty one,
// becomes MasterData.
BandType typeNamed(const QString& name)
{
    for (BandType t : {BandType::ReportTitle, BandType::PageHeader, BandType::GroupHeader, BandType::MasterData,
                       BandType::GroupFooter, BandType::PageFooter, BandType::ReportSummary, BandType::DetailHeader,
                       BandType::DetailData, BandType::DetailFooter})
        if (bandTypeName(t) == name)
            return t;
    return BandType::MasterData;
}

// "groupHeader:GroupHeader1,masterData,groupFooter>GroupHeader1": each band's type and, for
// a footer, its group.
QString layoutOf(const Template& t)
{
    // Band names are left out, so expected layouts do not depend on names generated as B1, B2 and
    // so on.
    QStringList parts;
    for (const Band& b : t.bands)
        parts << bandTypeName(b.type) + (b.group.isEmpty() ? QString() : QLatin1Char('>') + b.group);
    return parts.join(QLatin1Char(','));
}

// A band list written as "type[:name][>group][@dataset][?condition]".
Template templateOf(const QString& layout)
{
    // n counts only bands without a name.
    Template t;
    int n = 0;
    for (const QString& part : layout.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Band b;
        QString rest = part;
        // Removes one marked part from rest and returns its value, or an empty string if the mark
        // is absent. The value runs to the nearest of the other three marks after it, or to the
        // end. For "groupFooter:F1>G1", take(':') finds ':' at 11 and '>' at 14, returns "F1" and
        // leaves "groupFooter>G1". Only the first occurrence of each mark is used, so parts may
        // come in any order but once each.
        auto take = [&](QChar mark) {
            const int at = rest.indexOf(mark);
            if (at < 0)
                return QString();
            int end = rest.size();
            for (QChar other : {QLatin1Char(':'), QLatin1Char('>'), QLatin1Char('@'), QLatin1Char('?')})
                if (other != mark) {
                    const int o = rest.indexOf(other, at + 1);
                    // indexOf gives -1 when the mark is missing; o > at excludes that.
                    if (o > at && o < end)
                        end = o;
                }
            const QString v = rest.mid(at + 1, end - at - 1);
            // Once all four marks are taken, rest holds only the type name.
            rest.remove(at, end - at);
            return v;
        };
        const QString name = take(QLatin1Char(':'));
        b.group = take(QLatin1Char('>'));
        b.dataSet = take(QLatin1Char('@'));
        b.condition = take(QLatin1Char('?'));
        b.type = typeNamed(rest);
        if (b.type == BandType::DetailData) {
            b.master = b.group; // "detailData:D1>M1": its master band
            b.group.clear();
        }
        b.name = name.isEmpty() ? QStringLiteral("B%1").arg(++n) : name;
        b.height = 50;
        // DadosRelatorio is the only dataset these tests pass to findDesignProblem as existing.
        // With this default, a data band is reported for its dataset only when a row names another
        // one.
        if (b.type == BandType::MasterData && b.dataSet.isEmpty())
            b.dataSet = QStringLiteral("DadosRelatorio");
        // A default condition keeps the missing-condition check from firing for headers written
        // without one.
        if (b.type == BandType::GroupHeader && b.condition.isEmpty())
            b.condition = QStringLiteral("<DadosRelatorio.\"UF\">");
        t.bands.append(b);
    }
    return t;
}

ReportObject box(const QString& name, Length left, Length top, Length width, Length height)
{
    ReportObject o;
    o.kind = ObjectKind::Rectangle;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}

// A data band of 30 mm with three boxes of different sizes, and an empty page footer.
Template boxes()
{
    Template t = templateOf(QStringLiteral("masterData:Dados,pageFooter:Rodape"));
    // Height 300 holds all three boxes. Vertically, A spans 20..70, B 80..110 and C 10..110;
    // across, A spans 100..300, B 500..600 and C 1200..1500. The expected results below are worked
    // from these numbers.
    t.bands[0].height = 300;
    t.bands[0].objects = {box(QStringLiteral("A"), 100, 20, 200, 50), box(QStringLiteral("B"), 500, 80, 100, 30),
                          box(QStringLiteral("C"), 1200, 10, 300, 100)};
    return t;
}

// One entry per object in the band's list order, which bringSelectedToFront and sendSelectedToBack
// change.
QString geometry(const DesignerModel& m, int band = 0)
{
    QStringList parts;
    for (const ReportObject& o : m.reportTemplate().bands[band].objects)
        parts << QStringLiteral("%1 %2,%3 %4x%5").arg(o.name).arg(o.left).arg(o.top).arg(o.width).arg(o.height);
    return parts.join(QStringLiteral("; "));
}

} // namespace

class TestDesignerArrange : public QObject {
    Q_OBJECT

private slots:
    // New bands go where the engine can run them: a footer below its group's data band
    // (and below the footers of the groups inside its group).
    void bandsGoWhereTheyWork_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("layout");
        QTest::newRow("footer of the selected header")
            << "groupHeader:G1,masterData" << 0 << "groupFooter" << "groupHeader,masterData,groupFooter>G1";
        QTest::newRow("footer of the outer of two headers")
            << "groupHeader:G1,groupHeader:G2,masterData" << 0 << "groupFooter"
            << "groupHeader,groupHeader,masterData,groupFooter>G1";
        // With G2 selected, the new footer closes the inner group, so it goes between the data
        // band and G1's footer. Footers stack in reverse order of their headers.
        QTest::newRow("inner footer goes above the outer one")
            << "groupHeader:G1,groupHeader:G2,masterData,groupFooter>G1" << 1 << "groupFooter"
            << "groupHeader,groupHeader,masterData,groupFooter>G2,groupFooter>G1";
        QTest::newRow("outer footer goes below the inner one")
            << "groupHeader:G1,groupHeader:G2,masterData,groupFooter>G2" << 0 << "groupFooter"
            << "groupHeader,groupHeader,masterData,groupFooter>G2,groupFooter>G1";
        QTest::newRow("footer with the data band selected pairs the innermost open group")
            << "groupHeader:G1,groupHeader:G2,masterData" << 2 << "groupFooter"
            << "groupHeader,groupHeader,masterData,groupFooter>G2";
        // With no band selected (-1), the footer pairs the last open header and goes above the
        // page footer.
        QTest::newRow("footer with nothing selected closes the last section")
            << "pageHeader,groupHeader:G1,masterData,pageFooter" << -1 << "groupFooter"
            << "pageHeader,groupHeader,masterData,groupFooter>G1,pageFooter";
        QTest::newRow("header with a footer selected goes above the data band")
            << "groupHeader:G1,masterData,groupFooter>G1" << 2 << "groupHeader"
            << "groupHeader,groupHeader,masterData,groupFooter>G1";
        QTest::newRow("data band after a whole section")
            << "groupHeader:G1,masterData,groupFooter>G1,pageFooter" << 1 << "masterData"
            << "groupHeader,masterData,groupFooter>G1,masterData,pageFooter";
        QTest::newRow("data band under headers that have none")
            << "groupHeader:G1,groupHeader:G2,pageFooter" << 0 << "masterData"
            << "groupHeader,groupHeader,masterData,pageFooter";
    }

    void bandsGoWhereTheyWork()
    {
        QFETCH(QString, start);
        QFETCH(int, selected);
        QFETCH(QString, added);
        QFETCH(QString, layout);
        DesignerModel m;
        m.reset(templateOf(start));
        // {band, -1} selects a band with no object; a band index of -1 selects nothing.
        m.select({selected, -1});
        // Returns the new band's index, and the new band becomes the selection.
        const int at = m.addBand(typeNamed(added), QStringLiteral("DadosRelatorio"));
        QCOMPARE(layoutOf(m.reportTemplate()), layout);
        QCOMPARE(m.selection(), (DesignerSelection{at, -1}));
        // Every new section band leaves a design the engine accepts (headers still need data).
        const DesignProblem problem = findDesignProblem(m.reportTemplate(), {QStringLiteral("DadosRelatorio")});
        // A group header added here gets only a dataset, not a condition, so the missing-condition
        // message is also accepted.
        QVERIFY2(problem.isEmpty() || problem.text.contains(QStringLiteral("precisa de uma banda de dados")) ||
                     problem.text.startsWith(QStringLiteral("Informe a condição")),
                 qPrintable(problem.text));
        // A single undo removes the added band.
        m.undoStack()->undo();
        QCOMPARE(layoutOf(m.reportTemplate()), layoutOf(templateOf(start)));
    }

    // What the engine would refuse is found, with the band to show.
    void designProblems_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocksSave");
        QTest::newRow("sound") << "reportTitle,groupHeader:G1,masterData,groupFooter>G1,pageFooter" << -1 << ""
                               << false;
        QTest::newRow("footer above its data band")
            << "groupHeader:G1,groupFooter:F1>G1,masterData" << 1
            << "O rodapé de grupo \"F1\" deve ficar abaixo da banda de dados do seu grupo!" << false;
        QTest::newRow("footer without a header")
            << "masterData,groupFooter:F1" << 1
            << "O rodapé de grupo \"F1\" não corresponde a um cabeçalho de grupo acima da sua banda de dados!"
            << false;
        // The second footer of G1 (band 3) is reported, because the first already pairs the
        // header.
        QTest::newRow("two footers of one group")
            << "groupHeader:G1,masterData,groupFooter:F1>G1,groupFooter:F2>G1" << 3
            << "O rodapé de grupo \"F2\" não corresponde a um cabeçalho de grupo acima da sua banda de dados!"
            << false;
        QTest::newRow("header without data band")
            << "masterData,groupHeader:G1" << 1 << "O cabeçalho de grupo \"G1\" precisa de uma banda de dados abaixo dele!"
            << false;
        QTest::newRow("unknown dataset") << "masterData:M1@Vendas" << 0
                                         << "A banda \"M1\" usa o conjunto de dados \"Vendas\", que não existe no relatório!"
                                         << false;
        // The space is not empty, so templateOf does not fill in the default dataset. The band
        // reaches findDesignProblem with a blank dataset name, which is reported as missing. This
        // row and the detail-above-master row are the only ones here that block saving.
        QTest::newRow("data band without dataset") << "masterData:M1@ " << 0
                                                   << "Informe o conjunto de dados da banda \"M1\"!" << true;
        QTest::newRow("detail under its master") << "masterData:M1,detailData:D1>M1@DadosRelatorio" << -1 << ""
                                                 << false;
        QTest::newRow("detail above its master")
            << "detailData:D1>M1@DadosRelatorio,masterData:M1" << 0
            << "A banda de detalhe \"D1\" deve ficar abaixo da sua banda mestre!" << true;
        QTest::newRow("detail over an unknown dataset")
            << "masterData:M1,detailData:D1>M1@Itens" << 1
            << "A banda \"D1\" usa o conjunto de dados \"Itens\", que não existe no relatório!" << false;
    }

    void designProblems()
    {
        QFETCH(QString, bands);
        QFETCH(int, band);
        QFETCH(QString, text);
        QFETCH(bool, blocksSave);
        const DesignProblem p = findDesignProblem(templateOf(bands), {QStringLiteral("DadosRelatorio")});
        QCOMPARE(p.text, text);
        // Index of the band to show, or -1 when there is no problem.
        QCOMPARE(p.band, band);
        QCOMPARE(p.blocksSave, blocksSave);
    }

    void alignAndSize_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        // The first object chosen (C) is the reference.
        QTest::newRow("left") << "left" << "A 1200,20 200x50; B 1200,80 100x30; C 1200,10 300x100";
        // Right edges meet C's at 1500: A left 1500 - 200 = 1300, B left 1500 - 100 = 1400.
        QTest::newRow("right") << "right" << "A 1300,20 200x50; B 1400,80 100x30; C 1200,10 300x100";
        QTest::newRow("top") << "top" << "A 100,10 200x50; B 500,10 100x30; C 1200,10 300x100";
        QTest::newRow("bottom") << "bottom" << "A 100,60 200x50; B 500,80 100x30; C 1200,10 300x100";
        QTest::newRow("horizontal centre") << "hcenter" << "A 1250,20 200x50; B 1300,80 100x30; C 1200,10 300x100";
        // C's centre is 10 + 50 = 60, so A's top is 60 - 25 = 35 and B's is 60 - 15 = 45.
        QTest::newRow("vertical centre") << "vcenter" << "A 100,35 200x50; B 500,45 100x30; C 1200,10 300x100";
        QTest::newRow("same width") << "width" << "A 100,20 300x50; B 500,80 300x30; C 1200,10 300x100";
        QTest::newRow("same height") << "height" << "A 100,20 200x100; B 500,80 100x100; C 1200,10 300x100";
        // Gaps: A ends at 300, C starts at 1200; 900 - 100 (B) leaves two gaps of 400.
        QTest::newRow("distribute across") << "hdistribute" << "A 100,20 200x50; B 700,80 100x30; C 1200,10 300x100";
        // Down: C (10..110), A, B (80..110) overlap: the gaps are equal and negative (-40).
        QTest::newRow("distribute down") << "vdistribute" << "A 100,70 200x50; B 500,80 100x30; C 1200,10 300x100";
    }

    // Arrangement of several objects, undone and redone as one step.
    void alignAndSize()
    {
        QFETCH(QString, operation);
        QFETCH(QString, result);
        DesignerModel m;
        m.reset(boxes());
        const QString before = geometry(m);
        // Selecting C (index 2) first makes it the reference. Toggling A and B adds them, and the
        // current selection moves to the last one toggled, B at (0, 1).
        m.select({0, 2});
        m.toggleObject({0, 0});
        m.toggleObject({0, 1});
        QCOMPARE(m.selectedObjects().size(), 3);
        QCOMPARE(m.selection(), (DesignerSelection{0, 1}));
        using A = DesignerModel::Align;
        bool changed = false;
        if (operation == "left") changed = m.alignSelected(A::Left);
        else if (operation == "right") changed = m.alignSelected(A::Right);
        else if (operation == "top") changed = m.alignSelected(A::Top);
        else if (operation == "bottom") changed = m.alignSelected(A::Bottom);
        else if (operation == "hcenter") changed = m.alignSelected(A::HorizontalCenter);
        else if (operation == "vcenter") changed = m.alignSelected(A::VerticalCenter);
        else if (operation == "width") changed = m.sameSizeSelected(DesignerModel::SameSize::Width);
        else if (operation == "height") changed = m.sameSizeSelected(DesignerModel::SameSize::Height);
        else if (operation == "hdistribute") changed = m.distributeSelected(Qt::Horizontal);
        else if (operation == "vdistribute") changed = m.distributeSelected(Qt::Vertical);
        QVERIFY(changed);
        QCOMPARE(geometry(m), result);
        QCOMPARE(m.selectedObjects().size(), 3); // the selection stays
        // All three objects changed in one undo step.
        QCOMPARE(m.undoStack()->count(), 1);
        m.undoStack()->undo();
        QCOMPARE(geometry(m), before);
        QCOMPARE(m.selectedObjects().size(), 3);
        m.undoStack()->redo();
        QCOMPARE(geometry(m), result);
    }

    void selectionByToggleAndRectangle()
    {
        DesignerModel m;
        m.reset(boxes());
        m.select({0, 0});
        // Toggling an object in makes it the current selection.
        m.toggleObject({0, 2});
        QCOMPARE(m.selectedObjects(), (QVector<DesignerSelection>{{0, 0}, {0, 2}}));
        QCOMPARE(m.selection(), (DesignerSelection{0, 2}));
        m.toggleObject({0, 2}); // out again
        QCOMPARE(m.selectedObjects(), (QVector<DesignerSelection>{{0, 0}}));
        QCOMPARE(m.selection(), (DesignerSelection{0, 0}));
        m.toggleObject({0, 0}); // the last one out leaves its band selected
        QVERIFY(m.selectedObjects().isEmpty());
        QCOMPARE(m.selection(), (DesignerSelection{0, -1}));
        // Fewer than two objects: nothing to align; fewer than three: nothing to distribute.
        m.selectObjects({{0, 1}, {0, 0}});
        QVERIFY(!m.distributeSelected(Qt::Horizontal));
        m.select({0, 1});
        QVERIFY(!m.alignSelected(DesignerModel::Align::Left));
        // Refused operations push nothing onto the undo stack.
        QCOMPARE(m.undoStack()->count(), 0);
        // Invalid entries of a rectangle are dropped.
        m.selectObjects({{0, 9}, {5, 0}, {0, 2}});
        // (0, 9) is beyond the band's three objects, and (5, 0) beyond the design's two bands.
        QCOMPARE(m.selectedObjects(), (QVector<DesignerSelection>{{0, 2}}));
    }

    // Several selected objects move and go together; undo brings them and the selection back.
    void moveAndRemoveMany()
    {
        DesignerModel m;
        m.reset(boxes());
        const QString before = geometry(m);
        m.selectObjects({{0, 0}, {0, 1}});
        // A at 100 moving by -150 would reach -50, so the whole move is cut to -100: A goes to 0
        // and B to 400, both 40 lower.
        QVERIFY(m.moveSelected(-150, 40)); // A would pass the left edge: the group stops there
        QCOMPARE(geometry(m), QStringLiteral("A 0,60 200x50; B 400,120 100x30; C 1200,10 300x100"));
        // Two steps of 20 move the pair 40 to the right.
        m.nudgeSelected(20, 0, false);
        m.nudgeSelected(20, 0, false);
        QCOMPARE(geometry(m), QStringLiteral("A 40,60 200x50; B 440,120 100x30; C 1200,10 300x100"));
        QCOMPARE(m.undoStack()->count(), 2); // key steps merge
        // Only C remains, and its band stays selected.
        QVERIFY(m.removeSelected());
        QCOMPARE(geometry(m), QStringLiteral("C 1200,10 300x100"));
        QCOMPARE(m.selection(), (DesignerSelection{0, -1}));
        // The first undo brings A and B back together with their selection. The next two undo the
        // key steps and the move.
        m.undoStack()->undo();
        QCOMPARE(m.selectedObjects(), (QVector<DesignerSelection>{{0, 0}, {0, 1}}));
        m.undoStack()->undo();
        m.undoStack()->undo();
        QCOMPARE(geometry(m), before);
    }

    void drawingOrder()
    {
        DesignerModel m;
        m.reset(boxes());
        m.selectObjects({{0, 0}, {0, 1}});
        // A and B move to the end of the list in their order (C, A, B), and the selection indexes
        // follow them.
        QVERIFY(m.bringSelectedToFront());
        QCOMPARE(geometry(m).left(1), QStringLiteral("C"));
        QCOMPARE(m.selectedObjects(), (QVector<DesignerSelection>{{0, 1}, {0, 2}})); // A and B, now last
        QCOMPARE(m.object(0, 1)->name, QStringLiteral("A"));
        QVERIFY(!m.bringSelectedToFront()); // already there
        m.select({0, 0});
        QVERIFY(m.sendSelectedToBack() == false); // C is already at the back
        m.select({0, 2});
        // B at index 2 goes to the start of the list: B, C, A.
        QVERIFY(m.sendSelectedToBack());
        QCOMPARE(m.object(0, 0)->name, QStringLiteral("B"));
        QCOMPARE(m.selection(), (DesignerSelection{0, 0}));
        // Undoes the send to back, then the bring to front. This restores A, B, C and the
        // selection held before the first step.
        m.undoStack()->undo();
        m.undoStack()->undo();
        QCOMPARE(m.object(0, 0)->name, QStringLiteral("A"));
        QCOMPARE(m.selectedObjects(), (QVector<DesignerSelection>{{0, 0}, {0, 1}}));
    }

    // Copied objects paste into another design, renamed where the name is taken.
    void copyCutPaste()
    {
        DesignerModel source;
        source.reset(boxes());
        source.selectObjects({{0, 0}, {0, 2}});
        const QByteArray data = source.copySelection();
        QVERIFY(!data.isEmpty());
        // A and C are already taken in this design, so the copies become A1 and C1 with the same
        // boxes. The pasted objects become the selection.
        QVERIFY(source.paste(data, 1)); // onto the page footer of the same design
        QCOMPARE(geometry(source, 1), QStringLiteral("A1 100,20 200x50; C1 1200,10 300x100"));
        QCOMPARE(source.selectedObjects(), (QVector<DesignerSelection>{{1, 0}, {1, 1}}));
        // templateOf gave the footer height 50; C's bottom is 10 + 100 = 110.
        QCOMPARE(source.reportTemplate().bands[1].height, Length(110)); // grew to hold C

        DesignerModel other;
        other.reset(templateOf(QStringLiteral("pageHeader:Topo")));
        other.select({0, -1});
        // With no band given, the paste goes to the selected band. The names are free there, so
        // they are kept.
        QVERIFY(other.paste(data));
        QCOMPARE(geometry(other), QStringLiteral("A 100,20 200x50; C 1200,10 300x100"));
        other.undoStack()->undo();
        QVERIFY(other.reportTemplate().bands[0].objects.isEmpty());

        // Cut takes them out in one step; the bytes still paste.
        const QByteArray cut = source.cutSelection();
        QVERIFY(!cut.isEmpty());
        QVERIFY(source.reportTemplate().bands[1].objects.isEmpty());
        QVERIFY(source.paste(cut, 0));
        QCOMPARE(geometry(source), QStringLiteral("A 100,20 200x50; B 500,80 100x30; C 1200,10 300x100; "
                                                  "A1 120,40 200x50; C1 1220,30 300x100")); // over A and C: shifted
        // Pasted over their originals, they shift by a grid step.
        source.selectObjects({{0, 1}});
        QVERIFY(source.paste(source.copySelection(), 0));
        const ReportObject* copy = source.selectedObject();
        QCOMPARE(copy->name, QStringLiteral("B1"));
        // B and B1's place: B is taken, so B1 is used. The shift equals the 20 seen in the A1 and
        // C1 positions above.
        QCOMPARE(copy->left, Length(500 + source.gridSize()));
        QCOMPARE(copy->top, Length(80 + source.gridSize()));
        source.undoStack()->undo();
        // Anything else on the clipboard pastes nothing.
        QVERIFY(!source.paste(QByteArray("<html/>"), 0));
        QVERIFY(!source.paste(QByteArray(), 0));
        // The design is still one the file reader takes back.
        parseTemplate(serializeTemplate(source.reportTemplate()), QStringLiteral("t"));
    }

    // A field dropped on a band: a bound text, and with a title its name in the band above.
    void droppedField()
    {
        DesignerModel m;
        m.reset(templateOf(QStringLiteral("pageHeader:Cab,masterData:Dados")));
        // Drops the TOTAL field of Vendas on band 1 at x 200, asking for a title.
        QVERIFY(m.addFieldText(1, 200, 0, QStringLiteral("Vendas"), QStringLiteral("TOTAL"), true));
        const ReportObject* field = m.selectedObject();
        QCOMPARE(m.selection(), (DesignerSelection{1, 0}));
        // The dataset and field names in brackets, without angle brackets.
        QCOMPARE(field->text, QStringLiteral("[Vendas.\"TOTAL\"]"));
        QCOMPARE(field->left, Length(200));
        const ReportObject* title = m.object(0, 0);
        QVERIFY(title);
        QCOMPARE(title->text, QStringLiteral("TOTAL"));
        QCOMPARE(title->left, Length(200));
        QVERIFY(title->font.bold);
        // The title's bottom edge meets the band's height.
        QCOMPARE(title->top + title->height, m.reportTemplate().bands[0].height); // at the band's foot
        QVERIFY(title->name != field->name);
        // Field and title are added in one undo step.
        QCOMPARE(m.undoStack()->count(), 1);
        m.undoStack()->undo();
        QVERIFY(m.reportTemplate().bands[0].objects.isEmpty());
        QVERIFY(m.reportTemplate().bands[1].objects.isEmpty());
        // Without a title, or on the first band, only the field.
        QVERIFY(m.addFieldText(0, 0, 0, QStringLiteral("Vendas"), QStringLiteral("UF"), true));
        QCOMPARE(m.reportTemplate().bands[0].objects.size(), 1);
        // Band 7 does not exist, so nothing is added.
        QVERIFY(!m.addFieldText(7, 0, 0, QStringLiteral("Vendas"), QStringLiteral("UF"), false));
    }
};

QTEST_MAIN(TestDesignerArrange)
#include "test_designer_arrange.moc"
