#pragma once
#include "platform/report/export/ExportFilter.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"
#include "platform/script/Scope.h"
#include "platform/script/Value.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QWidget;

namespace platform {
class Connection;
}

namespace platform::report {

struct DesignerSettings;

// The report component: one template, loaded from a file or designed, prepared by the
// engine over the datasets and connection it is given, then previewed, printed or
// exported. Errors of the engine are shown in a message box (none in silent mode) and
// the operation answers false; lastError() keeps the text either way.
class Report : public QObject {
    Q_OBJECT
public:
    // Answers a user function: the name as called (upper case) and the actual values.
    using UserFunctionHandler =
        std::function<script::Value(const QString& methodName, const QVector<script::Value>& params)>;
    // Runs the designer on a report, modally; the designer helper installs it.
    using DesignerHook = std::function<void(Report& report, DesignerSettings* settings)>;

    explicit Report(QObject* parent = nullptr);
    ~Report() override;

    // --- the template ---
    // Clears the report, then loads the file. A missing file is no error (false, report
    // left empty); an unreadable one is reported and answers false, and until another
    // template is loaded, designed or the report cleared, nothing is prepared or output.
    bool loadFromFile(const QString& fileName);
    // Writes the template to the file (the designer's save); false when it fails.
    bool saveToFile(const QString& fileName);
    // An empty report with the default settings; no file name, nothing prepared.
    void clear();
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    Template& reportTemplate() { return m_template; }
    const Template& reportTemplate() const { return m_template; }

    // --- output ---
    // Prepares the pages afresh; false on an error of the engine or after a failed load.
    // The template's dialog pages are shown first (none in silent mode, where the stored
    // values stand and a required one without a value is an error); Cancel answers false
    // with no message and an empty lastError().
    // Preview, print and export of a report with no pages output nothing: the user is told
    // that the report is empty (in silent mode only in lastError()) and they answer false.
    bool prepare();
    bool isPrepared() const { return m_isPrepared; }
    const PreparedReport& preparedReport() const { return m_prepared; }
    // Shows the prepared pages (preparing first when nothing is prepared) in the
    // preview window, modally; it offers print, the export filters, PDF and e-mail.
    void showPreparedReport(QWidget* parent = nullptr);
    // Prepares afresh and shows.
    void showReport(QWidget* parent = nullptr);
    // Prints the prepared pages (preparing first when nothing is prepared); false when
    // cancelled in the print dialog or on an error.
    bool print(QWidget* parent = nullptr);
    // Exports the prepared pages through a filter; false on an error or a cancelled dialog.
    bool exportTo(ExportFilter& filter);
    // Opens the designer modally (through the installed hook); false when there is none.
    bool design();
    static void setDesignerHook(DesignerHook hook);
    static bool hasDesigner();
    // The designer settings handed to the designer (not owned; may be nullptr).
    void setDesignerSettings(DesignerSettings* settings) { m_designer = settings; }
    DesignerSettings* designerSettings() const { return m_designer; }

    // --- settings ---
    bool printIfEmpty = false;     // the setting of a cleared report (a loaded file brings its own)
    bool showPrintDialog = true;   // the print dialog before printing
    bool showProgress = true;      // the progress window while preparing, printing, exporting
    bool silentMode = false;       // no message boxes: errors go to the caller only
    QString printerName;           // empty: the system's default printer
    QString lastError() const { return m_lastError; }

    // --- script ---
    // The functions the report's expressions can call: every listed function module's,
    // and those added here, which the user-function handler answers.
    script::Scope& scope() { return *m_scope; }
    void addFunction(const QString& declaration, const QString& category, const QString& description);
    void setUserFunctionHandler(UserFunctionHandler handler) { m_userFunction = std::move(handler); }

    // --- data ---
    // Datasets found by name by the templates (not owned).
    void addDataSet(ReportDataSet* dataSet);
    void removeDataSet(ReportDataSet* dataSet);
    ReportDataSet* dataSet(const QString& name) const;
    QList<ReportDataSet*> dataSets() const { return m_dataSets; }
    // The connection the templates' own queries run on, opened when a query of the
    // template first runs (not owned). Without one, the database given here is used.
    void setDefaultConnection(platform::Connection* connection) { m_connection = connection; }
    platform::Connection* defaultConnection() const { return m_connection; }
    void setDefaultDatabase(const QSqlDatabase& db) { m_database = db; }

    // --- exports of the preview's PDF and e-mail buttons (not owned) ---
    // Unset: the first registered export filter of that kind.
    void setPdfExport(ExportFilter* filter) { m_pdf = filter; }
    void setMailExport(ExportFilter* filter) { m_mail = filter; }
    ExportFilter* pdfExport() const;
    ExportFilter* mailExport() const;

private:
    // Runs one engine step: errors end up in lastError() and, unless silent, a message box.
    bool guarded(const std::function<void()>& step);
    void reportError(const QString& text);
    // True (after telling so) when the prepared report has no pages.
    bool refuseEmpty();
    // The values of the dialog controls for this preparation, kept for a preparation again.
    void askDialogs(Template& run);

    Template m_template;
    QString m_fileName;
    PreparedReport m_prepared;
    bool m_isPrepared = false;
    bool m_loadFailed = false;
    QVector<DialogPage> m_dialogValues; // as given for the last preparation
    bool m_reuseDialogValues = false;
    QString m_lastError;
    std::unique_ptr<script::Scope> m_scope;
    UserFunctionHandler m_userFunction;
    QList<ReportDataSet*> m_dataSets;
    QSqlDatabase m_database;
    platform::Connection* m_connection = nullptr;
    ExportFilter* m_pdf = nullptr;
    ExportFilter* m_mail = nullptr;
    DesignerSettings* m_designer = nullptr;
};

} // namespace platform::report
