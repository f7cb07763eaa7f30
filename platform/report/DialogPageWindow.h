#pragma once
#include "platform/report/Template.h"

#include <QDialog>
#include <QHash>

namespace platform::report {

// A dialog page of a template as a modal window: each control is a widget whose object name
// is the control's name, placed as designed. A page without an OK button gets an OK and a
// Cancel button below it. OK checks the required values and the numbers typed first.
class DialogPageWindow : public QDialog {
    Q_OBJECT
public:
    explicit DialogPageWindow(const DialogPage& page, QWidget* parent = nullptr);

    // The widget of a control (nullptr when the page has none of that name).
    QWidget* control(const QString& name) const { return m_widgets.value(name.toLower()); }
    // The page with each control's value as shown now (numbers in C notation, dates yyyy-MM-dd).
    DialogPage values() const;

    void accept() override;

    // Pixels of a template length on a dialog page (96 per inch).
    static int pixels(Length l);

private:
    QString valueOf(const DialogControl& c, bool* readable) const;

    DialogPage m_page;
    QHash<QString, QWidget*> m_widgets; // by the control's name, lower case
};

// Shows the dialog pages of a template in turn, through the interaction seam, and keeps the
// values given in its controls. False when one of them is cancelled.
bool askDialogValues(Template& t);

} // namespace platform::report
