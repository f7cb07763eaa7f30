#pragma once
#include <QFont>
#include <QString>

namespace platform::report {

// Settings of the report designer: what a new report starts with and where the
// designer's own open and save dialogs start.
struct DesignerSettings {
    QString defaultScriptLanguage = QStringLiteral("PascalScript");
    QFont defaultFont = [] {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(13);
        return f;
    }();
    // New pages: margins in millimetres, paper, orientation.
    double marginLeft = 10;
    double marginRight = 10;
    double marginTop = 10;
    double marginBottom = 10;
    QString paper = QStringLiteral("A4");
    bool landscape = false;
    QString templateExtension = QStringLiteral("fr3");
    QString openFolder;  // where the designer's open dialog starts
    QString saveFolder;  // where its save dialog starts
    bool restricted = false; // no designer restrictions
};

} // namespace platform::report
