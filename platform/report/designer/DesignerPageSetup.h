#pragma once
#include "platform/report/Template.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace platform::report {

// The portrait size of a paper of the list ("A4", "A3", "A5", "Carta", "Ofício", ...); false when unknown.
bool standardPaperSize(const QString& name, Length* width, Length* height);

// Page setup of the design: paper (a standard size or one of the user's), orientation
// and the four margins, in millimetres.
class DesignerPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit DesignerPageSetup(const PageSettings& page, QWidget* parent = nullptr);

    PageSettings page() const;
    void setPaper(const QString& name); // a name of the paper list ("A4", "Carta", ...)
    void setOrientation(Orientation o);
    void setMargins(double left, double top, double right, double bottom); // millimetres
    void accept() override;

private:
    void paperChosen(int index);
    void sizeEdited();

    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_top;
    QDoubleSpinBox* m_right;
    QDoubleSpinBox* m_bottom;
    bool m_loading = false;
    QString m_customName; // the name kept for a paper that is not in the list
};

} // namespace platform::report
