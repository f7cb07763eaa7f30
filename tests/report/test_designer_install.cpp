/*
 * Checks that Report::design() opens the installed designer as a modal DesignerWindow and that the
 * report follows what is done there. A ScriptedInteraction handles each modal dialog through its
 * onModal callback, which drives the window's actions and model the way a user would. The first
 * test saves a new design and checks the page, font, file name and file on disk. The second
 * previews a design that was never saved and checks the reported error text.
 */
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerInstall.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/Report.h"
#include "platform/report/designer/ReportDesignerSettings.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform::report;
using platform::ui::ScriptedInteraction;

// Report::design() opens the installed designer; the component follows its saves.
class TestDesignerInstall : public QObject {
    Q_OBJECT

private slots:
    void designThroughTheComponent()
    {
        // The first assertion depends on installDesigner having run, and report.design() below
        // opens that designer.
        installDesigner();
        QVERIFY(Report::hasDesigner());
        // While si lives, modal dialogs go to the callback given to onModal and messages are
        // recorded for the checks at the end.
        ScriptedInteraction si;
        const QString folder = testsupport::tempFolder();
        DesignerSettings settings;
        // saveFolder and openFolder hold a full file path in the temp folder, not just a
        // directory.
        settings.saveFolder = QDir(folder).filePath(QStringLiteral("REL_101010.FR3"));
        settings.openFolder = settings.saveFolder;
        settings.landscape = true;
        Report report;
        report.setDesignerSettings(&settings);
        report.clear();
        // The component starts with a bare file name; after the save it is expected to hold the
        // full path in the temp folder.
        report.setFileName(QStringLiteral("REL_101010.FR3"));

        PageSettings page;
        Font font;
        si.onModal([&](QDialog* d) {
            auto* w = qobject_cast<DesignerWindow*>(d);
            // Any dialog that is not the designer is rejected, so it cannot block the test.
            if (!w)
                return int(QDialog::Rejected);
            // The page is read before anything is added, so it shows what a new design takes from
            // the settings, such as landscape.
            page = w->model()->reportTemplate().page;
            w->action(QStringLiteral("actAddReportTitle"))->trigger();
            // A zero-sized rectangle lets the model pick the object's default size.
            w->model()->addObject(0, ObjectKind::Text, {0, 0, 0, 0});
            font = w->model()->selectedObject()->font;
            w->action(QStringLiteral("actSave"))->trigger();
            w->action(QStringLiteral("actClose"))->trigger();
            // The callback's return value becomes the modal dialog's result.
            return w->result();
        });
        QVERIFY(report.design());
        QCOMPARE(si.modalWindows(), QStringList{QStringLiteral("DesignerWindow")});
        QCOMPARE(page.orientation, Orientation::Landscape); // a new design takes the settings' page
        QCOMPARE(page.marginLeft, Length(100));
        QCOMPARE(font.family, QStringLiteral("Arial"));
        QCOMPARE(font.size, 10.0); // 13 pixels
        const QString saved = QDir(folder).filePath(QStringLiteral("REL_101010.FR3"));
        QCOMPARE(report.fileName(), saved);
        QVERIFY(QFile::exists(saved));
        // The only band is the report title added in the callback.
        QCOMPARE(report.reportTemplate().bands.size(), 1);
        // The file on disk holds exactly the template the component now has.
        QCOMPARE(loadTemplate(saved), report.reportTemplate());
        QVERIFY(si.messages().isEmpty());
    }

    // An error in a design that was never saved names no file: only the design's problem.
    void previewOfAnUnsavedDesign()
    {
        installDesigner();
        ScriptedInteraction si;
        const QString folder = testsupport::tempFolder();
        DesignerSettings settings;
        settings.saveFolder = QDir(folder).filePath(QStringLiteral("REL_202020.FR3"));
        settings.openFolder = settings.saveFolder;
        Report report;
        report.setDesignerSettings(&settings);
        report.clear();
        report.setFileName(QStringLiteral("REL_202020.FR3"));
        si.onModal([&](QDialog* d) {
            auto* w = qobject_cast<DesignerWindow*>(d);
            if (!w)
                return int(QDialog::Rejected);
            w->action(QStringLiteral("actAddReportTitle"))->trigger();
            w->model()->addObject(0, ObjectKind::Text, {0, 0, 0, 0});
            ReportObject o = *w->model()->selectedObject();
            // The text refers to a data set named Nada, which the report never defines, so the
            // preview fails.
            o.text = QStringLiteral("[Nada.\"CAMPO\"]");
            w->model()->setObject(0, 0, o, QStringLiteral("Texto"));
            w->action(QStringLiteral("actPreview"))->trigger();
            // Queues a No for the question asked after the failed preview.
            si.answer(platform::ui::ModalResult::No);
            w->action(QStringLiteral("actClose"))->trigger();
            return w->result();
        });
        // The result is not checked; only the message text and the file state matter here.
        report.design();
        QVERIFY(!si.texts().isEmpty());
        const QString error = si.texts().first();
        QVERIFY2(error.contains(QStringLiteral("Nada")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("REL_202020")), qPrintable(error));
        QCOMPARE(report.fileName(), QStringLiteral("REL_202020.FR3")); // the component's name is kept
        // No file was written, because nothing was saved.
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("REL_202020.FR3"))));
    }
};

QTEST_MAIN(TestDesignerInstall)
#include "test_designer_install.moc"
