/*
 * Drives the report designer window as a user would, through its named actions, canvas clicks,
 * keys, mouse drags, property panel fields and modal editors, then checks the template the model
 * holds. A ScriptedInteraction created at the start of each test supplies the answers to message
 * boxes, file pickers and modal dialogs, and records what was asked so the test can compare texts
 * and counts. Every window gets its designer host from host(), which shares one in-memory dataset
 * and one script scope set up once in initTestCase. Some tests go on from the designed template to
 * saving, loading, preparing with ReportEngine, exporting a PDF, or running SQL on an SQLite
 * connection.
 */
#include "support/TestSupport.h"

#include "platform/core/Environment.h"
#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerPageSetup.h"
#include "platform/report/designer/DesignerQueryEditor.h"
#include "platform/report/designer/DesignerTextEditor.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/Scope.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

using namespace platform;
using namespace platform::report;
using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;

namespace {

// The screen's rows as the report component offers them ("DadosRelatorio").
class MemoryData : public ReportDataSet {
public:
    // Supplies two fixed rows under the dataset name the designer lists first, so the new data
    // band, the text editor's data tree and the printed report all see the same rows.
    MemoryData()
    {
        setName(QStringLiteral("DadosRelatorio"));
        // The names and amounts here reappear in the PDF checks of buildSaveAndPrint, so changing
        // them means changing those expected strings too.
        rows = {{QStringLiteral("Ana Souza"), 1200.5}, {QStringLiteral("Bruno Lima"), 30}};
    }
    // Two fields, matching the two names fieldName gives: index 0 is NOME and every other index is
    // VALOR.
    int fieldCount() const override { return 2; }
    QString fieldName(int i) const override { return i == 0 ? QStringLiteral("NOME") : QStringLiteral("VALOR"); }
    // The row count follows the vector, so adding rows here makes the prepared report print more
    // lines.
    int rowCount() const override { return rows.size(); }
    script::Value value(int row, int field) const override
    {
        // Field 0 gives the name as text and any other field gives the amount as a number.
        return field == 0 ? script::Value(rows[row].first) : script::Value(rows[row].second);
    }
    // Each pair holds one row's name and amount.
    QVector<QPair<QString, double>> rows;
};

using testsupport::pdfText;

// Looks one level deep only: the first top-level item whose text is parent, then its first child
// whose text is child. It returns nullptr when either is missing, and callers treat that as a
// reason to reject the modal dialog.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& parent, const QString& child)
{
    // Every top-level item is tried, so several groups with the same title are all searched.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        if (top->text(0) != parent)
            continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->text(0) == child)
                return top->child(k);
    }
    // Neither the group nor the entry was found.
    return nullptr;
}

// Clicks the canvas at a point of a band (lengths from the band's top-left corner).
void clickBand(DesignerCanvas* canvas, int band, Length x, Length y)
{
    // toWidget turns band-relative lengths into widget pixels, so tests can say where to click in
    // design units whatever the zoom or scroll.
    const QPointF p = canvas->toWidget(band, x, y);
    // A plain left click with no modifier, which places an object when an insert action is checked
    // and otherwise selects.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, p.toPoint());
}

} // namespace

// Each test builds its own DesignerWindow and ScriptedInteraction; only the scope and the dataset
// carry over between tests.
class TestDesignerGui : public QObject {
    Q_OBJECT

    std::unique_ptr<script::Scope> m_scope;
    // A member, so it outlives every window and engine that holds a pointer to it through host().
    MemoryData m_data;

    // Gives each window the shared dataset and scope; tests then add their own folders and
    // callbacks to the copy.
    DesignerHost host()
    {
        // The remaining host fields keep their defaults unless a test sets them.
        DesignerHost h;
        // A pointer to the member, so the host does not own the dataset.
        h.dataSets = {&m_data};
        // The scope is created in initTestCase, which runs before every test, so this pointer is
        // already set when a test calls host().
        h.scope = m_scope.get();
        return h;
    }

private slots:
    // Runs once before all tests and fills the scope with the functions the text editor lists.
    void initTestCase()
    {
        // Created on the heap so the member can stay empty until the test framework calls this
        // slot.
        m_scope = std::make_unique<script::Scope>(true);
        // The declaration string is what functionInfo shows, and the category groups the entry in
        // the editor's function tree.
        m_scope->addFunction(QStringLiteral("function QuotedStr(const S: string): string"),
                             [](const QString&, const script::Arguments& a) {
                                 // Wraps the first argument in single quotes, so the name Ana
                                 // Souza prints as 'Ana Souza' in the PDF check.
                                 return script::Value(QStringLiteral("'") + a[0].toText() + QStringLiteral("'"));
                             },
                             QStringLiteral("Minhas Funções"), QStringLiteral("Retorna uma String entre aspas."));
        // Always returns empty text; the tests only need it to appear under its own category in
        // the function tree.
        m_scope->addFunction(QStringLiteral("function Extenso(Numero: Real): String"),
                             [](const QString&, const script::Arguments&) { return script::Value(QString()); },
                             QStringLiteral("Funções Especiais"), QStringLiteral("Retorna o valor por extenso"));
    }

    // Builds a template through the window's own actions, keys and editors, saves it
    // under a name picked in the save dialog and prints it to a PDF.
    void buildSaveAndPrint()
    {
        // pdfText reads the exported file back as text, and without this tool the last checks
        // could not run.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext missing");
        // Declared first so it is in place before the window opens any message or dialog.
        ScriptedInteraction si;
        const QString folder = testsupport::tempFolder();
        DesignerHost h = host();
        h.saveFolder = folder;
        QStringList savedNames;
        // Records each name the window reports as saved, to show the save reached the host exactly
        // once.
        h.saved = [&](const Template&, const QString& name) { savedNames << name; };
        // A new template with no file name, so the first save has to ask for one.
        DesignerWindow w(DesignerModel::newTemplate(), QString(), h);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerCanvas* canvas = w.canvas();
        DesignerModel* m = w.model();

        // Title first and master data second, giving band indexes 0 and 1 for the clicks below.
        w.action(QStringLiteral("actAddReportTitle"))->trigger();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        QCOMPARE(m->reportTemplate().bands.size(), 2);
        // The new data band takes the only dataset the host offers.
        QCOMPARE(m->reportTemplate().bands[1].dataSet, QStringLiteral("DadosRelatorio"));

        // A title text: typed in the text editor.
        w.action(QStringLiteral("actInsertText"))->trigger();
        // The insert action stays checked until a click on the canvas places the object.
        QVERIFY(w.action(QStringLiteral("actInsertText"))->isChecked());
        // The click at 105 and 45 lands on 100 and 40, the nearest grid points below, as the next
        // checks expect.
        clickBand(canvas, 0, 105, 45);
        // Placing one object ends insert mode, so the next click selects again.
        QVERIFY(!w.action(QStringLiteral("actInsertText"))->isChecked());
        QCOMPARE(m->selection(), (DesignerSelection{0, 0}));
        QCOMPARE(m->selectedObject()->left, Length(100)); // snapped to the 2 mm grid
        QCOMPARE(m->selectedObject()->top, Length(40));
        // The handler runs in place of the modal editor: it sets the text and returns Accepted, so
        // the window takes that text.
        si.onModal([](QDialog* d) {
            auto* editor = qobject_cast<DesignerTextEditor*>(d);
            editor->setText(QStringLiteral("Relatório de Vendas"));
            return int(QDialog::Accepted);
        });
        w.action(QStringLiteral("actEditText"))->trigger();
        QCOMPARE(m->selectedObject()->text, QStringLiteral("Relatório de Vendas"));

        // Arrow keys move by a grid step, Shift+arrow resizes; undo takes the steps back.
        canvas->setFocus();
        // One grid step is 20 units: Right moves left from 100 to 120 and Down moves top from 40
        // to 60.
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Down);
        QCOMPARE(m->selectedObject()->left, Length(120));
        QCOMPARE(m->selectedObject()->top, Length(60));
        // With Shift the same key grows the width by a grid step, from 400 to 420.
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(m->selectedObject()->width, Length(420));
        // With Control the move is a single unit, from 120 to 119, without snapping.
        QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(m->selectedObject()->left, Length(119));
        // One undo takes back all four keyed changes at once but leaves the earlier text edit, so
        // the key steps count as one undo step.
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->selectedObject()->left, Length(100));
        QCOMPARE(m->selectedObject()->top, Length(40));
        QCOMPARE(m->selectedObject()->width, Length(400));
        QCOMPARE(m->selectedObject()->text, QStringLiteral("Relatório de Vendas"));
        // Redo brings the keyed changes back together, giving 119 again.
        w.action(QStringLiteral("actRedo"))->trigger();
        QCOMPARE(m->selectedObject()->left, Length(119));
        // Back to 100 and 40 before the drag, so the drag's expected result starts from known
        // numbers.
        w.action(QStringLiteral("actUndo"))->trigger();

        // Dragging with the mouse moves the object by whole grid steps.
        const QRectF r = canvas->objectRect(0, 0);
        // Pressing inside the object grabs it for a move instead of a handle resize.
        const QPoint from = r.center().toPoint();
        const double ppl = canvas->pixelsPerLength();
        // int() truncates the pixel distance, so the move lands slightly under 60 units; snapping
        // still gives exactly 100 plus 60.
        const QPoint to = from + QPoint(int(60 * ppl), 0);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        // The move is sent by hand with the left button in the buttons field, because the canvas
        // treats a move as a drag only while that button is down.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
        // Only left changes, since the drag was horizontal.
        QCOMPARE(m->selectedObject()->left, Length(160));
        QCOMPARE(m->selectedObject()->top, Length(40));

        // A data text: a field and a function inserted from the editor's trees.
        w.action(QStringLiteral("actInsertText"))->trigger();
        // The click at 0,0 of band 1 makes the first object of the data band.
        clickBand(canvas, 1, 0, 0);
        QCOMPARE(m->selection(), (DesignerSelection{1, 0}));
        QString info;
        // Builds the text through the editor's own trees rather than by typing, and rejects if an
        // expected tree entry is missing so the text checks then fail.
        si.onModal([&](QDialog* d) {
            auto* editor = qobject_cast<DesignerTextEditor*>(d);
            // Clears any default text so the result holds only what is inserted below.
            editor->setText(QString());
            QTreeWidgetItem* field = findItem(editor->dataTree(), QStringLiteral("DadosRelatorio"), QStringLiteral("NOME"));
            if (!field)
                return int(QDialog::Rejected);
            // Double-clicking a field inserts it in square brackets, the first part of the
            // expected text.
            emit editor->dataTree()->itemDoubleClicked(field, 0);
            editor->editor()->insertPlainText(QStringLiteral(" - "));
            QTreeWidgetItem* fn = findItem(editor->functionTree(), QStringLiteral("Minhas Funções"), QStringLiteral("QuotedStr"));
            if (!fn || !findItem(editor->functionTree(), QStringLiteral("Funções Especiais"), QStringLiteral("Extenso")))
                return int(QDialog::Rejected);
            // Selecting the function fills functionInfo with its declaration and description on
            // two lines.
            editor->functionTree()->setCurrentItem(fn);
            info = editor->functionInfo();
            // The function is inserted as a bracketed call with the cursor left inside the
            // parentheses, so the next insert becomes its argument, as the expected text shows.
            emit editor->functionTree()->itemDoubleClicked(fn, 0);
            editor->editor()->insertPlainText(QStringLiteral("<DadosRelatorio.\"NOME\">"));
            return int(QDialog::Accepted);
        });
        w.action(QStringLiteral("actEditText"))->trigger();
        QCOMPARE(info, QStringLiteral("function QuotedStr(const S: string): string\nRetorna uma String entre aspas."));
        QCOMPARE(m->selectedObject()->text,
                 QStringLiteral("[DadosRelatorio.\"NOME\"] - [QuotedStr(<DadosRelatorio.\"NOME\">)]"));
        // The title marks unsaved changes with a trailing space and asterisk.
        QVERIFY(w.windowTitle().endsWith(QLatin1String(" *")));

        // Saving a design without a name asks for one in the save folder.
        const QString path = QDir(folder).filePath(QStringLiteral("vendas"));
        // Primes the file dialog answer before the save that will ask for it.
        si.pickFile(path);
        w.action(QStringLiteral("actSave"))->trigger();
        QCOMPARE(si.fileRequests().size(), 1);
        // The save dialog opens in the host's save folder.
        QCOMPARE(si.fileRequests()[0].folder, folder);
        // The picked name had no extension, so .fr3 is appended.
        QCOMPARE(w.fileName(), path + QStringLiteral(".fr3"));
        QCOMPARE(savedNames, QStringList{path + QStringLiteral(".fr3")});
        // A successful save clears the modified flag and the title mark.
        QVERIFY(!w.model()->isModified());
        QVERIFY(!w.windowTitle().endsWith(QLatin1String(" *")));

        // Closing an unchanged design asks nothing.
        w.action(QStringLiteral("actClose"))->trigger();
        // Close on an unchanged design shows no question and ends the dialog as rejected.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(si.messages().isEmpty());

        // The saved file prints what was designed.
        ReportEngine engine;
        // The file written by the designer is loaded again, so the print checks what was saved
        // rather than the model in memory.
        engine.setTemplate(loadTemplate(w.fileName()), w.fileName());
        engine.setScope(m_scope.get());
        engine.addDataSet(&m_data);
        // Two short rows and a title fit on one page.
        const PreparedReport prepared = engine.prepare();
        QCOMPARE(prepared.pages.size(), 1);
        const QString pdf = QDir(folder).filePath(QStringLiteral("vendas.pdf"));
        PdfExport::write(prepared, pdf);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Relatório de Vendas")), qPrintable(text));
        // Each row prints the field, the separator and the quoted field from QuotedStr.
        QVERIFY2(text.contains(QStringLiteral("Ana Souza - 'Ana Souza'")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Bruno Lima - 'Bruno Lima'")), qPrintable(text));
    }

    // A new design named without folder is saved in the save folder, and the component follows it.
    void newDesignSavesIntoTheSaveFolder()
    {
        ScriptedInteraction si;
        // A subfolder of the temp folder, made before the window so saving can write there.
        const QString folder = testsupport::tempFolder() + QStringLiteral("/novo");
        QDir().mkpath(folder);
        DesignerHost h = host();
        h.saveFolder = folder + QStringLiteral("/REL_142501.FR3"); // a file path in place of a folder
        h.openFolder = h.saveFolder;
        QString component;
        h.saved = [&](const Template&, const QString& name) { component = name; };
        // The window starts with a bare file name, which the first save completes with the save
        // folder.
        DesignerWindow w(DesignerModel::newTemplate(), QStringLiteral("REL_142501.FR3"), h);
        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        w.action(QStringLiteral("actSave"))->trigger();
        const QString expected = folder + QStringLiteral("/REL_142501.FR3");
        QCOMPARE(w.fileName(), expected);
        // The host's saved callback gets the full path.
        QCOMPARE(component, expected);
        QVERIFY(QFile::exists(expected));
        // The name was already known, so no file dialog was shown.
        QVERIFY(si.fileRequests().isEmpty());

        // "Salvar como" starts in that folder and proposes the name.
        si.pickFile(QString());
        w.action(QStringLiteral("actSaveAs"))->trigger();
        QCOMPARE(si.fileRequests().size(), 1);
        QCOMPARE(si.fileRequests()[0].folder, folder);
        // The proposed name is the current file's name without its folder.
        QCOMPARE(si.fileRequests()[0].fileName, QStringLiteral("REL_142501.FR3"));
        QCOMPARE(component, expected);

        // "Abrir" starts in the open folder and loads the chosen file.
        Template other = DesignerModel::newTemplate();
        other.settings.title = QStringLiteral("Outro");
        const QString otherPath = folder + QStringLiteral("/OUTRO.FR3");
        // Written directly to disk so opening it loads a template that differs from the current
        // one by its title.
        saveTemplate(other, otherPath);
        si.pickFile(otherPath);
        w.action(QStringLiteral("actOpen"))->trigger();
        QCOMPARE(si.fileRequests().last().folder, folder);
        QCOMPARE(w.model()->reportTemplate(), other);
        QCOMPARE(w.fileName(), otherPath);
        QCOMPARE(component, otherPath);
        // Opening starts a new undo history.
        QVERIFY(!w.model()->undoStack()->canUndo());
    }

    // One row per answer to the save question: whether the window then closes and whether the file
    // exists.
    void closingAChangedDesign_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("savedFile");
        QTest::newRow("yes saves") << int(ModalResult::Yes) << true << true;
        QTest::newRow("no discards") << int(ModalResult::No) << true << false;
        QTest::newRow("cancel stays") << int(ModalResult::Cancel) << false << false;
    }

    void closingAChangedDesign()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, savedFile);
        ScriptedInteraction si;
        const QString path = testsupport::tempFolder() + QStringLiteral("/fechar.fr3");
        // Removed first, so an existing file can only come from this run's save.
        QFile::remove(path);
        DesignerWindow w(DesignerModel::newTemplate(), path, host());
        w.show();
        // Adding a band marks the design changed, which makes close ask.
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        si.answer(ModalResult(answer));
        w.action(QStringLiteral("actClose"))->trigger();
        QCOMPARE(si.messages().size(), 1);
        QCOMPARE(si.messages()[0].text, QStringLiteral("O relatório foi alterado. Deseja salvar as alterações?"));
        // Yes and No both close; Cancel keeps the window open.
        QCOMPARE(!w.isVisible(), closed);
        QCOMPARE(QFile::exists(path), savedFile);
    }

    // Band order and object insertion work without showing the window.
    void bandsThroughActions()
    {
        ScriptedInteraction si;
        DesignerWindow w(DesignerModel::newTemplate(), QString(), host());
        // Objects need a band first.
        w.action(QStringLiteral("actInsertLine"))->trigger();
        QCOMPARE(si.texts(), QStringList{QStringLiteral("Insira uma banda antes de inserir objetos!")});
        QCOMPARE(w.canvas()->insertKind(), -1);

        // Added in the order footer, header, data; the checks below show each kind lands in its
        // own place, not at the end.
        w.action(QStringLiteral("actAddPageFooter"))->trigger();
        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        const Template& t = w.model()->reportTemplate();
        QCOMPARE(t.bands[0].type, BandType::PageHeader);
        QCOMPARE(t.bands[1].type, BandType::MasterData);
        QCOMPARE(t.bands[2].type, BandType::PageFooter);
        QVERIFY(w.action(QStringLiteral("actBandUp"))->isEnabled());
        // Moves the selected data band above the page header; it is then first, so Up is disabled.
        w.action(QStringLiteral("actBandUp"))->trigger();
        QCOMPARE(w.model()->reportTemplate().bands[0].type, BandType::MasterData);
        QVERIFY(!w.action(QStringLiteral("actBandUp"))->isEnabled());
        // Two steps down put it last, below the footer, so Down is disabled.
        w.action(QStringLiteral("actBandDown"))->trigger();
        w.action(QStringLiteral("actBandDown"))->trigger();
        QCOMPARE(w.model()->reportTemplate().bands[2].type, BandType::MasterData);
        QVERIFY(!w.action(QStringLiteral("actBandDown"))->isEnabled());

        // A line drawn on the band; a click on its title selects the band; Delete removes.
        w.action(QStringLiteral("actInsertLine"))->trigger();
        // Places a line on the data band at index 2.
        clickBand(w.canvas(), 2, 0, 20);
        QCOMPARE(w.model()->selectedObject()->kind, ObjectKind::Line);
        const QRectF title = w.canvas()->bandTitleRect(2);
        // A click on the band's title selects the band itself, shown by object index -1.
        QTest::mouseClick(w.canvas(), Qt::LeftButton, Qt::NoModifier, title.center().toPoint());
        QCOMPARE(w.model()->selection(), (DesignerSelection{2, -1}));
        w.canvas()->setFocus();
        // Delete on a selected band removes it together with its objects.
        QTest::keyClick(w.canvas(), Qt::Key_Delete);
        QCOMPARE(w.model()->reportTemplate().bands.size(), 2);
        // Undo brings back both the band and its line.
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(w.model()->reportTemplate().bands.size(), 3);
        QCOMPARE(w.model()->reportTemplate().bands[2].objects.size(), 1);
    }

    // Handles resize with the mouse, a band's lower edge sets its height, and the
    // property panel changes the selection in undoable steps.
    void mouseResizeAndProperties()
    {
        ScriptedInteraction si;
        DesignerWindow w(DesignerModel::newTemplate(), QString(), host());
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DesignerModel* m = w.model();
        DesignerCanvas* canvas = w.canvas();
        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        w.action(QStringLiteral("actInsertRectangle"))->trigger();
        // A rectangle placed at 200,0 of the data band.
        clickBand(canvas, 1, 200, 0);
        QCOMPARE(m->selectedObject()->kind, ObjectKind::Rectangle);
        QCOMPARE(m->selectedBand()->height, Length(200)); // grown to hold the rectangle

        const double ppl = canvas->pixelsPerLength();
        // Same press, hand-sent move and release sequence as in buildSaveAndPrint, with the
        // distance given in pixels.
        auto drag = [&](QPointF from, QPointF delta) {
            const QPoint a = from.toPoint();
            const QPoint b = (from + delta).toPoint();
            QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, a);
            QMouseEvent move(QEvent::MouseMove, QPointF(b), canvas->mapToGlobal(QPointF(b)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, b);
        };
        // The lower right handle.
        drag(canvas->objectRect(1, 0).bottomRight(), QPointF(41 * ppl, 39 * ppl));
        // Resizing from the lower right handle leaves left unchanged.
        QCOMPARE(m->selectedObject()->left, Length(200));
        QCOMPARE(m->selectedObject()->width, Length(440));
        QCOMPARE(m->selectedObject()->height, Length(240));
        // The page header's lower edge.
        const QRectF header = canvas->bandRect(0);
        // Dragging the header's lower edge down 100 units sets its height and selects that band.
        drag(QPointF(header.center().x(), header.bottom()), QPointF(0, 100 * ppl));
        QCOMPARE(m->reportTemplate().bands[0].height, Length(200));
        QCOMPARE(m->selection(), (DesignerSelection{0, -1}));

        // Properties of the selected object.
        m->select({1, 0});
        // The panel shows positions in a unit ten times the model's: 25.0 becomes 250.
        auto* left = w.findChild<QDoubleSpinBox*>(QStringLiteral("propLeft"));
        QVERIFY(left);
        left->setValue(25.0);
        QCOMPARE(m->selectedObject()->left, Length(250));
        // Undo also refreshes the spin box, so 200 shows as 20.0.
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->selectedObject()->left, Length(200));
        QCOMPARE(left->value(), 20.0);

        // A band name already in use is refused.
        m->select({1, -1});
        auto* name = w.findChild<QLineEdit*>(QStringLiteral("propBandName"));
        QVERIFY(name);
        // The lowercase entry clashes with a name already in use, so the name stays and the field
        // is reset to it.
        name->setText(QStringLiteral("pageheader1"));
        // setText alone does not emit editingFinished, so the test emits it to make the panel
        // apply.
        emit name->editingFinished();
        QCOMPARE(m->selectedBand()->name, QStringLiteral("MasterData1"));
        QCOMPARE(name->text(), QStringLiteral("MasterData1"));
        QCOMPARE(si.texts(), QStringList{QStringLiteral("Já existe uma banda ou objeto com o nome \"pageheader1\"!")});
        name->setText(QStringLiteral("Itens"));
        emit name->editingFinished();
        QCOMPARE(m->selectedBand()->name, QStringLiteral("Itens"));

        // A data band without a dataset cannot be saved: the band is shown and nothing is written.
        auto* dataSet = w.findChild<QComboBox*>(QStringLiteral("propBandDataSet"));
        QVERIFY(dataSet);
        dataSet->setCurrentText(QString());
        // setCurrentText does not emit editingFinished either; the signal comes from the combo's
        // line edit.
        emit dataSet->lineEdit()->editingFinished();
        QVERIFY(m->selectedBand()->dataSet.isEmpty());
        m->select({0, -1});
        si.clear();
        // A file is offered, but the check before saving fails first, so no file request is made.
        si.pickFile(testsupport::tempFolder() + QStringLiteral("/nunca.fr3"));
        w.action(QStringLiteral("actSave"))->trigger();
        QCOMPARE(si.texts(), QStringList{QStringLiteral("Informe o conjunto de dados da banda \"Itens\"!")});
        // The save check selects the data band it complains about.
        QCOMPARE(m->selection(), (DesignerSelection{1, -1}));
        QVERIFY(si.fileRequests().isEmpty());
        QVERIFY(!QFile::exists(testsupport::tempFolder() + QStringLiteral("/nunca.fr3")));
    }

    void pageSetupAndPreview()
    {
        ScriptedInteraction si;
        DesignerHost h = host();
        int previews = 0;
        Template previewed;
        // Counts the calls and keeps the template handed to preview, to compare it with the model.
        h.preview = [&](const Template& t, const QString&) {
            ++previews;
            previewed = t;
        };
        DesignerWindow w(DesignerModel::newTemplate(), QString(), h);
        // The handler fills in the page setup dialog and accepts it.
        si.onModal([](QDialog* d) {
            auto* setup = qobject_cast<DesignerPageSetup*>(d);
            setup->setPaper(QStringLiteral("A5"));
            setup->setOrientation(Orientation::Landscape);
            setup->setMargins(5, 6, 7, 8);
            setup->accept();
            return setup->result();
        });
        w.action(QStringLiteral("actPageSetup"))->trigger();
        const PageSettings& p = w.model()->reportTemplate().page;
        QCOMPARE(p.paper, QStringLiteral("A5"));
        // width keeps A5's short side of 1480, while pageWidth gives 2100 for landscape.
        QCOMPARE(p.width, Length(1480));
        QCOMPARE(p.pageWidth(), Length(2100));
        // Each margin value given is stored as ten length units: 5 becomes 50 and 8 becomes 80.
        QCOMPARE(p.marginLeft, Length(50));
        QCOMPARE(p.marginBottom, Length(80));

        // Margins that leave no room are refused.
        si.onModal([](QDialog* d) {
            auto* setup = qobject_cast<DesignerPageSetup*>(d);
            setup->setMargins(150, 10, 150, 10);
            setup->accept();
            return setup->result();
        });
        w.action(QStringLiteral("actPageSetup"))->trigger();
        // Margins that leave no room are refused with one message, and the left margin stays at
        // 50.
        QCOMPARE(w.model()->reportTemplate().page.marginLeft, Length(50));
        QCOMPARE(si.texts().size(), 1);

        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(previews, 1);
        // The preview receives the current template from the model.
        QCOMPARE(previewed, w.model()->reportTemplate());
    }

    void queryEditorRunsOnTheConnection()
    {
        ScriptedInteraction si;
        const QString connName = QStringLiteral("designer_queries");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
            // An in-memory SQLite database exists only while a connection to it is open, so the
            // table lives as long as the named connection.
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE CLIENTES (CODIGO INTEGER, NOME VARCHAR(40), SALDO REAL)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO CLIENTES VALUES (1, 'Ana', 10.5)")));
        }
        DesignerHost h = host();
        // The editor asks the host for the connection by name each time it runs a query.
        h.connection = [connName] { return QSqlDatabase::database(connName); };
        {
        DesignerWindow w(DesignerModel::newTemplate(), QString(), h);

        QStringList columns;
        si.onModal([&](QDialog* d) {
            auto* editor = qobject_cast<DesignerQueryEditor*>(d);
            editor->addQuery();
            editor->nameEdit()->setText(QStringLiteral("Clientes"));
            // The trailing semicolon is accepted; the run then lists only the two selected
            // columns.
            editor->sqlEdit()->setPlainText(QStringLiteral("SELECT CODIGO, NOME FROM CLIENTES;"));
            if (!editor->runQuery())
                return int(QDialog::Rejected);
            columns = editor->columnNames();
            // A failing query is reported and lists nothing.
            editor->addQuery();
            editor->sqlEdit()->setPlainText(QStringLiteral("SELECT * FROM NAO_EXISTE"));
            if (editor->runQuery())
                return int(QDialog::Rejected);
            // Removing the failing query leaves only Clientes to be taken when the dialog is
            // accepted.
            editor->removeQuery();
            editor->accept();
            return editor->result();
        });
        w.action(QStringLiteral("actQueries"))->trigger();
        QCOMPARE(columns, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
        QCOMPARE(si.messages().size(), 1);
        QVERIFY(si.messages()[0].text.contains(QStringLiteral("NAO_EXISTE")));
        QCOMPARE(w.model()->reportTemplate().queries.size(), 1);
        QCOMPARE(w.model()->reportTemplate().queries[0].name, QStringLiteral("Clientes"));

        // The text editor offers the query's fields, and a data band may run over it.
        const QVector<DesignerDataSet> sets = w.dataSetFields();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[0].name, QStringLiteral("DadosRelatorio"));
        QCOMPARE(sets[0].fields, (QStringList{QStringLiteral("NOME"), QStringLiteral("VALOR")}));
        QCOMPARE(sets[1].name, QStringLiteral("Clientes"));
        QCOMPARE(sets[1].fields, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));

        // Names are checked before the queries are taken.
        si.clear();
        si.onModal([&](QDialog* d) {
            auto* editor = qobject_cast<DesignerQueryEditor*>(d);
            editor->addQuery();
            // Differs from the host dataset only in case and is still refused, with the message
            // quoting the name as typed.
            editor->nameEdit()->setText(QStringLiteral("dadosrelatorio"));
            editor->sqlEdit()->setPlainText(QStringLiteral("SELECT 1"));
            editor->accept();
            return editor->result();
        });
        w.action(QStringLiteral("actQueries"))->trigger();
        QCOMPARE(si.texts(), QStringList{QStringLiteral("O nome \"dadosrelatorio\" já é usado pelos dados do sistema!")});
        // The refused edit changes nothing: the single earlier query remains.
        QCOMPARE(w.model()->reportTemplate().queries.size(), 1);
        }
        // Safe to call only now, after every handle using the connection is gone.
        QSqlDatabase::removeDatabase(connName);
    }
};

// Creates the application the window needs and runs every private slot in declaration order.
QTEST_MAIN(TestDesignerGui)
#include "test_designer_gui.moc"
