// The designer's insert entries and property editors of check boxes, rich texts, barcodes,
// charts, cross-tabs and gradients, driven through the window's actions and widgets.
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

using namespace platform;
using namespace platform::report;

namespace {

// Converts a point given in report lengths within a band into canvas pixels through toWidget, so
// the tests place clicks by design coordinates instead of by screen layout.
void clickBand(DesignerCanvas* canvas, int band, Length x, Length y)
{
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->toWidget(band, x, y).toPoint());
}

template <typename T>
T* find(QWidget& w, const char* name)
{
    // Returns the first descendant of type T with that object name, or nullptr when none matches.
    return w.findChild<T*>(QString::fromLatin1(name));
}

// setText does not emit editingFinished in Qt, so the signal is raised by hand to make the
// property panel commit the value as if the user had left the field.
void typeInto(QLineEdit* e, const QString& text)
{
    e->setText(text);
    emit e->editingFinished();
}

// setCurrentIndex emits only currentIndexChanged, while activated is sent only on user choice, so
// it is emitted by hand for the panels that listen to activated.
void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

// Each of the six kinds is inserted into one report title band, then its property editor is
// exercised and the stored object is read back from the model.
class TestDesignerObjects : public QObject {
    Q_OBJECT

private slots:
    void insertAndEdit()
    {
        ui::ScriptedInteraction si;
        DesignerWindow w(DesignerModel::newTemplate(), QString(), DesignerHost());
        w.resize(1100, 800);
        w.show();
        // Clicks are mapped through the canvas geometry, so the window must be exposed and laid
        // out before the first one.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerModel* m = w.model();
        // The report title becomes band 0, the band every insertion below clicks into.
        w.action(QStringLiteral("actAddReportTitle"))->trigger();

        // Each insert entry puts its kind where the canvas is clicked, then unchecks itself.
        const struct {
            const char* action;
            ObjectKind kind;
        } inserts[] = {{"actInsertCheckBox", ObjectKind::CheckBox}, {"actInsertRichText", ObjectKind::RichText},
                       {"actInsertBarcode", ObjectKind::Barcode},   {"actInsertChart", ObjectKind::Chart},
                       {"actInsertCrossTab", ObjectKind::CrossTab}, {"actInsertRectangle", ObjectKind::Rectangle}};
        // Each insertion lands 100 lengths right of the previous one (x = 20, 120, ..., 520, y =
        // 2), so no click falls on an object already placed.
        int n = 0;
        for (const auto& in : inserts) {
            QAction* a = w.action(QString::fromLatin1(in.action));
            QVERIFY2(a, in.action);
            a->trigger();
            // The armed insert action stays checked until a click places its object; afterwards
            // the new object is the selection.
            QVERIFY(a->isChecked());
            clickBand(w.canvas(), 0, 20 + 100 * n, 2);
            QVERIFY(!a->isChecked());
            QCOMPARE(m->selectedObject()->kind, in.kind);
            ++n;
        }
        // Objects of band 0 are indexed in insertion order: 0 check box, 1 rich text, 2 barcode, 3
        // chart, 4 cross-tab, 5 rectangle.
        auto select = [&](int k) { m->select(DesignerSelection{0, k}); };

        // Check box: expression and mark.
        select(0);
        typeInto(find<QLineEdit>(w, "propCheckExpression"), QStringLiteral("<DadosRelatorio.\"ATIVO\">"));
        // Index 1 of the mark list is expected to map to CheckBoxSettings::Cross.
        choose(find<QComboBox>(w, "propCheckMark"), 1);
        QCOMPARE(m->selectedObject()->checkBox.expression, QStringLiteral("<DadosRelatorio.\"ATIVO\">"));
        QCOMPARE(m->selectedObject()->checkBox.mark, CheckBoxSettings::Cross);

        // Rich text: bold applied to the selection, kept as the subset.
        select(1);
        auto* rich = find<QTextEdit>(w, "propRichText");
        QVERIFY(rich->isVisible());
        rich->setPlainText(QStringLiteral("Total geral"));
        QTextCursor c = rich->textCursor();
        // The anchor at 0 and position 5 select the word "Total", the only part the bold button
        // should affect.
        c.setPosition(0);
        c.setPosition(5, QTextCursor::KeepAnchor);
        rich->setTextCursor(c);
        QTest::mouseClick(find<QPushButton>(w, "propRichBold"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(w, "propRichApply"), Qt::LeftButton);
        // After Apply the model holds only the reduced markup with the bold run, not the full HTML
        // document Qt's toHtml produces.
        QCOMPARE(m->selectedObject()->text, QStringLiteral("<p><b>Total</b> geral</p>"));
        // A rich text naming a picture and a style sheet on disk: the editor reads neither.
        QTemporaryDir dir;
        const QUrl pictureUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("foto.png")));
        const QUrl sheetUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("estilo.css")));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(pictureUrl.toLocalFile()));
        QFile css(sheetUrl.toLocalFile());
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("p { color: red }");
        css.close();
        // A copy of the selected rich text whose markup imports the style sheet and shows the
        // image by file URL.
        ReportObject hostile = *m->selectedObject();
        hostile.text = QStringLiteral("<style>@import url(%1);</style><p>Foto <img src=\"%2\"></p>")
                           .arg(sheetUrl.toString(), pictureUrl.toString());
        QVERIFY(m->setObject(0, 1, hostile, QStringLiteral("texto")));
        rich->setHtml(hostile.text);
        // On a cache miss QTextDocument::resource asks loadResource, so an invalid result means
        // even a direct request gets nothing from either file, while the plain text still shows.
        QVERIFY(!rich->document()->resource(QTextDocument::ImageResource, pictureUrl).isValid());
        QVERIFY(!rich->document()->resource(QTextDocument::StyleSheetResource, sheetUrl).isValid());
        QVERIFY(rich->toPlainText().startsWith(QStringLiteral("Foto")));

        // Barcode: type and data.
        select(2);
        auto* type = find<QComboBox>(w, "propBarcodeType");
        // The type is chosen by its item data rather than its position, so reordering the list
        // keeps this step working.
        choose(type, type->findData(QStringLiteral("qr")));
        typeInto(find<QLineEdit>(w, "propBarcodeData"), QStringLiteral("[<DadosRelatorio.\"EAN\">]"));
        QCOMPARE(m->selectedObject()->barcode.type, QStringLiteral("qr"));
        QCOMPARE(m->selectedObject()->text, QStringLiteral("[<DadosRelatorio.\"EAN\">]"));

        // Chart: type, dataset and fields.
        select(3);
        // Index 2 of the chart type list is expected to be ChartSettings::Pie.
        choose(find<QComboBox>(w, "propChartType"), 2);
        auto* dataSet = find<QComboBox>(w, "propObjectDataSet");
        // The dataset box is editable, so typed text is committed through its inner line edit's
        // editingFinished.
        dataSet->setEditText(QStringLiteral("Vendas"));
        emit dataSet->lineEdit()->editingFinished();
        typeInto(find<QLineEdit>(w, "propChartCategory"), QStringLiteral("REGIAO"));
        // The list is split on ';' with entries trimmed and empty ones dropped: "VALOR; META ;"
        // gives exactly VALOR and META.
        typeInto(find<QLineEdit>(w, "propChartValues"), QStringLiteral("VALOR; META ;"));
        const ChartSettings chart = m->selectedObject()->chart;
        QCOMPARE(chart.type, ChartSettings::Pie);
        QCOMPARE(chart.dataSet, QStringLiteral("Vendas"));
        QCOMPARE(chart.categoryField, QStringLiteral("REGIAO"));
        QCOMPARE(chart.valueFields, QStringList({"VALOR", "META"}));

        // Cross-tab: fields and the calculation.
        select(4);
        typeInto(find<QLineEdit>(w, "propCrossRows"), QStringLiteral("REGIAO;CIDADE"));
        typeInto(find<QLineEdit>(w, "propCrossColumns"), QStringLiteral("ANO"));
        typeInto(find<QLineEdit>(w, "propCrossValue"), QStringLiteral("VALOR"));
        // Index 2 of the aggregate list is expected to be CrossTabSettings::Average.
        choose(find<QComboBox>(w, "propCrossAggregate"), 2);
        const CrossTabSettings cross = m->selectedObject()->crossTab;
        QCOMPARE(cross.rowFields, QStringList({"REGIAO", "CIDADE"}));
        QCOMPARE(cross.columnFields, QStringList({"ANO"}));
        QCOMPARE(cross.aggregate, CrossTabSettings::Average);

        // Rectangle: a gradient, undone in one step.
        select(5);
        find<QCheckBox>(w, "propGradient")->setChecked(true);
        choose(find<QComboBox>(w, "propGradientDirection"), 1);
        QVERIFY(m->selectedObject()->gradient.isSet());
        QCOMPARE(m->selectedObject()->gradient.direction, Gradient::Vertical);
        w.action(QStringLiteral("actUndo"))->trigger();
        w.action(QStringLiteral("actUndo"))->trigger();
        // The check reads the template itself rather than the selection, so it shows what the
        // undos left stored.
        QVERIFY(!m->reportTemplate().bands[0].objects[5].gradient.isSet());
        // The cross-tab editors are hidden because the selection is no longer a cross-tab.
        QVERIFY(!find<QLineEdit>(w, "propCrossRows")->isVisible());
    }
};

// QTEST_MAIN builds the QApplication that the widgets and the QTest events require.
QTEST_MAIN(TestDesignerObjects)
#include "test_designer_objects.moc"
