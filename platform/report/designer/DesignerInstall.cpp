#include "platform/report/designer/DesignerInstall.h"

#include "platform/dataset/Connection.h"
#include "platform/report/designer/DesignerPageSetup.h"
#include "platform/report/designer/DesignerWindow.h"
#include "platform/report/Report.h"
#include "platform/report/designer/ReportDesignerSettings.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QFileInfo>

namespace platform::report {

namespace {

// The font of new texts from the settings' font (a pixel height is taken at 96 dots per inch).
Font fontFrom(const QFont& f)
{
    Font result = DesignerModel::defaultFont();
    result.family = f.family();
    if (f.pixelSize() > 0)
        result.size = qRound(f.pixelSize() * 72.0 / 96.0 * 2) / 2.0;
    else if (f.pointSizeF() > 0)
        result.size = f.pointSizeF();
    result.bold = f.bold();
    result.italic = f.italic();
    result.underline = f.underline();
    result.strikeOut = f.strikeOut();
    return result;
}

// A new design starts with the settings' paper, orientation and margins.
void applyNewPage(Template& t, const DesignerSettings& s)
{
    PageSettings p = t.page;
    Length w = 0, h = 0;
    if (standardPaperSize(s.paper, &w, &h)) {
        p.paper = s.paper;
        p.width = w;
        p.height = h;
    }
    p.orientation = s.landscape ? Orientation::Landscape : Orientation::Portrait;
    p.marginLeft = Length(qRound(s.marginLeft * 10));
    p.marginRight = Length(qRound(s.marginRight * 10));
    p.marginTop = Length(qRound(s.marginTop * 10));
    p.marginBottom = Length(qRound(s.marginBottom * 10));
    t.page = p;
}

} // namespace

void runDesigner(Report& report, DesignerSettings* settings)
{
    DesignerHost host;
    Template start = report.reportTemplate();
    if (settings) {
        host.openFolder = settings->openFolder;
        host.saveFolder = settings->saveFolder;
        if (!settings->templateExtension.isEmpty())
            host.extension = settings->templateExtension;
        host.defaultFont = fontFrom(settings->defaultFont);
        if (start.bands.isEmpty() && start.queries.isEmpty() && !QFileInfo::exists(report.fileName()))
            applyNewPage(start, *settings);
    }
    host.dataSets = report.dataSets();
    host.scope = &report.scope();
    // The component's connection, opened on demand (its errors reach the query editor).
    host.connection = [&report] {
        platform::Connection* c = report.defaultConnection();
        if (!c)
            return QSqlDatabase();
        c->open();
        return c->database();
    };
    // The component holds what its file holds: the last template saved or opened.
    host.saved = [&report](const Template& t, const QString& fileName) {
        report.reportTemplate() = t;
        report.setFileName(fileName);
    };
    // The preview shows the design as it stands, then the component gets its template back.
    // A design that was never saved has no file for messages to name: its name becomes the
    // preview's title instead.
    host.preview = [&report](const Template& t, const QString& fileName) {
        const Template kept = report.reportTemplate();
        const QString keptName = report.fileName();
        Template shown = t;
        if (!fileName.isEmpty() && !QFileInfo::exists(fileName)) {
            if (shown.settings.title.trimmed().isEmpty())
                shown.settings.title = QFileInfo(fileName).completeBaseName();
            report.setFileName(QString());
        }
        report.reportTemplate() = shown;
        try {
            report.showReport(QApplication::activeWindow());
        } catch (...) {
            report.reportTemplate() = kept;
            report.setFileName(keptName);
            throw;
        }
        report.reportTemplate() = kept;
        report.setFileName(keptName);
    };

    DesignerWindow window(start, report.fileName(), host, QApplication::activeWindow());
    ui::current().execModal(&window);
}

void installDesigner()
{
    Report::setDesignerHook([](Report& report, DesignerSettings* settings) { runDesigner(report, settings); });
}

} // namespace platform::report
