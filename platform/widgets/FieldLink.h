#pragma once
#include "platform/dataset/DataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {
class ClientDataSet;
class Field;
} // namespace platform

namespace platform::widgets {

// The tie between a data-aware control and one field of a data source: tells the control when to
// show the field's value again, and writes the control's value into the field, putting the dataset
// into Edit when the source allows it.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);

    DataSource* dataSource() const { return m_source; }
    void setDataSource(DataSource* source);
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);

    ClientDataSet* dataSet() const;
    // The field on the current row; nullptr while the dataset is closed or has no such field.
    Field* field() const;
    bool editing() const; // the dataset is in Edit or Insert
    // Whether the control may change the field now or after putting the dataset into Edit.
    bool canModify() const;

    // The field's value as text ("" without a field).
    QString text() const;
    // Puts the dataset into Edit when needed and writes the value; errors go to the error box.
    // Returns false when the field cannot be written.
    bool writeText(const QString& value);
    bool writeValue(const QVariant& value);
    // True while this link writes: the control already shows the value being written.
    bool writing() const { return m_writing; }

Q_SIGNALS:
    // The field's value may have changed: another row, new rows, a value set, the dataset opened or closed.
    void displayNeeded();
    // The dataset's state changed (read-only look of the control).
    void stateChanged();

private:
    bool write(const std::function<void(Field&)>& store);
    void onField(int index);

    QPointer<DataSource> m_source;
    QString m_fieldName;
    bool m_writing = false;
};

} // namespace platform::widgets
