#pragma once
#include "platform/report/PreparedReport.h"

#include <QString>

namespace platform::report {

// An export of a prepared report to a file (or another destination).
// run() throws platform::Exception with a clear message when it fails.
class ExportFilter {
public:
    virtual ~ExportFilter() = default;
    virtual QString caption() const = 0;          // menu text, e.g. "Arquivo PDF"
    virtual QString defaultExtension() const = 0; // without the dot, e.g. "pdf"
    virtual void run(const PreparedReport& report) = 0;

    QString fileName;          // destination; asked for in a dialog when empty and showDialog is set
    bool showDialog = true;    // the filter's own settings/file dialog before exporting
    bool showProgress = true;  // a progress window while exporting
    bool overwritePrompt = false;
    // The file the last run was given or chose (set by the filter; empty when none).
    mutable QString lastFileName;
};

} // namespace platform::report
