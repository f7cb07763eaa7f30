/*
 * Drives the report designer window end to end against an in-memory two-row dataset, a script
 * scope with one custom function, and a shared SQLite in-memory connection, all handed to each
 * window through host(). ScriptedInteraction answers the modal dialogs each test meets and records
 * every message, so tests assert on what the user would have been told. Most tests act only
 * through actions, mouse and key events, then read the results back from the window's
 * DesignerModel, its undo actions, a saved file or a rendered PDF. initTestCase must run before
 * the other slots, because host() and the text editor use the scope it creates.
 */
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerDataTree.h"
#include "platform/report/designer/DesignerFieldPicker.h"
#include "platform/report/designer/DesignerPropertyPanel.h"
#include "platform/report/designer/DesignerProtectionDialog.h"
#include "platform/report/designer/DesignerTextEditor.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateProtection.h"
#include "platform/report/ReportData.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/Scope.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCursor>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

using namespace platform;
using namespace platform::report;
using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;

namespace {

// Fixed table named DadosRelatorio with fields NOME and UF and rows Ana/SP and Bruno/RJ.
class MemoryData : public ReportDataSet {
public:
    MemoryData() { setName(QStringLiteral("DadosRelatorio")); }
    int fieldCount() const override { return 2; }
    // Any index other than 0 is reported as UF.
    QString fieldName(int i) const override { return i == 0 ? QStringLiteral("NOME") : QStringLiteral("UF"); }
    int rowCount() const override { return 2; }
    script::Value value(int row, int field) const override
    {
        // Indexed directly, so row and field must each be 0 or 1.
        static const char* cells[2][2] = {{"Ana", "SP"}, {"Bruno", "RJ"}};
        return script::Value(QString::fromLatin1(cells[row][field]));
    }
};

// Band types joined by commas in band order, e.g. "groupHeader,masterData,groupFooter", so a test
// can check both which bands exist and where.
QString typesOf(const Template& t)
{
    QStringList names;
    for (const Band& b : t.bands)
        names << bandTypeName(b.type);
    return names.join(QLatin1Char(','));
}

QPoint centreOf(DesignerCanvas* canvas, int band, int object)
{
    // Pixel centre of the object's rectangle on the canvas, where a click is sure to hit that
    // object.
    return canvas->objectRect(band, object).center().toPoint();
}

void dragMouse(DesignerCanvas* canvas, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = {})
{
    QTest::mousePress(canvas, Qt::LeftButton, mods, from);
    // A single hand-made move with LeftButton in its buttons state sits between press and release,
    // so the canvas sees a drag with the button held down to the end point.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     mods);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, mods, to);
}

// A field of the data tree dropped on a band at a point of it (lengths), as a drag ends.
void dropField(DesignerWindow& w, const QString& dataSet, const QString& field, int band, Length x, Length y,
               Qt::KeyboardModifiers mods = {})
{
    // QVERIFY inside this helper returns only from the helper, so a missing field is reported
    // while the calling test keeps going.
    QTreeWidgetItem* item = w.dataTree()->fieldItem(dataSet, field);
    QVERIFY2(item, qPrintable(dataSet + QLatin1Char('.') + field));
    // Builds the same payload a real drag of the item would carry; the unique_ptr owns it until
    // both events have been sent.
    std::unique_ptr<QMimeData> mime(w.dataTree()->dragData({item}));
    QVERIFY(mime);
    DesignerCanvas* canvas = w.canvas();
    // Placed one pixel in from the computed point, so a drop at 0,0 still falls inside the band.
    const QPointF at = canvas->toWidget(band, x, y) + QPointF(1, 1);
    // The enter event must be accepted before the drop, as in a real drag; both carry the
    // modifiers, and Ctrl asks for the title too.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(canvas, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(canvas, &drop);
    QVERIFY(drop.isAccepted());
}

using testsupport::pdfText;

ReportObject box(const QString& name, Length left, Length top, Length width, Length height)
{
    // A text object whose text equals its name, with position and size in report lengths.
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
    // Created once in initTestCase and shared by every window and editor the tests build.
    std::unique_ptr<script::Scope> m_scope;

    DesignerHost host()
    {
        DesignerHost h;
        h.dataSets = {&m_data};
        h.scope = m_scope.get();
        // The first call creates a named SQLite connection on a private in-memory database; later
        // calls reuse it, so every window runs its queries on the same connection.
        h.connection = [] {
            const QString name = QStringLiteral("designer_tools");
            if (!QSqlDatabase::contains(name)) {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(QStringLiteral(":memory:"));
                db.open();
            }
            return QSqlDatabase::database(name);
        };
        return h;
    }

    // A catalogue-like report: a query of its own, beside the component's dataset.
    static Template withQuery()
    {
        // The query selects only literals, two rows of UF and TOTAL, so it needs no tables in the
        // empty in-memory database.
        Template t = DesignerModel::newTemplate();
        t.queries = {{QStringLiteral("Vendas"),
                      QStringLiteral("SELECT 'SP' AS UF, 10.5 AS TOTAL UNION ALL SELECT 'RJ', 4.5")}};
        return t;
    }

    // A master data band of height 300 with A at (100,20) sized 200x50, B at (500,80) sized 100x30
    // and C at (1200,10) sized 300x100, plus a page footer; the arrangement tests trace these
    // numbers.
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
    void initTestCase()
    {
        m_scope = std::make_unique<script::Scope>(true);
        // The function's declaration, category and description are what the function panel and the
        // text editor show later; its body wraps the first argument in single quotes.
        m_scope->addFunction(QStringLiteral("function QuotedStr(const S: string): string"),
                             [](const QString&, const script::Arguments& a) {
                                 return script::Value(QStringLiteral("'") + a[0].toText() + QStringLiteral("'"));
                             },
                             QStringLiteral("Minhas Funções"), QStringLiteral("Retorna uma String entre aspas."));
    }

    // Beside the page: the report's own query first, then the component's dataset, each with
    // its fields; a field dropped on a band is a bound text, with Ctrl also its title above.
    void dataTreeAndDroppedFields()
    {
        ScriptedInteraction si;
        DesignerWindow w(withQuery(), QString(), host());
        w.show();
        DesignerDataTree* tree = w.dataTree();
        // The report's query Vendas comes first and the component's dataset second.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Vendas"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("DadosRelatorio"));
        QVERIFY(tree->fieldItem(QStringLiteral("Vendas"), QStringLiteral("UF")));
        QVERIFY(tree->fieldItem(QStringLiteral("Vendas"), QStringLiteral("TOTAL")));
        QVERIFY(tree->fieldItem(QStringLiteral("DadosRelatorio"), QStringLiteral("NOME")));
        // A dataset's own line is not a field: it drags nothing.
        QVERIFY(!std::unique_ptr<QMimeData>(tree->dragData({tree->topLevelItem(0)})));

        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        DesignerModel* m = w.model();
        // A new data band is bound to the first dataset in the tree, the query.
        QCOMPARE(m->reportTemplate().bands[1].dataSet, QStringLiteral("Vendas")); // not "DadosRelatorio"

        // Ctrl drop at x = 400 in the data band: a bound text there, and its title "TOTAL" in the
        // page header above at the same left.
        dropField(w, QStringLiteral("Vendas"), QStringLiteral("TOTAL"), 1, 400, 0, Qt::ControlModifier);
        // The bound field is selected afterwards, not its title.
        QCOMPARE(m->selection(), (DesignerSelection{1, 0}));
        QCOMPARE(m->selectedObject()->text, QStringLiteral("[Vendas.\"TOTAL\"]"));
        QCOMPARE(m->selectedObject()->left, Length(400));
        QCOMPARE(m->reportTemplate().bands[0].objects.size(), 1);
        QCOMPARE(m->reportTemplate().bands[0].objects[0].text, QStringLiteral("TOTAL"));
        QCOMPARE(m->reportTemplate().bands[0].objects[0].left, Length(400));

        dropField(w, QStringLiteral("Vendas"), QStringLiteral("UF"), 1, 0, 0);
        QCOMPARE(m->reportTemplate().bands[1].objects.size(), 2);
        QCOMPARE(m->reportTemplate().bands[0].objects.size(), 1); // no title without the key

        // Two undos remove all three objects, so the drop with its title counts as a single undo
        // step.
        w.action(QStringLiteral("actUndo"))->trigger();
        w.action(QStringLiteral("actUndo"))->trigger();
        QVERIFY(m->reportTemplate().bands[0].objects.isEmpty());
        QVERIFY(m->reportTemplate().bands[1].objects.isEmpty());

        // A query added later shows with its columns.
        QVector<QueryDef> queries = m->reportTemplate().queries;
        queries.append({QStringLiteral("Metas"), QStringLiteral("SELECT 1 AS META")});
        // Setting queries refreshes the tree, so the new query's column appears without reopening.
        m->setQueries(queries);
        QVERIFY(tree->fieldItem(QStringLiteral("Metas"), QStringLiteral("META")));
        // No message was raised, so both queries ran without an error being shown.
        QVERIFY(si.messages().isEmpty());
    }

    // The aggregates and the system variables are listed with the script functions, by
    // category, with their descriptions; in the text editor they insert themselves.
    void functionsByCategory()
    {
        ScriptedInteraction si;
        DesignerWindow w(withQuery(), QString(), host());
        // The panel is queried without showing the window; its items are looked up by category and
        // name.
        DesignerFunctionPanel* panel = w.functions();
        for (const char* name : {"SUM", "COUNT", "AVG", "MIN", "MAX"})
            QVERIFY2(panel->item(QStringLiteral("Agregados"), QString::fromLatin1(name)), name);
        for (const char* name : {"Page#", "TotalPages#", "Date", "Time", "Line#"})
            QVERIFY2(panel->item(QStringLiteral("Variáveis do sistema"), QString::fromLatin1(name)), name);
        QVERIFY(panel->item(QStringLiteral("Minhas Funções"), QStringLiteral("QuotedStr")));
        panel->tree()->setCurrentItem(panel->item(QStringLiteral("Agregados"), QStringLiteral("SUM")));
        // The info text is the signature line, a newline, then the description.
        QVERIFY2(panel->info().startsWith(QStringLiteral("SUM(Expressão [, BandaDeDados])\nSoma a expressão")),
                 qPrintable(panel->info()));
        panel->tree()->setCurrentItem(panel->item(QStringLiteral("Variáveis do sistema"), QStringLiteral("TotalPages#")));
        QCOMPARE(panel->info(), QStringLiteral("TotalPages#\nTotal de páginas do relatório."));
        panel->tree()->setCurrentItem(panel->item(QStringLiteral("Minhas Funções"), QStringLiteral("QuotedStr")));
        QCOMPARE(panel->info(), QStringLiteral("function QuotedStr(const S: string): string\nRetorna uma String entre aspas."));

        w.action(QStringLiteral("actAddMasterData"))->trigger();
        // The new text object becomes the selection that actEditText opens in the editor.
        w.model()->addObject(0, ObjectKind::Text, {0, 0, 0, 0});
        // If SUM is missing the dialog is rejected, leaving the text unchanged so the compare
        // below fails.
        si.onModal([](QDialog* d) {
            auto* editor = qobject_cast<DesignerTextEditor*>(d);
            QTreeWidgetItem* sum = nullptr;
            for (int i = 0; i < editor->functionTree()->topLevelItemCount(); ++i) {
                QTreeWidgetItem* top = editor->functionTree()->topLevelItem(i);
                for (int k = 0; top->text(0) == QStringLiteral("Agregados") && k < top->childCount(); ++k)
                    if (top->child(k)->text(0) == QStringLiteral("SUM"))
                        sum = top->child(k);
            }
            if (!sum)
                return int(QDialog::Rejected);
            emit editor->functionTree()->itemDoubleClicked(sum, 0);
            // The typed reference ends up inside the parentheses, so the double click left the
            // cursor inside the inserted call.
            editor->editor()->insertPlainText(QStringLiteral("<Vendas.\"TOTAL\">"));
            return int(QDialog::Accepted);
        });
        w.action(QStringLiteral("actEditText"))->trigger();
        QCOMPARE(w.model()->selectedObject()->text, QStringLiteral("[SUM(<Vendas.\"TOTAL\">)]"));
    }

    // Inside an expression a double click inserts a reference, a bare variable or a call
    // without brackets of its own; outside one each is an expression of its own.
    void insertsInsideExpressions()
    {
        // A standalone editor with empty text, one dataset Vendas with one field TOTAL, and the
        // shared scope.
        DesignerTextEditor editor(QString(), {{QStringLiteral("Vendas"), {QStringLiteral("TOTAL")}}}, m_scope.get());
        QTreeWidgetItem* sum = nullptr;
        QTreeWidgetItem* quoted = nullptr;
        for (int i = 0; i < editor.functionTree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = editor.functionTree()->topLevelItem(i);
            for (int k = 0; k < top->childCount(); ++k) {
                if (top->child(k)->text(0) == QStringLiteral("SUM"))
                    sum = top->child(k);
                if (top->child(k)->text(0) == QStringLiteral("QuotedStr"))
                    quoted = top->child(k);
            }
        }
        QVERIFY(sum && quoted);
        // The first field of the first dataset, TOTAL.
        QTreeWidgetItem* field = editor.dataTree()->topLevelItem(0)->child(0);
        // Outside any expression SUM arrives as "[SUM()]" with the cursor inside its call, so the
        // field goes in as a bare angle-bracket reference.
        emit editor.functionTree()->itemDoubleClicked(sum, 0);
        emit editor.dataTree()->itemDoubleClicked(field, 0);
        QCOMPARE(editor.text(), QStringLiteral("[SUM(<Vendas.\"TOTAL\">)]"));
        // after the expression: one of its own
        QTextCursor end = editor.editor()->textCursor();
        end.movePosition(QTextCursor::End);
        editor.editor()->setTextCursor(end);
        editor.editor()->insertPlainText(QStringLiteral(" de "));
        // After the closing bracket the same field is wrapped as an expression of its own, in
        // square brackets without angle brackets.
        emit editor.dataTree()->itemDoubleClicked(field, 0);
        QCOMPARE(editor.text(), QStringLiteral("[SUM(<Vendas.\"TOTAL\">)] de [Vendas.\"TOTAL\"]"));
        // a call and a variable inside a bracket a quote does not close
        editor.setText(QStringLiteral("[']' + "));
        end = editor.editor()->textCursor();
        end.movePosition(QTextCursor::End);
        editor.editor()->setTextCursor(end);
        emit editor.functionTree()->itemDoubleClicked(quoted, 0);
        QCOMPARE(editor.text(), QStringLiteral("[']' + QuotedStr()"));
        // The variable lands at the cursor, which the call left between its parentheses, giving
        // QuotedStr(Page#); the bracket is then closed by hand.
        editor.insertVariable(QStringLiteral("Page#"));
        editor.editor()->moveCursor(QTextCursor::End);
        editor.editor()->insertPlainText(QStringLiteral("]"));
        QCOMPARE(editor.text(), QStringLiteral("[']' + QuotedStr(Page#)]"));
    }

    // An expression the engine would refuse shows in the status line with its object, and
    // stops the preview; saving asks first.
    void badExpressionShownBeforePreviewAndSave()
    {
        ScriptedInteraction si;
        DesignerHost h = host();
        int previews = 0;
        // A counter stands in for the preview, so a test can tell whether the window let it run.
        h.preview = [&](const Template&, const QString&) { ++previews; };
        DesignerWindow w(withQuery(), testsupport::tempFolder() + QStringLiteral("expr.fr3"), h);
        w.show();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        DesignerModel* m = w.model();
        m->addObject(0, ObjectKind::Text, {0, 0, 400, 50});
        ReportObject o = *m->selectedObject();
        o.name = QStringLiteral("TotalVendas");
        // Inside an expression a second '[' is refused; fields there are written in angle
        // brackets.
        o.text = QStringLiteral("Total: [SUM([Vendas.\"TOTAL\"])]");
        QVERIFY(m->setObject(0, 0, o, QStringLiteral("texto")));
        auto* problem = w.findChild<QLabel*>(QStringLiteral("designerProblem"));
        // The status label names the object in quotes and carries the parser's message.
        QVERIFY2(problem->text().contains(QStringLiteral("\"TotalVendas\"")), qPrintable(problem->text()));
        QVERIFY2(problem->text().contains(QStringLiteral("Caractere inesperado: [")), qPrintable(problem->text()));

        // Only the band is selected, so the later check shows that the refused preview selected
        // the object again.
        m->select(DesignerSelection{0, -1});
        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(previews, 0);
        QCOMPARE(si.messages().size(), 1);
        QVERIFY(si.messages().last().text.contains(QStringLiteral("TotalVendas")));
        QCOMPARE(m->selection(), (DesignerSelection{0, 0})); // the object is shown

        // The answer is set before the save asks whether to save anyway; No leaves the file
        // unwritten.
        si.answer(ui::ModalResult::No);
        w.action(QStringLiteral("actSave"))->trigger();
        QCOMPARE(si.messages().size(), 2);
        QVERIFY(si.messages().last().text.contains(QStringLiteral("Deseja salvar mesmo assim?")));
        QVERIFY(!QFileInfo::exists(testsupport::tempFolder() + QStringLiteral("expr.fr3")));

        // An unknown function, a wrong aggregate and a check box's expression are caught too.
        const struct {
            ObjectKind kind;
            const char* text;
            const char* reason;
        } cases[] = {{ObjectKind::Text, "[Nada(1)]", "Nada"},
                     {ObjectKind::Text, "[SUM(1, 2, 3)]", "SUM espera"},
                     {ObjectKind::Text, "[<Vendas.\"TOTAL\"> +]", "na expressão"},
                     {ObjectKind::RichText, "<p>[1 &lt;&gt; 2 +]</p>", "na expressão"},
                     {ObjectKind::CheckBox, "<Vendas.\"TOTAL\"> >", "na expressão"}};
        for (const auto& c : cases) {
            // Both text and checkBox.expression get the bad text, so whichever one the kind uses
            // is invalid.
            ReportObject bad = o;
            bad.kind = c.kind;
            bad.text = QString::fromUtf8(c.text);
            bad.checkBox.expression = QString::fromUtf8(c.text);
            QVERIFY(m->setObject(0, 0, bad, QStringLiteral("texto")));
            QVERIFY2(problem->text().contains(QString::fromUtf8(c.reason)), qPrintable(problem->text()));
        }
        // Mended: nothing to show, and the preview runs.
        o.text = QStringLiteral("Total: [SUM(<Vendas.\"TOTAL\">)] [Page#] [QuotedStr(<Vendas.\"UF\">)] [1 + Line#]");
        QVERIFY(m->setObject(0, 0, o, QStringLiteral("texto")));
        QCOMPARE(problem->text(), QString());
        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(previews, 1);
    }

    // The field pickers of the property panel: a group's condition and a data band's dataset,
    // opening on the report's own query.
    void fieldPickers()
    {
        ScriptedInteraction si;
        DesignerWindow w(withQuery(), QString(), host());
        w.show();
        DesignerModel* m = w.model();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        w.action(QStringLiteral("actAddGroupHeader"))->trigger();
        // The group header is inserted at index 0 and selected, which puts the condition picker on
        // the panel.
        QCOMPARE(m->selection(), (DesignerSelection{0, -1}));
        auto* pickCondition = w.properties()->findChild<QPushButton*>(QStringLiteral("pickBandCondition"));
        QVERIFY(pickCondition);
        QString opened;
        // The first accept, with only the dataset line current, is refused and shows a message;
        // the field is then chosen. If the first accept were taken, the dialog returns and the
        // condition check below fails.
        si.onModal([&](QDialog* d) {
            auto* picker = qobject_cast<DesignerFieldPicker*>(d);
            opened = picker->dataSet();
            // OK without a field refuses; then UF of the query is chosen.
            picker->tree()->setCurrentItem(picker->tree()->dataSetItem(QStringLiteral("Vendas")));
            picker->accept();
            if (picker->result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            picker->tree()->setCurrentItem(picker->tree()->fieldItem(QStringLiteral("Vendas"), QStringLiteral("UF")));
            picker->accept();
            return picker->result();
        });
        pickCondition->click();
        // The picker opens on the report's own query.
        QCOMPARE(opened, QStringLiteral("Vendas"));
        QCOMPARE(si.texts(), QStringList{QStringLiteral("Escolha um campo!")});
        // The chosen field is written into the condition in angle-bracket form.
        QCOMPARE(m->band(0)->condition, QStringLiteral("<Vendas.\"UF\">"));

        // The master data band is now index 1, below the inserted group header.
        m->select({1, -1});
        auto* pickDataSet = w.properties()->findChild<QPushButton*>(QStringLiteral("pickBandDataSet"));
        si.onModal([&](QDialog* d) {
            auto* picker = qobject_cast<DesignerFieldPicker*>(d);
            opened = picker->dataSet();
            // For the dataset picker a dataset line is a valid choice, and returning Accepted lets
            // the window take the current item.
            picker->tree()->setCurrentItem(picker->tree()->dataSetItem(QStringLiteral("DadosRelatorio")));
            return int(QDialog::Accepted);
        });
        pickDataSet->click();
        QCOMPARE(opened, QStringLiteral("Vendas"));
        QCOMPARE(m->band(1)->dataSet, QStringLiteral("DadosRelatorio"));
        // Cancelled: nothing changes.
        si.onModal([](QDialog*) { return int(QDialog::Rejected); });
        pickDataSet->click();
        QCOMPARE(m->band(1)->dataSet, QStringLiteral("DadosRelatorio"));
        // One undo goes straight back to Vendas, so the cancelled pick added no undo step.
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->band(1)->dataSet, QStringLiteral("Vendas"));
    }

    // Compression and password switched on from the designer: the file is written that way,
    // the password never in clear, and an unconfirmed password is refused.
    void protectionOfTheFile()
    {
        ScriptedInteraction si;
        const QString path = QDir(testsupport::tempFolder()).filePath(QStringLiteral("protegido.fr3"));
        DesignerWindow w(DesignerModel::newTemplate(), path, host());
        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        // The mismatched confirmation is refused first, with one message; the matching one is then
        // accepted.
        si.onModal([](QDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("chkCompactar"))->setChecked(true);
            d->findChild<QCheckBox*>(QStringLiteral("chkSenha"))->setChecked(true);
            d->findChild<QLineEdit*>(QStringLiteral("edtSenha"))->setText(QStringLiteral("segredo-42"));
            d->findChild<QLineEdit*>(QStringLiteral("edtConfirmacao"))->setText(QStringLiteral("segredo-43"));
            d->accept(); // refused: the confirmation differs
            if (d->result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            d->findChild<QLineEdit*>(QStringLiteral("edtConfirmacao"))->setText(QStringLiteral("segredo-42"));
            d->accept();
            return d->result();
        });
        w.action(QStringLiteral("actProtection"))->trigger();
        QCOMPARE(si.texts(), QStringList{QStringLiteral("A confirmação não confere com a senha!")});
        // The window was built with a path, so saving writes there without asking for a file.
        w.action(QStringLiteral("actSave"))->trigger();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(isEncryptedTemplate(bytes));
        // Neither the password nor the band name appears in the bytes, so the content is not
        // stored in clear.
        QVERIFY(!bytes.contains("segredo-42"));
        QVERIFY(!bytes.contains("PageHeader1"));
        // The provider offers the password on the first request and an empty string on any retry,
        // so a rejected password is not offered again.
        setTemplatePasswordProvider([](const QString&, bool retry) { return retry ? QString() : QStringLiteral("segredo-42"); });
        const Template back = loadTemplate(path);
        // The provider is global, so it is removed before other tests load templates.
        setTemplatePasswordProvider(nullptr);
        QCOMPARE(back.bands.size(), 1);
        // The compression flag survives the round trip through the encrypted file.
        QVERIFY(back.storage.compressed);

        // Switched off again: a plain file; the change alone counts as a change to save.
        si.onModal([](QDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("chkCompactar"))->setChecked(false);
            d->findChild<QCheckBox*>(QStringLiteral("chkSenha"))->setChecked(false);
            return int(QDialog::Accepted);
        });
        w.action(QStringLiteral("actProtection"))->trigger();
        // Only the storage settings changed, yet the model counts it as modified, so the save
        // below writes again.
        QVERIFY(w.model()->isModified());
        w.action(QStringLiteral("actSave"))->trigger();
        QVERIFY(!w.model()->isModified());
        f.close(); // the save put a new file in its place
        QVERIFY(f.open(QIODevice::ReadOnly));
        // After protection is switched off the file starts with the XML declaration again.
        QVERIFY(f.readAll().startsWith("<?xml"));
    }

    // A report made only through the window: fields dragged in with their titles, aligned,
    // titles copied and pasted into the summary; saved, prepared and printed to PDF.
    void designMadeThroughTheWindow()
    {
        // The PDF check reads text through the pdftotext tool, so without it the test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext missing");
        ScriptedInteraction si;
        const QString folder = testsupport::tempFolder();
        DesignerHost h = host();
        h.saveFolder = folder;
        DesignerWindow w(DesignerModel::newTemplate(), QString(), h);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        // The window must be active for the Ctrl+C and Ctrl+V key clicks below to reach the
        // canvas.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        DesignerModel* m = w.model();
        DesignerCanvas* canvas = w.canvas();

        w.action(QStringLiteral("actAddPageHeader"))->trigger();
        w.action(QStringLiteral("actAddMasterData"))->trigger();
        w.action(QStringLiteral("actAddReportSummary"))->trigger();
        QCOMPARE(typesOf(m->reportTemplate()), QStringLiteral("pageHeader,masterData,reportSummary"));
        // NOME at (0,0) and UF at (800,20) in the data band, each with its title in the page
        // header.
        dropField(w, QStringLiteral("DadosRelatorio"), QStringLiteral("NOME"), 1, 0, 0, Qt::ControlModifier);
        dropField(w, QStringLiteral("DadosRelatorio"), QStringLiteral("UF"), 1, 800, 20, Qt::ControlModifier);

        // The two fields aligned by their tops.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centreOf(canvas, 1, 0));
        // The first object clicked is the reference: aligning tops moves UF from 20 to NOME's 0.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centreOf(canvas, 1, 1));
        w.action(QStringLiteral("actAlignTop"))->trigger();
        QCOMPARE(m->object(1, 1)->top, Length(0));

        // The titles, caught with a rubber band, copied and pasted into the summary.
        const QRectF header = canvas->bandRect(0);
        // The rubber band is drawn inside the page header's rectangle, a few pixels in from its
        // corners, catching both titles.
        dragMouse(canvas, (header.topLeft() + QPointF(2, 2)).toPoint(),
                  (header.bottomRight() + QPointF(-2, -6)).toPoint());
        QCOMPARE(m->selectedObjects().size(), 2);
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        m->select({2, -1});
        // The paste goes into the band selected just before, the report summary.
        QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m->reportTemplate().bands[2].objects.size(), 2);

        const QString path = QDir(folder).filePath(QStringLiteral("feito"));
        // The scripted file dialog answers with a name without extension; the save adds ".fr3".
        si.pickFile(path);
        w.action(QStringLiteral("actSave"))->trigger();
        QVERIFY(si.messages().isEmpty());
        QCOMPARE(w.fileName(), path + QStringLiteral(".fr3"));

        ReportEngine engine;
        // The saved file is loaded back and prepared with the same scope and dataset the designer
        // used.
        engine.setTemplate(loadTemplate(w.fileName()), w.fileName());
        engine.setScope(m_scope.get());
        engine.addDataSet(&m_data);
        const PreparedReport prepared = engine.prepare();
        const QString pdf = QDir(folder).filePath(QStringLiteral("feito.pdf"));
        PdfExport::write(prepared, pdf);
        const QString text = pdfText(pdf);
        // Any whitespace is allowed between columns, since the spacing pdftotext outputs is not
        // fixed.
        QVERIFY2(QRegularExpression(QStringLiteral("NOME\\s+UF")).match(text).hasMatch(), qPrintable(text));
        QVERIFY2(QRegularExpression(QStringLiteral("Ana\\s+SP")).match(text).hasMatch(), qPrintable(text));
        QVERIFY2(QRegularExpression(QStringLiteral("Bruno\\s+RJ")).match(text).hasMatch(), qPrintable(text));
        // NOME appears once in the page header and once in the summary; the data rows print only
        // values.
        QCOMPARE(text.count(QStringLiteral("NOME")), 2); // header and summary
    }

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
        // The group header is inserted above the selected data band.
        QCOMPARE(typesOf(m->reportTemplate()), QStringLiteral("groupHeader,masterData"));
        QCOMPARE(m->selection(), (DesignerSelection{0, -1}));
        // A group header without a condition is reported at once.
        QVERIFY(problem->text().contains(QStringLiteral("condição"))); // the header needs its condition
        Band header = *m->band(0);
        header.condition = QStringLiteral("<DadosRelatorio.\"UF\">");
        m->setBand(0, header, QStringLiteral("Condição"));
        QVERIFY(problem->text().isEmpty());

        // With the header selected, the footer goes below the data band and is tied to
        // GroupHeader1.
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
        // Another band is selected first, so the later check shows that the refused preview
        // selected the footer.
        m->select({2, -1});
        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(previews, 1);
        QCOMPARE(si.texts(), QStringList{text});
        QCOMPARE(m->selection(), (DesignerSelection{1, -1})); // the band is shown

        // Saving asks first, in Portuguese; "Não" keeps the file unwritten.
        si.clear();
        // No keeps the file unwritten; Yes then writes it despite the problem.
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
        // Escape with the unsaved page header asks a three-way question; Cancel keeps the window
        // open.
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
        // The selection keeps click order (C, A, B); both Shift and Ctrl add to it.
        QCOMPARE(m->selectedObjects(), (QVector<DesignerSelection>{{0, 2}, {0, 0}, {0, 1}}));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("designerStatus"))->text(), QStringLiteral("3 objetos selecionados"));
        QVERIFY(w.action(QStringLiteral("actAlignTop"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("actDistributeH"))->isEnabled());

        // Each arrangement takes the first selected object, C, as reference: its top 10, width 300
        // and left 1200.
        w.action(QStringLiteral("actAlignTop"))->trigger();
        for (int k = 0; k < 3; ++k)
            QCOMPARE(m->object(0, k)->top, Length(10));
        w.action(QStringLiteral("actSameWidth"))->trigger();
        for (int k = 0; k < 3; ++k)
            QCOMPARE(m->object(0, k)->width, Length(300));
        w.action(QStringLiteral("actAlignLeft"))->trigger();
        QCOMPARE(m->object(0, 0)->left, Length(1200));
        // Each action is one undo step for all three objects: the first undo restores the lefts
        // and keeps width 300, the second restores the widths.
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
        // A moves by 41 lengths right and 20 down; the 41 lands on 40, so A goes from 100 to 140
        // and from top 10 to 30, and C follows to 1240.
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
        // One Right arrow moves both by 20 lengths: 140 to 160 and 500 to 520.
        QTest::keyClick(canvas, Qt::Key_Right);
        QCOMPARE(m->object(0, 0)->left, Length(160));
        QCOMPARE(m->object(0, 1)->left, Length(520));
        // Delete removes both selected objects, and one undo brings both back.
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(m->reportTemplate().bands[0].objects.size(), 1);
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(m->reportTemplate().bands[0].objects.size(), 3);

        // Send to back / bring to front through the actions.
        m->select({0, 2});
        // Send to back moves C to index 0, and the selection follows it, so bring to front then
        // takes C to the last index.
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
        // A and B are selected directly through the model.
        a.model()->selectObjects({{0, 0}, {0, 1}});
        a.canvas()->setFocus();
        QTest::keyClick(a.canvas(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasFormat(DesignerModel::clipboardMimeType()));

        // The second report's header already holds an object named "A", so the paste must rename
        // it.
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
        // The name is made unique by a numeric suffix, while the text keeps "A".
        QCOMPARE(pasted[1].name, QStringLiteral("A1")); // "A" is taken there
        QCOMPARE(pasted[1].text, QStringLiteral("A"));
        QCOMPARE(pasted[2].name, QStringLiteral("B"));
        QCOMPARE(pasted[2].left, Length(500));
        QCOMPARE(b.model()->selectedObjects().size(), 2);
        // The band grows from 40 to 110, B's top 80 plus its height 30.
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
        // A clipboard without the designer's format pastes nothing and raises no message.
        b.action(QStringLiteral("actPaste"))->trigger();
        QCOMPARE(b.model()->reportTemplate().bands[0].objects.size(), 1);
        QVERIFY(si.messages().isEmpty());
    }
};

QTEST_MAIN(TestDesignerTools)
#include "test_designer_tools.moc"
