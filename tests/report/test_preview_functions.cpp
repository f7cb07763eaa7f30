// The preview's functions and its progress windows, driven through their actions, buttons and
// keys offscreen with the scripted interaction seam.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/Report.h"
#include "platform/report/designer/DesignerPageSetup.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/ImageExport.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QDoubleSpinBox>
#include <QTreeWidget>
#include <QTimer>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Rows held in memory; clicks the Cancel button of the progress window shown when a given row
// is first read, as a user would while the work goes on.
class MemoryData : public ReportDataSet {
public:
    MemoryData(const QString& name, int rows) : m_rows(rows) { setName(name); }
    int fieldCount() const override { return 2; }
    QString fieldName(int i) const override { return i == 0 ? QStringLiteral("NOME") : QStringLiteral("GRUPO"); }
    int rowCount() const override { return m_rows; }
    script::Value value(int row, int field) const override
    {
        m_maxRow = qMax(m_maxRow, row);
        if (row == cancelAtRow && !m_clicked) {
            m_clicked = true;
            if (ProgressWindow* w = Progress::active())
                QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        }
        if (field == 1)
            return script::Value::fromText(QStringLiteral("Grupo %1").arg(row / 40 + 1));
        return script::Value::fromText(QStringLiteral("Cliente %1").arg(row + 1));
    }
    int maxRow() const { return m_maxRow; }
    int cancelAtRow = -1;

private:
    int m_rows;
    mutable int m_maxRow = -1;
    mutable bool m_clicked = false;
};

ReportObject text(const QString& t, Length left, Length top = 0, Length width = 1500)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = QStringLiteral("T%1_%2").arg(left).arg(top);
    o.text = t;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = 50;
    return o;
}

// A title, a group per 40 rows and one line per row.
Template listTemplate()
{
    Template t;
    t.settings.title = QStringLiteral("Clientes");
    Band title;
    title.type = BandType::ReportTitle;
    title.name = QStringLiteral("Titulo");
    title.height = 80;
    title.objects << text(QStringLiteral("Relação de clientes"), 0);
    Band group;
    group.type = BandType::GroupHeader;
    group.name = QStringLiteral("Grupo");
    group.height = 60;
    group.condition = QStringLiteral("<Dados.\"GRUPO\">");
    group.objects << text(QStringLiteral("[<Dados.\"GRUPO\">]"), 0);
    Band data;
    data.type = BandType::MasterData;
    data.name = QStringLiteral("Linhas");
    data.height = 50;
    data.dataSet = QStringLiteral("Dados");
    data.objects << text(QStringLiteral("[<Dados.\"NOME\">]"), 100);
    t.bands << title << group << data;
    return t;
}

// Pages with a line of text each.
PreparedReport pages(int count, const QString& title = QStringLiteral("Vendas do mês"))
{
    PreparedReport r;
    r.title = title;
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 12});
    for (int i = 0; i < count; ++i) {
        PreparedPage p;
        p.size = QSizeF(595, 842);
        TextItem t;
        t.rect = QRectF(72, 72, 300, 20);
        t.text = QStringLiteral("Linha da página %1").arg(i + 1);
        p.texts << t;
        r.pages << p;
    }
    return r;
}

// Once the work has shown its progress window, the user cancels it by the button or by Esc.
void cancelOnceShown(bool byKey)
{
    QTimer::singleShot(0, [byKey] {
        ProgressWindow* w = Progress::active();
        if (!w)
            return;
        if (byKey)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    });
}

// The page and top of the first text of the report that reads `text`.
QPair<int, double> placeOf(const PreparedReport& r, const QString& text)
{
    for (int p = 0; p < r.pages.size(); ++p)
        for (const TextItem& t : r.pages[p].texts)
            if (t.text == text)
                return {p, t.rect.top()};
    return {-1, 0};
}

Template outlinedTemplate()
{
    Template t = listTemplate();
    t.bands[1].outline = QStringLiteral("[<Dados.\"GRUPO\">]");
    t.bands[2].outline = QStringLiteral("Linha de [<Dados.\"NOME\">]");
    return t;
}

// The same pages in the oldest file format (version 1: no outline), as earlier programs wrote them.
QByteArray versionOneFile(PreparedReport r)
{
    r.outline.clear();
    return serializePreparedReport(r);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPreviewFunctions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(!Progress::active()); }

    // The progress window sits centred over the window it belongs to, offers Cancel, and after
    // Cancel (button, Esc or the close box) the next step of the work stops it.
    void progressWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }
    void progressWindow()
    {
        QFETCH(QString, how);
        QDialog owner;
        owner.setGeometry(300, 200, 800, 600);
        owner.show();
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        Progress progress(true, QStringLiteral("Exportando..."), 10);
        ProgressWindow* w = Progress::active();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->cancelButton()->text(), QStringLiteral("Cancelar"));
        QVERIFY(qAbs(w->frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 2);
        QVERIFY(qAbs(w->frameGeometry().center().y() - owner.frameGeometry().center().y()) <= 2);
        progress.page(1, 10);
        QVERIFY(!progress.cancelled());
        if (how == QLatin1String("button"))
            QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
        QVERIFY(progress.cancelled());
        QVERIFY(w->isVisible()); // the work closes it as it ends
        QVERIFY_THROWS_EXCEPTION(SilentAbort, progress.page(2, 10));
    }

    // A cancelled preparation stops at the next page: nothing is shown and nothing is said.
    void preparationCancelled()
    {
        ui::ScriptedInteraction seam;
        MemoryData data(QStringLiteral("Dados"), 20000);
        data.cancelAtRow = 100; // on the third page or so
        Report report;
        report.reportTemplate() = listTemplate();
        report.addDataSet(&data);
        report.showProgress = true;
        report.showReport();
        QVERIFY(!report.isPrepared());
        QVERIFY(data.maxRow() < 200);
        QCOMPARE(seam.modalWindows(), QStringList());
        QCOMPARE(seam.texts(), QStringList());
        QVERIFY(!Progress::active());
        // Without a cancel the same report is prepared and shown whole.
        MemoryData all(QStringLiteral("Dados"), 300);
        report.removeDataSet(&data);
        report.addDataSet(&all);
        report.showReport();
        QVERIFY(report.isPrepared());
        QCOMPARE(all.maxRow(), 299);
        QCOMPARE(seam.modalWindows(), QStringList{QStringLiteral("PreviewWindow")});
    }

    // An export cancelled from its progress window leaves no file behind, and a file that was
    // there before stays as it was. Driven from the preview's own buttons.
    void exportCancelled_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("existing");
        for (const char* f : {"pdf", "csv", "png"}) {
            QTest::addRow("%s, button, new file", f) << f << false << false;
            QTest::addRow("%s, Esc, file there before", f) << f << true << true;
        }
    }
    void exportCancelled()
    {
        QFETCH(QString, filter);
        QFETCH(bool, byKey);
        QFETCH(bool, existing);
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        const QString target = folder + QStringLiteral("saida.") + filter;
        if (existing) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("conteúdo anterior");
        }
        PdfExport pdf;
        CsvExport csv;
        ImageExport png(ImageExport::Format::Png);
        PreviewWindow w(pages(40));
        w.setExportFilters({&csv, &png});
        w.setPdfExport(&pdf);
        w.show();
        QApplication::setActiveWindow(&w);
        if (filter == QLatin1String("pdf")) {
            seam.onModalNamed(QStringLiteral("PdfExportDialog"), [&](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(target);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                return d->result();
            });
            cancelOnceShown(byKey);
            w.action(QStringLiteral("actPdf"))->trigger();
        } else {
            seam.pickFile(target);
            cancelOnceShown(byKey);
            w.exportMenuActions()[filter == QLatin1String("csv") ? 0 : 1]->trigger();
        }
        QCOMPARE(seam.texts(), QStringList()); // a cancel is no error
        QVERIFY(!Progress::active());
        QCOMPARE(QDir(folder).entryList(QDir::Files), existing ? QStringList{QStringLiteral("saida.") + filter} : QStringList());
        if (existing)
            QCOMPARE(contents(target), QByteArray("conteúdo anterior"));
    }

    // The PDF button proposes the report's name, adds ".pdf" to a name typed without it, and
    // an empty name is refused with the dialog kept open on it.
    void pdfButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("proposed name") << QString() << "Vendas do mês.pdf";
        QTest::newRow("name without extension") << "resumo" << "resumo.pdf";
        QTest::newRow("name with the extension in capitals") << "RESUMO.PDF" << "RESUMO.PDF";
        QTest::newRow("name with another extension") << "resumo.2026" << "resumo.2026.pdf";
        QTest::newRow("name with the extension inside") << "resumo.pdf.bak" << "resumo.pdf.bak";
    }
    void pdfButton()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        PdfExport pdf;
        pdf.defaultFolder = folder;
        pdf.showProgress = false;
        pdf.fileName = QStringLiteral("anterior.pdf"); // the preview asks afresh
        PreviewWindow w(pages(2));
        w.setPdfExport(&pdf);
        QString proposed;
        QStringList shownOnRefusal;
        bool openAfterRefusal = false;
        seam.onModalNamed(QStringLiteral("PdfExportDialog"), [&](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileName"));
            QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            proposed = name->text();
            name->setText(QStringLiteral("   "));
            ok->click();
            shownOnRefusal = seam.texts();
            openAfterRefusal = d->result() != QDialog::Accepted;
            name->setText(typed.isEmpty() ? proposed : typed);
            ok->click();
            return d->result();
        });
        w.action(QStringLiteral("actPdf"))->trigger();
        QCOMPARE(proposed, QStringLiteral("Vendas do mês.pdf"));
        QCOMPARE(shownOnRefusal, QStringList{QStringLiteral("Informe o nome do arquivo PDF.")});
        QVERIFY(openAfterRefusal);
        QCOMPARE(seam.texts().size(), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{written});
        QVERIFY(pdfText(folder + written).contains(QStringLiteral("Linha da página 2")));
        QCOMPARE(pdf.fileName, QStringLiteral("anterior.pdf"));
    }

    // Bands mark outline entries: kept in the template file, collected while preparing (group
    // headers above their rows), shown as a tree beside the pages whose click moves to the place,
    // and kept in the prepared-report file; a file of the older version is still read.
    void outline_data()
    {
        QTest::addColumn<bool>("keepTogether");
        QTest::newRow("groups run on") << false;
        QTest::newRow("groups kept together") << true; // parts printed again elsewhere leave no entries behind
    }
    void outline()
    {
        QFETCH(bool, keepTogether);
        ui::ScriptedInteraction seam;
        Template t = outlinedTemplate();
        t.bands[1].keepTogether = keepTogether;
        const Template back = parseTemplate(serializeTemplate(t), QStringLiteral("x.fr3"));
        QCOMPARE(back.bands[1].outline, t.bands[1].outline);
        QVERIFY(back == t);

        MemoryData data(QStringLiteral("Dados"), 100);
        Report report;
        report.reportTemplate() = back;
        report.addDataSet(&data);
        report.showProgress = false;
        QVERIFY(report.prepare());
        const PreparedReport& r = report.preparedReport();
        QCOMPARE(r.outline.size(), 3 + 100);
        QVector<int> levels;
        for (const OutlineEntry& e : r.outline)
            levels << e.level;
        QCOMPARE(levels.count(0), 3);
        QCOMPARE(r.outline[0].text, QStringLiteral("Grupo 1"));
        QCOMPARE(r.outline[1].text, QStringLiteral("Linha de Cliente 1"));
        QCOMPARE(r.outline[1].level, 1);
        QCOMPARE(r.outline[41].text, QStringLiteral("Grupo 2"));
        for (const int i : {0, 41, 82, 102}) { // entries point at their band's text
            const OutlineEntry& e = r.outline[i];
            const QString shown = e.text.startsWith(QLatin1String("Linha de ")) ? e.text.mid(9) : e.text;
            const auto place = placeOf(r, shown);
            QCOMPARE(e.page, place.first);
            QCOMPARE(e.y, place.second);
        }
        QVERIFY(r.outline[102].page > 0);

        // The tree: three groups with their rows; a click on one moves to its page and place.
        PreviewWindow w(r);
        w.show();
        QTreeWidget* tree = w.outlineTree();
        QVERIFY(tree->isVisible());
        QVERIFY(w.action(QStringLiteral("actOutline"))->isChecked());
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 40);
        QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("Grupo 3"));
        QTreeWidgetItem* third = tree->topLevelItem(2);
        tree->scrollToItem(third);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(third).center());
        QCOMPARE(w.currentPage(), r.outline[82].page);
        QVERIFY(w.currentPage() > 0);
        third->setExpanded(true);
        QTreeWidgetItem* last = third->child(third->childCount() - 1);
        tree->scrollToItem(last);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(last).center());
        QCOMPARE(w.currentPage(), r.outline[102].page);
        QVERIFY(w.findChild<QScrollArea*>(QStringLiteral("pageArea"))->verticalScrollBar()->value() > 0);
        w.action(QStringLiteral("actOutline"))->trigger();
        QVERIFY(!tree->isVisible());

        // Saved and opened again; the older format is read without an outline.
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.rpp");
        savePreparedReport(r, path);
        QCOMPARE(loadPreparedReport(path).outline, r.outline);
        const QByteArray oldBytes = versionOneFile(r);
        QCOMPARE(int(oldBytes[9]), 1);
        QCOMPARE(int(serializePreparedReport(r)[9]), 4);
        const PreparedReport old = parsePreparedReport(oldBytes, QStringLiteral("antigo.rpp"));
        QCOMPARE(old.pages.size(), r.pages.size());
        QVERIFY(old.outline.isEmpty());
        // An entry pointing past the pages is refused as damage.
        PreparedReport wrong = r;
        wrong.outline[0].page = r.pages.size();
        QVERIFY_THROWS_EXCEPTION(Exception, parsePreparedReport(serializePreparedReport(wrong), QStringLiteral("x.rpp")));
        // A report without entries has no tree to show.
        PreviewWindow plain(pages(2));
        plain.show();
        QVERIFY(!plain.outlineTree()->isVisible());
        QVERIFY(!plain.action(QStringLiteral("actOutline"))->isEnabled());
    }

    void saveProposesName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "Vendas do mês" << "Vendas do mês.rpp";
        QTest::newRow("characters a file name cannot hold")
            << "  Vendas/Compras: \"1º\" <trim>?*|\\  " << "Vendas_Compras_ _1º_ _trim_____.rpp";
        QTest::newRow("control characters") << "Vendas\tdo\nmês" << "Vendas_do_mês.rpp";
        QTest::newRow("no title") << "   " << "Relatorio.rpp";
    }
    // Saving without a path asks for the file, proposing the report's title as its name.
    void saveProposesName()
    {
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        ui::ScriptedInteraction seam;
        PreparedReport r = pages(1);
        r.title = title;
        PreviewWindow w(r);
        seam.pickFile(QString()); // cancelled
        QVERIFY(!w.savePreparedReport(QString()));
        QCOMPARE(seam.fileRequests().size(), 1);
        QCOMPARE(seam.fileRequests()[0].fileName, proposed);
        QCOMPARE(seam.fileRequests()[0].defaultSuffix, QStringLiteral("rpp"));
    }

    // Page setup prepares the report again on the paper, orientation and margins chosen; the
    // pages shown, printed and exported are the new ones. Cancelled or refused: nothing changes.
    void pageSetup()
    {
        ui::ScriptedInteraction seam;
        MemoryData data(QStringLiteral("Dados"), 100);
        Report report;
        report.reportTemplate() = listTemplate();
        report.addDataSet(&data);
        report.showProgress = false;
        QSizeF firstSize;
        int portraitPages = 0;
        int landscapePages = 0;
        QString refused;
        seam.onModalNamed(QStringLiteral("PreviewWindow"), [&](QDialog* d) {
            auto* w = static_cast<PreviewWindow*>(d);
            portraitPages = w->pageCount();
            firstSize = w->report().pages[0].size;
            // Cancelled: nothing changes.
            w->action(QStringLiteral("actPageSetup"))->trigger();
            if (w->pageCount() != portraitPages)
                return 0;
            // Margins that leave no room: refused by the dialog, which stays open.
            seam.onModal([&](QDialog* dialog) {
                auto* setup = qobject_cast<DesignerPageSetup*>(dialog);
                if (!setup)
                    return 0;
                setup->setMargins(150, 10, 150, 10);
                setup->accept();
                refused = seam.texts().value(0);
                setup->setMargins(10, 10, 10, 10);
                setup->findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
                setup->accept();
                return setup->result();
            });
            w->action(QStringLiteral("actPageSetup"))->trigger();
            landscapePages = w->pageCount();
            if (w->report().pages[0].size.width() <= w->report().pages[0].size.height())
                return 0;
            return 1;
        });
        report.showReport();
        QCOMPARE(refused, QStringLiteral("As margens não deixam espaço para o relatório nesse papel!"));
        QVERIFY(firstSize.height() > firstSize.width());
        QVERIFY(landscapePages > portraitPages);
        QCOMPARE(report.reportTemplate().page.orientation, Orientation::Landscape);
        QCOMPARE(report.preparedReport().pages.size(), landscapePages);
    }

    // Full screen by its button or F11, back by either or by Esc (which then leaves the preview open).
    void fullScreen()
    {
        ui::ScriptedInteraction seam;
        PreviewWindow w(pages(2));
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.action(QStringLiteral("actFullScreen"))->trigger();
        QVERIFY(w.isFullScreen());
        QVERIFY(w.action(QStringLiteral("actFullScreen"))->isChecked());
        QTest::keyClick(&w, Qt::Key_F11);
        QVERIFY(!w.isFullScreen());
        QVERIFY(!w.action(QStringLiteral("actFullScreen"))->isChecked());
        QTest::keyClick(&w, Qt::Key_F11);
        QVERIFY(w.isFullScreen());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isFullScreen());
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    // Quick export runs the last export again without any dialog, on the settings chosen then:
    // into the same file for the same report, into a file named after another report in the
    // same folder. Before any export there is nothing to run.
    void quickExport()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        PdfExport pdf;
        pdf.showProgress = false;
        CsvExport csv;
        csv.showProgress = false;
        registerExportFilter(&pdf);
        registerExportFilter(&csv);
        struct Unregister {
            ExportFilter* a;
            ExportFilter* b;
            ~Unregister() { unregisterExportFilter(a), unregisterExportFilter(b); }
        } unregister{&pdf, &csv};
        {
            PreviewWindow first(pages(2, QStringLiteral("Primeiro")));
            first.setPdfExport(&pdf);
            QVERIFY(!first.action(QStringLiteral("actQuickExport"))->isEnabled());
            QVERIFY(!first.quickExport());
            // The PDF button, with compression turned off in its dialog.
            seam.onModal([&](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(folder + QStringLiteral("um"));
                d->findChild<QCheckBox*>(QStringLiteral("compressed"))->setChecked(false);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                return d->result();
            });
            first.action(QStringLiteral("actPdf"))->trigger();
            QVERIFY(QFile::exists(folder + QStringLiteral("um.pdf")));
            QVERIFY(first.action(QStringLiteral("actQuickExport"))->isEnabled());
            QFile::remove(folder + QStringLiteral("um.pdf"));
            seam.clear();
            first.action(QStringLiteral("actQuickExport"))->trigger();
            QCOMPARE(seam.modalWindows(), QStringList()); // no dialog
            QVERIFY(pdfText(folder + QStringLiteral("um.pdf")).contains(QStringLiteral("Linha da página 2")));
            QVERIFY(!contents(folder + QStringLiteral("um.pdf")).contains("/FlateDecode")); // still not compressed
            QVERIFY(pdf.showDialog); // the filter's own settings are back
            QCOMPARE(pdf.fileName, QString());
        }
        {
            // Another report: the same filter, a file named after it in the same folder.
            PreviewWindow second(pages(3, QStringLiteral("Segundo")));
            second.setPdfExport(&pdf);
            QVERIFY(second.quickExport());
            QVERIFY(pdfText(folder + QStringLiteral("Segundo.pdf")).contains(QStringLiteral("Linha da página 3")));
            // Now the CSV from the menu; quick export follows it.
            seam.pickFile(folder + QStringLiteral("dados.csv"));
            second.exportMenuActions()[1]->trigger();
            QFile::remove(folder + QStringLiteral("dados.csv"));
            QVERIFY(second.quickExport());
            QVERIFY(contents(folder + QStringLiteral("dados.csv")).contains("Linha da p"));
        }
        unregisterExportFilter(&csv);
        {
            // A filter gone from the program is not run.
            PreviewWindow third(pages(1));
            QVERIFY(!third.action(QStringLiteral("actQuickExport"))->isEnabled());
            QVERIFY(!third.quickExport());
        }
    }

    // Edit: a double click on a text (while the edit button is on) changes it in place; the
    // edited pages are the ones exported and saved. Cancel or the button off changes nothing.
    void editTexts()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        PreviewWindow w(pages(2));
        w.show();
        QWidget* view = w.findChild<QScrollArea*>(QStringLiteral("pageArea"))->widget();
        const double s = view->logicalDpiX() / 72.0 * w.zoom();
        const QPoint onText(10 + int(100 * s), 10 + int(80 * s)); // inside the text at (72, 72)
        const QPoint beside(10 + int(500 * s), 10 + int(500 * s));
        int editors = 0;
        seam.onModalNamed(QStringLiteral("PreviewTextEditor"), [&](QDialog* d) {
            ++editors;
            auto* text = d->findChild<QPlainTextEdit*>(QStringLiteral("text"));
            if (text->toPlainText() != QStringLiteral("Linha da página 1"))
                return 0;
            text->setPlainText(QStringLiteral("Linha corrigida à mão"));
            return editors == 1 ? 0 : 1; // the first time cancelled
        });
        QTest::mouseDClick(view, Qt::LeftButton, {}, onText);
        QCOMPARE(editors, 0); // edit button off
        w.action(QStringLiteral("actEdit"))->trigger();
        QVERIFY(w.editMode());
        QTest::mouseDClick(view, Qt::LeftButton, {}, beside);
        QCOMPARE(editors, 0); // no text there
        QTest::mouseDClick(view, Qt::LeftButton, {}, onText);
        QCOMPARE(editors, 1);
        QVERIFY(!w.edited());
        QCOMPARE(w.report().pages[0].texts[0].text, QStringLiteral("Linha da página 1"));
        QTest::mouseDClick(view, Qt::LeftButton, {}, onText);
        QCOMPARE(editors, 2);
        QVERIFY(w.edited());
        QCOMPARE(w.report().pages[0].texts[0].text, QStringLiteral("Linha corrigida à mão"));
        // Exported and saved as edited.
        PdfExport pdf;
        pdf.showProgress = false;
        w.setPdfExport(&pdf);
        seam.onModal([&](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(folder + QStringLiteral("editado.pdf"));
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return d->result();
        });
        w.action(QStringLiteral("actPdf"))->trigger();
        QVERIFY(pdfText(folder + QStringLiteral("editado.pdf")).contains(QStringLiteral("Linha corrigida à mão")));
        QVERIFY(w.savePreparedReport(folder + QStringLiteral("editado.rpp")));
        QCOMPARE(loadPreparedReport(folder + QStringLiteral("editado.rpp")).pages[0].texts[0].text,
                 QStringLiteral("Linha corrigida à mão"));
    }
};

QTEST_MAIN(TestPreviewFunctions)
#include "test_preview_functions.moc"
