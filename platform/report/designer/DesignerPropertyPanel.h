#pragma once
#include "platform/report/designer/DesignerModel.h"
#include "platform/report/designer/DesignerObjectSettings.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace platform::report {

// The properties of what is selected: the report's own when nothing is, the band's
// (name, height, dataset, group condition, header of a footer, master band and links of a
// detail, new page, shown again on a new page, kept together) or the object's
// (name, place and size in millimetres, text, font, alignment, format, frame, fill,
// picture). Every change is one undoable step of the model.
class DesignerPropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesignerPropertyPanel(DesignerModel* model, QWidget* parent = nullptr);

    // Names offered for a data band's dataset.
    void setDataSetNames(const QStringList& names);

    // Asked for the text editor and for a picture file (the window's handlers).
    std::function<void()> editText;
    std::function<void()> loadPicture;
    // The field pickers ("..." beside a group's condition and a data band's dataset); they
    // answer an expression or a dataset's name, empty when cancelled.
    std::function<QString()> pickCondition;
    std::function<QString(const QString& current)> pickDataSet;

    // Reloads every editor from the model.
    void refresh();

private:
    QWidget* buildReportPage();
    QWidget* buildBandPage();
    QWidget* buildObjectPage();
    QDoubleSpinBox* mmBox(double minimum = 0);
    QPushButton* colorButton();
    void showColor(QPushButton* button, const QColor& color);
    bool pickColor(QColor& color);
    void commitObject(const QString& label, const std::function<void(ReportObject&)>& edit);
    void commitBand(const QString& label, const std::function<void(Band&)>& edit);
    bool nameInUse(const QString& name) const;
    void showBandFeatures(const Band& b);

    DesignerModel* m_model;
    QStringList m_dataSets;
    bool m_loading = false;
    QStackedWidget* m_stack;

    // Report.
    QLineEdit* m_title;
    QLineEdit* m_description;
    QCheckBox* m_printIfEmpty;

    // Band.
    QLineEdit* m_bandName;
    QLabel* m_bandType;
    QDoubleSpinBox* m_bandHeight;
    QComboBox* m_bandDataSet;
    QWidget* m_bandDataSetRow;
    QLineEdit* m_bandCondition;
    QWidget* m_bandConditionRow;
    QComboBox* m_bandGroup;
    QComboBox* m_bandMaster;   // detail: its master band; detail header/footer: its detail band
    QLineEdit* m_bandLinks;    // "MASTER=DETAIL; MASTER=:PARAMETER"
    QLineEdit* m_bandOutline;  // the preview's outline entry of each print
    QCheckBox* m_startNewPage;
    QCheckBox* m_reprintOnNewPage;
    QCheckBox* m_keepTogether;
    QFormLayout* m_bandForm;

    // Object.
    QLabel* m_objectKind;
    QLineEdit* m_objectName;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_top;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QGroupBox* m_textGroup;
    QLineEdit* m_text;
    QPushButton* m_textEdit;
    QFontComboBox* m_fontFamily;
    QDoubleSpinBox* m_fontSize;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    QCheckBox* m_strikeOut;
    QPushButton* m_fontColor;
    QComboBox* m_hAlign;
    QComboBox* m_vAlign;
    QCheckBox* m_wordWrap;
    QCheckBox* m_growToFit;
    QComboBox* m_formatKind;
    QSpinBox* m_decimals;
    QCheckBox* m_thousands;
    QLineEdit* m_pattern;
    QGroupBox* m_frameGroup;
    QFormLayout* m_frameForm;
    QLayout* m_sides;
    QCheckBox* m_frameLeft;
    QCheckBox* m_frameTop;
    QCheckBox* m_frameRight;
    QCheckBox* m_frameBottom;
    QDoubleSpinBox* m_frameWidth;
    QPushButton* m_frameColor;
    QCheckBox* m_filled;
    QPushButton* m_fillColor;
    QGroupBox* m_pictureGroup;
    DesignerObjectSettings* m_objectSettings;
    QCheckBox* m_keepAspect;
};

} // namespace platform::report
