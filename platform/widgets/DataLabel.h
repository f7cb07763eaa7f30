#pragma once
#include <QLabel>

namespace platform {
class DataSource;
}

namespace platform::widgets {

class FieldLink;

// Label that shows a field's value of the current row.
class DataLabel : public QLabel {
    Q_OBJECT
public:
    explicit DataLabel(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setFieldName(const QString& name);
    FieldLink* link() const { return m_link; }

private:
    FieldLink* m_link;
};

} // namespace platform::widgets
