#pragma once
#include "platform/report/Template.h"

#include <QGroupBox>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace platform::report {

// The property panel's part for check boxes, rich texts, barcodes, charts, cross-tabs and
// the gradient of rectangles. Each change goes to `commit` as one undoable step.
class DesignerObjectSettings : public QGroupBox {
    Q_OBJECT
public:
    using Edit = std::function<void(ReportObject&)>;
    explicit DesignerObjectSettings(QWidget* parent = nullptr);

    std::function<void(const QString& label, const Edit& edit)> commit;
    std::function<bool(QColor& color)> pickColor;

    // Shows the editors of the object's kind (hidden for kinds without any here).
    void load(const ReportObject* object, const QStringList& dataSets);
    // Applies the rich-text editor's text to the object.
    void applyRichText();

private:
    void row(QWidget* label, QWidget* field, std::initializer_list<ObjectKind> kinds);
    void showColor(QPushButton* button, const QColor& color);
    void color(QPushButton* button, const QString& label, QColor ReportObject::*member, QColor Gradient::*gradient,
               QColor CheckBoxSettings::*check, QColor BarcodeSettings::*bar);
    void send(const QString& label, const Edit& edit);

    bool m_loading = false;
    const ReportObject* m_object = nullptr;
    QFormLayout* m_form;
    struct Row {
        QWidget* label;
        QWidget* field;
        QList<ObjectKind> kinds;
    };
    QList<Row> m_rows;

    QCheckBox* m_gradient;
    QPushButton* m_gradientStart;
    QPushButton* m_gradientEnd;
    QComboBox* m_gradientDirection;
    QLineEdit* m_expression;
    QComboBox* m_mark;
    QPushButton* m_markColor;
    QTextEdit* m_richText;
    QCheckBox* m_richGrow;
    QComboBox* m_barcodeType;
    QLineEdit* m_barcodeData;
    QCheckBox* m_barcodeText;
    QPushButton* m_barColor;
    QComboBox* m_chartType;
    QComboBox* m_dataSet;
    QLineEdit* m_category;
    QLineEdit* m_values;
    QLineEdit* m_chartTitle;
    QCheckBox* m_legend;
    QLineEdit* m_rowFields;
    QLineEdit* m_columnFields;
    QLineEdit* m_valueField;
    QComboBox* m_aggregate;
    QCheckBox* m_totals;
    QDoubleSpinBox* m_cellWidth;
};

} // namespace platform::report
