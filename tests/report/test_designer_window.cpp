// The designer as it opens on a 1600 x 900 screen: the page's whole width in view and a tool
// bar of icons that fits.
#include "support/TestSupport.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace platform;
using namespace platform::report;

class TestDesignerWindow : public QObject {
    Q_OBJECT

private slots:
    void opensShowingThePageWidth()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().width(), 1600);
        ui::ScriptedInteraction si;
        DesignerWindow w(DesignerModel::newTemplate(), QString(), DesignerHost());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.width() <= 1600);
        auto* scroll = w.findChild<QScrollArea*>();
        QVERIFY(scroll);
        // the whole A4 width at full size, without scrolling sideways
        QVERIFY2(scroll->viewport()->width() >= w.canvas()->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(scroll->viewport()->width()).arg(w.canvas()->sizeHint().width())));
        QVERIFY(w.canvas()->zoom() == 1.0);

        auto* tools = w.findChild<QToolBar*>(QStringLiteral("designerTools"));
        QVERIFY(tools);
        QCOMPARE(tools->toolButtonStyle(), Qt::ToolButtonIconOnly);
        int buttons = 0;
        for (QAction* a : tools->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            QVERIFY2(!a->icon().pixmap(20, 20).isNull(), qPrintable(a->objectName()));
            ++buttons;
        }
        QVERIFY(buttons >= 20);
        // nothing hidden behind the tool bar's overflow button
        auto* more = tools->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!more || !more->isVisible());
    }
};

int main(int argc, char** argv)
{
    // an offscreen screen the size of a common desktop
    const QString config = testsupport::tempFolder() + QStringLiteral("screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "tela", "x": 0, "y": 0, "width": 1600, "height": 900,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestDesignerWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_designer_window.moc"
