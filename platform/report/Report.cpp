/*
 * Ties a template, data sets and a connection to the output paths. loadFromFile and saveToFile
 * move the template to and from files, and prepare runs ReportEngine on a copy of it after asking
 * dialog values, keeping the PreparedReport. showReport, print and exportTo prepare on demand and
 * refuse empty output. Each step runs through guarded, which turns exceptions into lastError and,
 * outside silent mode, an error message. m_isPrepared and m_loadFailed decide whether the prepared
 * pages can be reused or preparing must be refused.
 */
#include "platform/report/Report.h"

#include "platform/core/Exception.h"
#include "platform/report/export/MailExport.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/PrintJob.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/designer/ReportDesignerSettings.h"
#include "platform/report/DialogPageWindow.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateDialogs.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QFileInfo>


namespace platform::report {

namespace {
Report::DesignerHook& designerHook()
{
    // One hook shared by every Report object, set through setDesignerHook.
    static Report::DesignerHook hook;
    return hook;
}

template <class T>
ExportFilter* firstRegistered()
{
    // Returns the first registered filter whose dynamic type is T; used when no filter was set on
    // this report.
    for (ExportFilter* f : registeredExportFilters())
        if (dynamic_cast<T*>(f))
            return f;
    return nullptr;
}
} // namespace

Report::Report(QObject* parent) : QObject(parent), m_scope(std::make_unique<script::Scope>(true))
{
    clear();
}

Report::~Report() = default;

void Report::clear()
{
    m_template = Template();
    // The public printIfEmpty field is copied into each fresh template's settings.
    m_template.settings.printIfEmpty = printIfEmpty;
    m_fileName.clear();
    m_prepared = PreparedReport();
    m_isPrepared = false;
    m_loadFailed = false;
    m_dialogValues.clear();
}

bool Report::loadFromFile(const QString& fileName)
{
    // Cleared first, so a refused or failed load leaves an empty report.
    clear();
    m_lastError.clear();
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    const bool ok = guarded([&] {
        m_template = loadTemplate(fileName, !silentMode); // a silent run asks nothing
        m_fileName = fileName;
    });
    // Makes prepare return false without reporting the same error again.
    m_loadFailed = !ok;
    return ok;
}

bool Report::saveToFile(const QString& fileName)
{
    const bool ok = guarded([&] {
        saveTemplate(m_template, fileName);
        m_fileName = fileName;
    });
    if (ok)
        m_loadFailed = false;
    return ok;
}

bool Report::prepare()
{
    m_prepared = PreparedReport();
    m_isPrepared = false;
    if (m_loadFailed)
        return false; // the load's error was told already; lastError() keeps it
    return guarded([&] {
        // Works on a copy, so the answers to dialogs affect only this run and m_template keeps its
        // stored values.
        Template run = m_template;
        if (!run.dialogs.isEmpty()) {
            // The values given before are reused only when the counts match, as when the page
            // setup changes.
            if (m_reuseDialogValues && m_dialogValues.size() == run.dialogs.size())
                run.dialogs = m_dialogValues;
            else
                askDialogs(run);
        }
        Progress progress(showProgress, QStringLiteral("Preparando relatório..."));
        ReportEngine engine;
        engine.setTemplate(run, m_fileName);
        for (ReportDataSet* ds : m_dataSets)
            engine.addDataSet(ds);
        // m_connection takes precedence over m_database.
        if (m_connection)
            engine.setConnection(m_connection); // opened when a query of the template runs
        else if (m_database.isValid())
            engine.setConnection(m_database);
        engine.setScope(m_scope.get());
        engine.setPageStartHandler([&progress](int page) { progress.page(page, 0); }); // throws when cancelled
        m_prepared = engine.prepare();
        // Title fallback: the engine's title, then the template's title, then the file's base
        // name.
        if (m_prepared.title.isEmpty())
            m_prepared.title = !m_template.settings.title.isEmpty() ? m_template.settings.title
                                                                   : QFileInfo(m_fileName).completeBaseName();
        m_isPrepared = true;
    });
}

void Report::showPreparedReport(QWidget* parent)
{
    if ((!m_isPrepared && !prepare()) || refuseEmpty())
        return;
    PreviewWindow window(m_prepared, parent);
    window.setPrintHandler([this, &window] {
        // The pages shown: opened from a file, prepared again on another page setup, or edited.
        m_prepared = window.report();
        m_isPrepared = true;
        print(&window);
    });
    window.setPdfExport(pdfExport());
    window.setMailExport(mailExport());
    window.setPageSetup(m_template.page, [this](const PageSettings& page, PreparedReport& out) {
        // On failure, or when no pages come out, the old page settings are restored and the
        // preview keeps its pages.
        const PageSettings before = m_template.page;
        m_template.page = page;
        m_reuseDialogValues = true; // the pages again with the values given before
        const bool ok = prepare() && !m_prepared.pages.isEmpty();
        m_reuseDialogValues = false;
        if (!ok) {
            m_template.page = before;
            return false;
        }
        out = m_prepared;
        return true;
    });
    ui::current().execModal(&window);
}

void Report::showReport(QWidget* parent)
{
    if (prepare())
        showPreparedReport(parent);
}

bool Report::print(QWidget* parent)
{
    if ((!m_isPrepared && !prepare()) || refuseEmpty())
        return false;
    bool printed = false;
    const bool ok = guarded([&] {
        PrintOptions o;
        o.printerName = printerName;
        o.showDialog = showPrintDialog;
        o.showProgress = showProgress;
        o.jobTitle = m_prepared.title;
        printed = PrintJob::print(m_prepared, o, parent);
    });
    return ok && printed;
}

bool Report::exportTo(ExportFilter& filter)
{
    if ((!m_isPrepared && !prepare()) || refuseEmpty())
        return false;
    return guarded([&] { filter.run(m_prepared); });
}

bool Report::design()
{
    m_lastError.clear();
    if (!designerHook()) {
        reportError(QStringLiteral("O editor de relatórios não está disponível nesta instalação."));
        return false;
    }
    const bool ok = guarded([&] { designerHook()(*this, m_designer); });
    // Whatever the designer did, the next output prepares again.
    m_isPrepared = false;
    m_loadFailed = false; // what the designer holds now is the report
    return ok;
}

void Report::setDesignerHook(DesignerHook hook) { designerHook() = std::move(hook); }

bool Report::hasDesigner() { return bool(designerHook()); }

void Report::addFunction(const QString& declaration, const QString& category, const QString& description)
{
    m_scope->addFunction(
        declaration,
        [this](const QString& upperName, const script::Arguments& args) {
            // Without a user function the call yields an empty Value.
            if (!m_userFunction)
                return script::Value();
            return m_userFunction(upperName, QVector<script::Value>(args.begin(), args.end()));
        },
        category, description);
}

void Report::addDataSet(ReportDataSet* dataSet)
{
    // Null pointers and duplicates are ignored.
    if (dataSet && !m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void Report::removeDataSet(ReportDataSet* dataSet) { m_dataSets.removeAll(dataSet); }

ReportDataSet* Report::dataSet(const QString& name) const
{
    // The first case-insensitive match wins.
    for (ReportDataSet* ds : m_dataSets)
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

ExportFilter* Report::pdfExport() const { return m_pdf ? m_pdf : firstRegistered<PdfExport>(); }

ExportFilter* Report::mailExport() const { return m_mail ? m_mail : firstRegistered<MailExport>(); }

bool Report::guarded(const std::function<void()>& step)
{
    m_lastError.clear();
    try {
        step();
        return true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        reportError(errorText(e));
    }
    return false;
}

void Report::askDialogs(Template& run)
{
    // A silent run (or one without windows) shows nothing: the stored values stand.
    if (silentMode || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        checkUnattendedDialogs(run, m_fileName.isEmpty() ? run.settings.title : m_fileName);
    else if (!askDialogValues(run))
        throw SilentAbort(); // cancelled: no output and nothing to tell
    // Kept so that a later page setup change can reuse them.
    m_dialogValues = run.dialogs;
}

bool Report::refuseEmpty()
{
    if (!m_prepared.pages.isEmpty())
        return false;
    m_lastError = QStringLiteral("O relatório está vazio.");
    // In silent mode only lastError carries the refusal.
    if (silentMode)
        return true; // the caller reports lastError()
    ui::okMessage(ui::DialogKind::Information, QStringLiteral("Aviso"), m_lastError);
    return true;
}

void Report::reportError(const QString& text)
{
    m_lastError = text;
    if (silentMode)
        return;
    ui::okMessage(ui::DialogKind::Error, QStringLiteral("Erro"), text);
}

} // namespace platform::report
