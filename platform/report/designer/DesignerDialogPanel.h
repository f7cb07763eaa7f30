#pragma once
#include "platform/report/designer/DesignerModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace platform::report {

// The properties of the dialog page shown, or of its selected control: name, caption, items,
// stored value, required and value type (edit boxes), and the place in millimetres. Each
// change is one undoable step; a name or value the template cannot hold is refused with a
// warning and the field shows the value kept. Field object names: dlgName, dlgCaption,
// dlgItems, dlgValue, dlgRequired, dlgValueType, dlgLeft, dlgTop, dlgWidth, dlgHeight.
class DesignerDialogPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesignerDialogPanel(DesignerModel* model, QWidget* parent = nullptr);

    // Writes the fields to the model (what editingFinished does).
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // the items apply when their field loses focus

private:
    void load();
    QString problemOf(const DialogControl& c) const; // why the template could not hold it

    DesignerModel* m_model;
    QLabel* m_kind;
    QLineEdit* m_name;
    QLineEdit* m_caption;
    QPlainTextEdit* m_items;
    QLineEdit* m_value;
    QCheckBox* m_required;
    QComboBox* m_valueType;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_top;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    bool m_loading = false;
};

} // namespace platform::report
