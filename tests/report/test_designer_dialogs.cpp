// The designer's dialog pages, driven through the window's own actions, canvas and property
// panel: a page added with its buttons, controls inserted by a click, moved and resized with
// the mouse and the keys, their properties edited (a name or value the file cannot hold is
// refused), removed, every step undoable, and the design written and read back.
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerCheck.h"
#include "platform/report/designer/DesignerDialogCanvas.h"
#include "platform/report/designer/DesignerDialogPanel.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QUndoStack>

using namespace platform;
using namespace platform::report;
using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;

namespace {

void dragMouse(QWidget* w, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

template <class W>
W* field(DesignerWindow& window, const char* name)
{
    W* w = window.dialogPanel()->findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no field %s", name);
    return w;
}

} // namespace

class TestDesignerDialogs : public QObject {
    Q_OBJECT

private slots:
    void editPagesAndControls()
    {
        ScriptedInteraction seam;
        Template start = DesignerModel::newTemplate();
        Band b;
        b.type = BandType::MasterData;
        b.name = QStringLiteral("Dados");
        b.dataSet = QStringLiteral("DadosRelatorio");
        b.height = 100;
        start.bands << b;
        DesignerWindow window(start, QString(), DesignerHost());
        window.show();
        DesignerModel* model = window.model();
        DesignerDialogCanvas* canvas = window.dialogCanvas();
        QVERIFY(!window.action(QStringLiteral("actInsertDialogEdit"))->isEnabled()); // the report's page is shown

        // A new page: OK and Cancel already on it, its tab shown.
        window.action(QStringLiteral("actAddDialogPage"))->trigger();
        QCOMPARE(model->reportTemplate().dialogs.size(), 1);
        const DialogPage& page = model->reportTemplate().dialogs[0];
        QCOMPARE(page.controls.size(), 2);
        QCOMPARE(page.controls[0].kind, DialogControlKind::OkButton);
        QCOMPARE(page.controls[1].kind, DialogControlKind::CancelButton);
        QCOMPARE(window.pageTabs()->count(), 2);
        QCOMPARE(window.pageTabs()->currentIndex(), 1);
        QVERIFY(canvas->isVisible());
        QVERIFY(window.action(QStringLiteral("actInsertDialogEdit"))->isEnabled());

        // An edit box placed by a click (snapped to the grid) and selected.
        window.action(QStringLiteral("actInsertDialogEdit"))->trigger();
        QVERIFY(window.action(QStringLiteral("actInsertDialogEdit"))->isChecked());
        const double s = canvas->pixelsPerLength();
        const QPointF at = canvas->pageRect().topLeft() + QPointF(203 * s, 98 * s);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
        QVERIFY(!window.action(QStringLiteral("actInsertDialogEdit"))->isChecked());
        QCOMPARE(model->reportTemplate().dialogs[0].controls.size(), 3);
        const int edit = 2;
        QCOMPARE(model->currentControl(), edit);
        DialogControl c = *model->dialogControl(0, edit);
        QCOMPARE(c.kind, DialogControlKind::Edit);
        QCOMPARE(c.left, 200);
        QCOMPARE(c.top, 100);
        QVERIFY(!c.name.isEmpty());

        // Moved and resized with the mouse, then moved with a key: one undo step each.
        const int steps = model->undoStack()->count();
        dragMouse(canvas, canvas->controlRect(edit).center().toPoint(),
                  (canvas->controlRect(edit).center() + QPointF(100 * s, 40 * s)).toPoint());
        c = *model->dialogControl(0, edit);
        QCOMPARE(c.left, 300);
        QCOMPARE(c.top, 140);
        dragMouse(canvas, canvas->handleRect(edit).center().toPoint(),
                  (canvas->handleRect(edit).center() + QPointF(200 * s, 0)).toPoint());
        QCOMPARE(model->dialogControl(0, edit)->width, c.width + 200);
        QTest::keyClick(canvas, Qt::Key_Down);
        QCOMPARE(model->dialogControl(0, edit)->top, 140 + model->gridSize());
        QCOMPARE(model->undoStack()->count(), steps + 3);
        model->undoStack()->undo();
        QCOMPARE(model->dialogControl(0, edit)->top, 140);

        // The property panel: a name and a value the file can hold; others refused.
        field<QLineEdit>(window, "dlgName")->setText(QStringLiteral("edtCliente"));
        field<QLineEdit>(window, "dlgValue")->setText(QStringLiteral("Ana"));
        field<QCheckBox>(window, "dlgRequired")->setChecked(true);
        window.dialogPanel()->apply();
        c = *model->dialogControl(0, edit);
        QCOMPARE(c.name, QStringLiteral("edtCliente"));
        QCOMPARE(c.value, QStringLiteral("Ana"));
        QVERIFY(c.required);
        field<QLineEdit>(window, "dlgName")->setText(QStringLiteral("Dados")); // a band's name
        window.dialogPanel()->apply();
        field<QComboBox>(window, "dlgValueType")->setCurrentIndex(1); // integer: "Ana" is none
        window.dialogPanel()->apply();
        QCOMPARE(*model->dialogControl(0, edit), c);
        QCOMPARE(field<QLineEdit>(window, "dlgName")->text(), QStringLiteral("edtCliente"));
        QCOMPARE(seam.messages().size(), 2);
        QVERIFY2(seam.texts().at(0).contains(QStringLiteral("\"Dados\"")), qPrintable(seam.texts().join(u'|')));
        QVERIFY2(seam.texts().at(1).contains(QStringLiteral("não é um número inteiro")), qPrintable(seam.texts().at(1)));

        // A combo box: its items one a line, its value one of them.
        window.action(QStringLiteral("actInsertDialogComboBox"))->trigger();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, (canvas->pageRect().topLeft() + QPointF(200 * s, 300 * s)).toPoint());
        const int combo = 3;
        QCOMPARE(model->currentControl(), combo);
        field<QPlainTextEdit>(window, "dlgItems")->setPlainText(QStringLiteral("Norte\nSul\n"));
        field<QLineEdit>(window, "dlgValue")->setText(QStringLiteral("Sul"));
        window.dialogPanel()->apply();
        QCOMPARE(model->dialogControl(0, combo)->items, QStringList({QStringLiteral("Norte"), QStringLiteral("Sul")}));
        QCOMPARE(model->dialogControl(0, combo)->value, QStringLiteral("Sul"));

        // The page itself: selected by a click on an empty place.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, (canvas->pageRect().bottomRight() - QPointF(3, 3)).toPoint());
        QCOMPARE(model->currentControl(), -1);
        field<QLineEdit>(window, "dlgCaption")->setText(QStringLiteral("Filtro das vendas"));
        field<QDoubleSpinBox>(window, "dlgWidth")->setValue(120);
        window.dialogPanel()->apply();
        QCOMPARE(model->reportTemplate().dialogs[0].caption, QStringLiteral("Filtro das vendas"));
        QCOMPARE(model->reportTemplate().dialogs[0].width, 1200);

        // A band renamed as a control: the design cannot be saved.
        QVERIFY(findDesignProblem(model->reportTemplate(), {}).isEmpty());
        Template clash = model->reportTemplate();
        clash.bands[0].name = QStringLiteral("EDTCLIENTE");
        const DesignProblem problem = findDesignProblem(clash, {});
        QVERIFY(problem.blocksSave);
        QVERIFY2(problem.text.contains(QStringLiteral("\"edtCliente\"")), qPrintable(problem.text));

        // Written and read back as designed.
        const Template designed = model->reportTemplate();
        QVERIFY(parseTemplate(serializeTemplate(designed), QStringLiteral("D.FR3")) == designed);

        // Delete removes the selected control; the report's tab shows the bands again.
        model->selectControl(combo);
        window.action(QStringLiteral("actDelete"))->trigger();
        QCOMPARE(model->reportTemplate().dialogs[0].controls.size(), 3);
        QCOMPARE(model->reportTemplate().bands.size(), 1);
        window.pageTabs()->setCurrentIndex(0);
        QCOMPARE(model->currentDialog(), -1);
        QVERIFY(window.canvas()->isVisible());
        window.pageTabs()->setCurrentIndex(1);
        QCOMPARE(model->currentDialog(), 0);

        // Removing the page asks first.
        seam.answer(ModalResult::No);
        window.action(QStringLiteral("actRemoveDialogPage"))->trigger();
        QCOMPARE(model->reportTemplate().dialogs.size(), 1);
        seam.answer(ModalResult::Yes);
        window.action(QStringLiteral("actRemoveDialogPage"))->trigger();
        QVERIFY(model->reportTemplate().dialogs.isEmpty());
        QCOMPARE(window.pageTabs()->count(), 1);
        model->undoStack()->undo();
        QCOMPARE(model->reportTemplate().dialogs.size(), 1);
        QCOMPARE(window.pageTabs()->count(), 2);
        seam.answer(ModalResult::No); // the changed design is not saved on closing
        window.reject();
    }
};

QTEST_MAIN(TestDesignerDialogs)
#include "test_designer_dialogs.moc"
