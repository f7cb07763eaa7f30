#pragma once
#include <QPlainTextEdit>

namespace platform {
class DataSource;
}

namespace platform::widgets {

class FieldLink;

// Multi-line text edit bound to a field: shows the field's value of the current row and writes
// what the user types into the field at once (the dataset is put into Edit when needed).
class DataMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DataMemo(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    void setFieldName(const QString& name);
    QString fieldName() const;
    FieldLink* link() const { return m_link; }

    void showField();

private:
    void onChanged();

    FieldLink* m_link;
    bool m_showing = false;
};

} // namespace platform::widgets
