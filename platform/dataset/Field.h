#pragma once
#include "platform/dataset/DataTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform {

class ClientDataSet;

// One column of a client dataset, read and written on the dataset's current row.
// Reading a null gives "" / 0 / 0.0 / an invalid date / empty bytes. Writing needs the dataset
// in Edit or Insert state (platform::Exception otherwise).
class Field {
public:
    Field(ClientDataSet* dataSet, int index) : m_dataSet(dataSet), m_index(index) {}

    ClientDataSet* dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    QString fieldName() const;
    QString displayName() const { return fieldName(); }
    DataType dataType() const;
    bool isBlob() const; // Blob (binary); a text column is not a blob
    int size() const;

    ProviderFlags providerFlags() const;
    void setProviderFlags(ProviderFlags flags);
    bool readOnly() const;
    void setReadOnly(bool on);

    QVariant value() const; // typed; a null of the field's type when null
    void setValue(const QVariant& v);
    bool isNull() const;
    void clear(); // sets null

    QString asString() const;
    void setAsString(const QString& v);
    int asInteger() const;
    qint64 asLargeInt() const;
    void setAsInteger(qint64 v);
    double asFloat() const;
    void setAsFloat(double v);
    bool asBoolean() const;
    void setAsBoolean(bool v);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& v);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray& v);

    // The value as read from the database, before the row's pending changes.
    QVariant oldValue() const;

private:
    ClientDataSet* m_dataSet;
    int m_index;
};

} // namespace platform
