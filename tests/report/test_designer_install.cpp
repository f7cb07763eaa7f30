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
        installDesigner();
        QVERIFY(Report::hasDesigner());
        ScriptedInteraction si;
        const QString folder = testsupport::tempFolder();
        DesignerSettings settings;
        settings.saveFolder = QDir(folder).filePath(QStringLiteral("REL_101010.FR3"));
        settings.openFolder = settings.saveFolder;
        settings.landscape = true;
        Report report;
        report.setDesignerSettings(&settings);
        report.clear();
        report.setFileName(QStringLiteral("REL_101010.FR3"));

        PageSettings page;
        Font font;
        si.onModal([&](QDialog* d) {
            auto* w = qobject_cast<DesignerWindow*>(d);
            if (!w)
                return int(QDialog::Rejected);
            page = w->model()->reportTemplate().page;
            w->action(QStringLiteral("actAddReportTitle"))->trigger();
            w->model()->addObject(0, ObjectKind::Text, {0, 0, 0, 0});
            font = w->model()->selectedObject()->font;
            w->action(QStringLiteral("actSave"))->trigger();
            w->action(QStringLiteral("actClose"))->trigger();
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
        QCOMPARE(report.reportTemplate().bands.size(), 1);
        QCOMPARE(loadTemplate(saved), report.reportTemplate());
        QVERIFY(si.messages().isEmpty());
    }
};

QTEST_MAIN(TestDesignerInstall)
#include "test_designer_install.moc"
