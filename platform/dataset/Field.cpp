#include "platform/dataset/Field.h"

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"

#include <QLocale>

namespace platform {

QString Field::fieldName() const { return m_dataSet->columnDef(m_index).name; }
DataType Field::dataType() const { return m_dataSet->columnDef(m_index).type; }
bool Field::isBlob() const { return dataType() == DataType::Blob; }
int Field::size() const { return m_dataSet->columnDef(m_index).size; }
ProviderFlags Field::providerFlags() const { return m_dataSet->columnDef(m_index).flags; }
void Field::setProviderFlags(ProviderFlags flags) { m_dataSet->columnDef(m_index).flags = flags; }
bool Field::readOnly() const { return m_dataSet->columnDef(m_index).readOnly; }
void Field::setReadOnly(bool on) { m_dataSet->columnDef(m_index).readOnly = on; }

QVariant Field::value() const { return m_dataSet->fieldValue(m_index); }
void Field::setValue(const QVariant& v) { m_dataSet->setFieldValue(m_index, v); }
bool Field::isNull() const { return value().isNull(); }
void Field::clear() { setValue(QVariant()); }
QVariant Field::oldValue() const { return m_dataSet->fieldOldValue(m_index); }

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (dataType()) {
    case DataType::Float:
        // Up to 15 significant digits, in the user's locale.
        return QLocale().toString(v.toDouble(), 'g', 15);
    case DataType::BCD: {
        qint64 units = 0;
        int scale = 0;
        // The dataset's scaled decimal is tried first, then a parse of the value's text. Only if
        // both fail is it shown as a double.
        if (!m_dataSet->fieldDecimal(m_index, &units, &scale) && !decimal::parse(v.toString(), &units, &scale))
            return QLocale().toString(v.toDouble(), 'g', 15);
        // As a number reads: no trailing zeros after the point.
        QString t = decimal::toText(units, scale);
        // Only fractional zeros are dropped: 12500 at scale 3 gives "12.500", then "12.5"; 1200 at
        // scale 2 gives "12". At scale 0, "100" keeps its zeros.
        if (scale > 0) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        // The '.' from toText is swapped for the locale's decimal point.
        return t.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    case DataType::Date:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case DataType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case DataType::DateTime: {
        const QDateTime dt = v.toDateTime();
        QString s = QLocale().toString(dt.date(), QLocale::ShortFormat);
        // A midnight time is left out, so a date-only value shows as the date alone.
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    case DataType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case DataType::Blob:
        // Blob bytes are read as UTF-8 text.
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

void Field::setAsString(const QString& v)
{
    // An empty text clears a non-text field.
    const DataType t = dataType();
    // setAsString("") stores null in an Integer field but an empty string in a String field.
    if (v.isEmpty() && t != DataType::String && t != DataType::Memo)
        setValue(QVariant());
    else
        setValue(v);
}

// The 64-bit result of asLargeInt is narrowed to int.
int Field::asInteger() const { return static_cast<int>(asLargeInt()); }

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const QVariant c = detail::convertTo(DataType::Integer, v, &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' não é um valor inteiro válido.").arg(v.toString()));
    return c.toLongLong();
}

void Field::setAsInteger(qint64 v) { setValue(QVariant(static_cast<qlonglong>(v))); }

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const QVariant c = detail::convertTo(DataType::Float, v, &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' não é um valor numérico válido.").arg(v.toString()));
    return c.toDouble();
}

void Field::setAsFloat(double v) { setValue(QVariant(v)); }

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    return detail::convertTo(DataType::Boolean, v).toBool();
}

void Field::setAsBoolean(bool v) { setValue(QVariant(v)); }

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return QDateTime();
    bool ok = false;
    const QVariant c = detail::convertTo(DataType::DateTime, v, &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' não é uma data válida.").arg(v.toString()));
    return c.toDateTime();
}

// An invalid date-time stores null rather than an invalid value.
void Field::setAsDateTime(const QDateTime& v) { setValue(v.isValid() ? QVariant(v) : QVariant()); }

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.isNull())
        return QByteArray();
    // A string value is handed back as its UTF-8 bytes.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void Field::setAsBytes(const QByteArray& v) { setValue(QVariant(v)); }

// ---------------------------------------------------------------- reconcile names

Field* ReconcileRow::field(int i) const { return m_dataSet->field(i); }

bool ReconcileRow::hasCurrentValues() const
{
    // True as soon as any entry of m_cur is a valid QVariant; an empty m_cur gives false.
    for (const QVariant& v : m_cur)
        if (v.isValid())
            return true;
    return false;
}

void ReconcileRow::setNewValue(int i, const QVariant& v)
{
    m_correction[i] = v;
    // The flag records that a correction was given, so a correction to null differs from no
    // correction.
    m_corrected[i] = true;
}

QString updateKindName(UpdateKind kind)
{
    switch (kind) {
    case UpdateKind::Modify: return QStringLiteral("Modified");
    case UpdateKind::Insert: return QStringLiteral("Inserted");
    case UpdateKind::Delete: return QStringLiteral("Deleted");
    }
    return QString();
}

QString reconcileActionName(ReconcileAction a)
{
    switch (a) {
    case ReconcileAction::Skip: return QStringLiteral("Skip");
    case ReconcileAction::Abort: return QStringLiteral("Abort");
    case ReconcileAction::Merge: return QStringLiteral("Merge");
    case ReconcileAction::Correct: return QStringLiteral("Correct");
    case ReconcileAction::Cancel: return QStringLiteral("Cancel");
    case ReconcileAction::Refresh: return QStringLiteral("Refresh");
    }
    return QString();
}

} // namespace platform
