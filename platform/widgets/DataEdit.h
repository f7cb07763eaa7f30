#pragma once
#include "platform/widgets/MaskedEdit.h"

namespace platform {
class DataSource;
}

namespace platform::widgets {

class FieldLink;

// Line edit bound to a field of a data source, with an optional edit mask (see MaskedEdit).
// It shows the field's value of the current row; what the user types goes into the field at once
// (the dataset is put into Edit when needed), so a save started by a key finds it there. When the
// edit is left, the value is written again, the field's value is shown, and then exited() is emitted.
class DataEdit : public MaskedEdit {
    Q_OBJECT
public:
    explicit DataEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    void setFieldName(const QString& name);
    QString fieldName() const;
    FieldLink* link() const { return m_link; }

    // Typed letters become capitals (every letter, accented ones included).
    void setUpperCase(bool on) { m_upperCase = on; }
    bool upperCase() const { return m_upperCase; }

    // Shows the field's value again, dropping what was typed and not yet written.
    void showField();

Q_SIGNALS:
    // The focus went to another control of the window, after the edit's value went into the field
    // and the field was shown again. Not emitted when only the window loses the activation.
    void exited();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onEdited(const QString& text);
    void updateReadOnly();

    FieldLink* m_link;
    bool m_upperCase = false;
};

} // namespace platform::widgets
