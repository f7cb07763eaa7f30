#pragma once
#include "platform/report/PreparedReport.h"

#include <QString>

class QWidget;

namespace platform::report {

struct PrintOptions {
    QString printerName;     // empty: the system's default printer
    bool showDialog = true;  // the print dialog first (through the interaction seam)
    bool showProgress = true;
    int copies = 1;
    QString jobTitle;        // empty: the report's title
};

// Prints prepared pages through QPrinter (CUPS): each page on paper of its own size,
// drawn by PagePainter at the printer's resolution.
class PrintJob {
public:
    // false when the user cancelled the print dialog; throws platform::Exception when
    // the printer is unknown or the job cannot be started.
    static bool print(const PreparedReport& report, const PrintOptions& options, QWidget* parent = nullptr);
};

} // namespace platform::report
