/*
 * Tests the report preview window offscreen, each case building a PreviewWindow from the same
 * three-page report while a ScriptedInteraction seam is in scope to record messages, file requests
 * and modal dialogs instead of showing them. Controls are reached by object name and commands
 * through named actions, so each test triggers an action or a key and then checks the window's
 * page, zoom, search or export state. CountingFilter stands in for an export filter and records
 * what the window hands it during a run. The export test puts filters into a global registry and
 * must take them out again before they leave scope.
 */
#include "support/TestSupport.h"

#include "platform/report/export/CsvExport.h"
#include "platform/report/export/MailExport.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Three pages; "Total" appears on pages 1 and 3, a black box marks each page's corner.
PreparedReport threePages()
{
    PreparedReport r;
    r.title = QStringLiteral("Vendas");
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 12});
    for (int i = 0; i < 3; ++i) {
        PreparedPage p;
        p.size = QSizeF(595, 842);
        // The 72 by 72 box at the page's corner is what drawsThePage samples at (30, 30).
        p.rects << RectItem{QRectF(0, 0, 72, 72), QColor(Qt::black), QColor(), 0.5};
        TextItem t;
        t.rect = QRectF(100, 100, 200, 20);
        t.text = QStringLiteral("Página %1").arg(i + 1);
        p.texts << t;
        // The middle page (index 1) gets no total line, so "TOTAL" sits on pages 0 and 2 only; the
        // find tests rely on that gap to see the search skip a page and wrap.
        if (i != 1) {
            t.rect = QRectF(100, 700, 200, 20);
            t.text = QStringLiteral("TOTAL geral %1").arg(i + 1);
            p.texts << t;
        }
        r.pages << p;
    }
    return r;
}

// An export filter whose run only counts calls and copies the window's settings at that moment, so
// a test can compare them with the values left afterwards.
class CountingFilter : public ExportFilter {
public:
    explicit CountingFilter(const QString& c) : m_caption(c) {}
    QString caption() const override { return m_caption; }
    QString defaultExtension() const override { return QStringLiteral("x"); }
    void run(const PreparedReport& report) override
    {
        ++runs;
        // Read during run, not after, because the window may change fileName and showDialog for
        // the run and put them back later.
        seenName = fileName;
        seenDialog = showDialog;
        pages = report.pages.size();
    }
    QString m_caption;
    int runs = 0;
    int pages = 0;
    QString seenName;
    bool seenDialog = false;
};

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void navigation()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        QCOMPARE(w.pageCount(), 3);
        QCOMPARE(w.currentPage(), 0);
        // The window opens on page 0, where there is nothing before it.
        QVERIFY(!w.action(QStringLiteral("actPrior"))->isEnabled());
        w.action(QStringLiteral("actNext"))->trigger();
        QCOMPARE(w.currentPage(), 1);
        // The status label and the page box count from 1, while currentPage counts from 0.
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("status"))->text(), QStringLiteral("Página 2 de 3"));
        QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("pageBox"))->value(), 2);
        w.action(QStringLiteral("actLast"))->trigger();
        QCOMPARE(w.currentPage(), 2);
        QVERIFY(!w.action(QStringLiteral("actNext"))->isEnabled());
        // QAction::trigger does nothing while the action is disabled, so this checks that the page
        // stays on the last one.
        w.action(QStringLiteral("actNext"))->trigger(); // disabled: nothing happens
        QCOMPARE(w.currentPage(), 2);
        // Spin box value 1 is page index 0.
        w.findChild<QSpinBox*>(QStringLiteral("pageBox"))->setValue(1);
        QCOMPARE(w.currentPage(), 0);
        // Keys reach the same actions.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_PageDown);
        QCOMPARE(w.currentPage(), 1);
        QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w.currentPage(), 2);
    }

    void zoom()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        auto* area = w.findChild<QScrollArea*>(QStringLiteral("pageArea"));
        // Width at the starting zoom, used to check that zooming in really widens the drawn page.
        const int width100 = area->widget()->width();
        w.action(QStringLiteral("actZoomIn"))->trigger();
        QCOMPARE(w.zoom(), 1.5);
        // Zoom 1.5 should make the page about 1.5 times wider; 1.4 leaves room for rounding and
        // margins.
        QVERIFY(area->widget()->width() > width100 * 1.4);
        w.action(QStringLiteral("actZoomOut"))->trigger();
        w.action(QStringLiteral("actZoomOut"))->trigger();
        // Two steps down from 1.5 land on 0.75, and the zoom box shows the same value as a
        // percentage.
        QCOMPARE(w.zoom(), 0.75);
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("zoomBox"))->currentText(), QStringLiteral("75%"));
        w.action(QStringLiteral("actWholePage"))->trigger();
        QVERIFY(area->widget()->height() <= area->viewport()->height());
        w.action(QStringLiteral("actPageWidth"))->trigger();
        QVERIFY(area->widget()->width() <= area->viewport()->width());
        // Page width should fill the viewport without passing it; 80% is the lowest width
        // accepted.
        QVERIFY(area->widget()->width() > area->viewport()->width() * 0.8);
    }

    // The page is drawn: the black corner box and dark text pixels show up on the screen.
    void drawsThePage()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        QWidget* view = w.findChild<QScrollArea*>(QStringLiteral("pageArea"))->widget();
        const QImage shot = view->grab().toImage();
        // The page is laid out in points at zoom 1 and offset 10 pixels inside the view, so s
        // turns points into pixels; at 96 dpi, s is about 1.33 and point 30 falls on pixel 50.
        const double s = view->logicalDpiX() / 72.0;
        QCOMPARE(shot.pixelColor(10 + int(30 * s), 10 + int(30 * s)), QColor(Qt::black));
        int dark = 0;
        // Scans the box of the "Página N" text, points 100 to 200 across and 100 to 120 down.
        for (int x = 10 + int(100 * s); x < 10 + int(200 * s); ++x)
            for (int y = 10 + int(100 * s); y < 10 + int(120 * s); ++y)
                dark += shot.pixelColor(x, y).lightness() < 128;
        // A low count, so any font that draws the text passes.
        QVERIFY(dark > 20);
    }

    // At the window's own size every control of its tool bars is on screen, none in an overflow
    // menu (the find box cannot be reached there).
    void everyControlShown()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 5000));
        const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
        QVERIFY(!bars.isEmpty());
        for (QToolBar* bar : bars) {
            for (QAction* a : bar->actions()) {
                // Separators have no widget of their own, and hidden actions such as actPrint
                // without a handler are not expected on screen.
                if (a->isSeparator() || !a->isVisible())
                    continue;
                QWidget* shown = bar->widgetForAction(a);
                QVERIFY2(shown && shown->isVisible(), qPrintable(a->text() + u' ' + a->objectName()));
                // A control moved into the tool bar's extension menu lies outside the bar's
                // rectangle.
                QVERIFY2(bar->rect().contains(shown->geometry()), qPrintable(a->text()));
            }
        }
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("findText"))->isVisible());
    }

    void find()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        auto* edit = w.findChild<QLineEdit*>(QStringLiteral("findText"));
        edit->setText(QStringLiteral("total"));
        // Lowercase "total" matches "TOTAL", so the search ignores case; it starts on page 0,
        // which holds a match.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(w.foundPage(), 0);
        QCOMPARE(w.currentPage(), 0);
        w.action(QStringLiteral("actFindNext"))->trigger();
        QCOMPARE(w.foundPage(), 2); // page 2 has none
        QCOMPARE(w.currentPage(), 2);
        // Wrapping past the last page is silent: no message is recorded.
        QVERIFY(seam.messages().isEmpty());
        w.action(QStringLiteral("actFindNext"))->trigger(); // past the last page: on from the first
        QCOMPARE(w.foundPage(), 0);
        QCOMPARE(w.currentPage(), 0);
        QVERIFY(seam.messages().isEmpty());
        // A new text starts from the page on screen.
        w.setCurrentPage(1);
        // A new text is searched from the page on screen, here page 1.
        QVERIFY(w.find(QStringLiteral("página 2")));
        QCOMPARE(w.foundPage(), 1);
        QVERIFY(!w.find(QStringLiteral("nada disso")));
        // A text found nowhere gives exactly one message, quoting the text.
        QCOMPARE(seam.texts(), QStringList{QStringLiteral("O texto \"nada disso\" não foi encontrado.")});
    }

    // From any page, a text that stands only on pages before it is found (the search goes on
    // from the first page), and a text found once is found again when it is the only one.
    void findWraps_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("pages"); // pages found by Enter, then "Próximo" twice
        QTest::newRow("last page, text on the first") << 2 << "página 1" << QList<int>{0, 0, 0};
        // The search includes the page it starts on, so from page 2 the first find is page 2
        // itself, then it wraps to 0 and comes back to 2.
        QTest::newRow("last page, text on the first and last") << 2 << "total" << QList<int>{2, 0, 2};
        QTest::newRow("middle page, text on the first and last") << 1 << "total" << QList<int>{2, 0, 2};
        QTest::newRow("first page, text on the middle one") << 0 << "página 2" << QList<int>{1, 1, 1};
    }
    void findWraps()
    {
        QFETCH(int, startPage);
        QFETCH(QString, text);
        QFETCH(QList<int>, pages);
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        w.setCurrentPage(startPage);
        auto* edit = w.findChild<QLineEdit*>(QStringLiteral("findText"));
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Holds the page found by Enter, followed by the pages from two "find next" triggers.
        QList<int> found{w.foundPage()};
        for (int i = 0; i < 2; ++i) {
            w.action(QStringLiteral("actFindNext"))->trigger();
            found << w.foundPage();
        }
        QCOMPARE(found, pages);
        QCOMPARE(w.currentPage(), pages.last());
        QCOMPARE(seam.texts(), QStringList());
    }

    // The export menu offers every filter but the e-mail one; exporting asks for the file
    // and leaves the filter's own settings as they were.
    void exportsAndButtons()
    {
        ui::ScriptedInteraction seam;
        CountingFilter csv(QStringLiteral("Arquivo CSV"));
        CountingFilter pdf(QStringLiteral("Arquivo PDF"));
        CountingFilter html(QStringLiteral("Arquivo HTML"));
        MailExport mail;
        // Registration order is pdf, csv, mail, html; the menu keeps that order, leaves out the
        // mail filter and adds "..." to each caption.
        registerExportFilter(&pdf);
        registerExportFilter(&csv);
        registerExportFilter(&mail);
        registerExportFilter(&html);
        {
            PreviewWindow w(threePages());
            QStringList captions;
            for (QAction* a : w.exportMenuActions())
                captions << a->text();
            QCOMPARE(captions, (QStringList{QStringLiteral("Arquivo PDF..."), QStringLiteral("Arquivo CSV..."),
                                           QStringLiteral("Arquivo HTML...")}));
            // The PDF button stays disabled until setPdfExport gives it a filter, and Print stays
            // hidden until setPrintHandler.
            QVERIFY(!w.action(QStringLiteral("actPdf"))->isEnabled());
            QVERIFY(!w.action(QStringLiteral("actPrint"))->isVisible());

            csv.fileName = QStringLiteral("/antigo/arquivo.csv");
            csv.showDialog = false;
            // Index 1 is csv, because pdf was registered first.
            w.exportMenuActions()[1]->trigger();
            QCOMPARE(csv.runs, 1);
            // During the run the file name was empty and the dialog forced on, so the user is
            // asked for the file; afterwards both preset values are back.
            QCOMPARE(csv.seenName, QString());
            QVERIFY(csv.seenDialog);
            QCOMPARE(csv.fileName, QStringLiteral("/antigo/arquivo.csv"));
            QVERIFY(!csv.showDialog);

            w.setPdfExport(&pdf);
            w.setMailExport(&mail);
            w.action(QStringLiteral("actPdf"))->trigger();
            QCOMPARE(pdf.runs, 1);
            // The filter received the whole report, all three pages.
            QCOMPARE(pdf.pages, 3);
            // E-mail: its dialog comes up (cancelled here by the scripted seam).
            w.action(QStringLiteral("actMail"))->trigger();
            QCOMPARE(seam.modalWindows(), QStringList{QStringLiteral("MailExportDialog")});

            int printed = 0;
            w.setPrintHandler([&] { ++printed; });
            QVERIFY(w.action(QStringLiteral("actPrint"))->isVisible());
            w.action(QStringLiteral("actPrint"))->trigger();
            QCOMPARE(printed, 1);
        }
        // The filters are locals of this test, so they are unregistered before they go out of
        // scope; the registry must end up empty.
        unregisterExportFilter(&pdf);
        unregisterExportFilter(&csv);
        unregisterExportFilter(&mail);
        unregisterExportFilter(&html);
        QVERIFY(registeredExportFilters().isEmpty());
    }

    // An export that fails shows its error; the preview stays usable.
    void exportErrorShown()
    {
        ui::ScriptedInteraction seam;
        CsvExport csv;
        csv.showProgress = false;
        // The seam answers the file request with a path in a folder that does not exist, so
        // writing the CSV fails.
        seam.pickFile(testsupport::tempFolder() + QStringLiteral("nao/existe/x.csv"));
        PreviewWindow w(threePages());
        // setExportFilters replaces the registered list for this window, making csv menu entry 0.
        w.setExportFilters({&csv});
        w.exportMenuActions()[0]->trigger();
        QCOMPARE(seam.messages().size(), 1);
        QVERIFY(seam.messages()[0].type == ui::ScriptedInteraction::Recorded::Type::Error);
        QVERIFY(seam.messages()[0].text.contains(QStringLiteral("nao/existe/x.csv")));
    }

    void closeAction()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(threePages());
        w.show();
        w.action(QStringLiteral("actClose"))->trigger();
        QVERIFY(!w.isVisible());
        // Closing hides the window and leaves its result as Rejected.
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
