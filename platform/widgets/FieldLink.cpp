/*
 * Relays a DataSource's signals to one bound control as displayNeeded and stateChanged, passing on
 * only field changes that concern the bound field. It also carries out writes: it checks
 * canModify, puts the dataset into Edit when needed, and stores the value inside ui::runCommand.
 * m_writing is set during the write so the control can skip its own echo. The field is looked up
 * by name on every call rather than cached.
 */
#include "platform/widgets/FieldLink.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Command.h"

namespace platform::widgets {

FieldLink::FieldLink(QObject* parent)
    : QObject(parent)
{
}

void FieldLink::setDataSource(DataSource* source)
{
    // The same source again: nothing to rewire and no signals.
    if (m_source == source)
        return;
    // The old source's connections to this link are dropped, so it no longer triggers refreshes.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &DataSource::activeChanged, this, [this] {
            Q_EMIT stateChanged();
            Q_EMIT displayNeeded();
        });
        connect(m_source, &DataSource::dataSetChanged, this, &FieldLink::displayNeeded);
        connect(m_source, &DataSource::scrolled, this, &FieldLink::displayNeeded);
        connect(m_source, &DataSource::fieldChanged, this, &FieldLink::onField);
        connect(m_source, &DataSource::stateChanged, this, [this] { Q_EMIT stateChanged(); });
    }
    // Also emitted when the source becomes null, so the control clears its text and turns
    // read-only.
    Q_EMIT stateChanged();
    Q_EMIT displayNeeded();
}

void FieldLink::setFieldName(const QString& name)
{
    m_fieldName = name;
    Q_EMIT stateChanged();
    Q_EMIT displayNeeded();
}

ClientDataSet* FieldLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

Field* FieldLink::field() const
{
    ClientDataSet* ds = dataSet();
    if (!ds || !ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->findField(m_fieldName);
}

bool FieldLink::editing() const
{
    ClientDataSet* ds = dataSet();
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

bool FieldLink::canModify() const
{
    Field* f = field();
    if (!f || f->readOnly())
        return false;
    // A non-null field implies a data source is set. A write is allowed when the dataset is
    // already editing, or when the source's autoEdit lets a write start editing.
    return editing() || m_source->autoEdit();
}

QString FieldLink::text() const
{
    Field* f = field();
    return f ? f->asString() : QString();
}

bool FieldLink::write(const std::function<void(Field&)>& store)
{
    if (!canModify())
        return false;
    // done stays false when the command fails or the field is gone after edit(). The caller then
    // shows the field again.
    bool done = false;
    m_writing = true;
    ui::runCommand([&] {
        ClientDataSet* ds = dataSet();
        if (!editing())
            ds->edit();
        // The dataset's after-edit step may have moved or closed it.
        if (Field* f = field()) {
            store(*f);
            done = true;
        }
    });
    m_writing = false;
    return done;
}

bool FieldLink::writeText(const QString& value)
{
    return write([&](Field& f) {
        // Equal text is not stored, so rewriting the same value, such as an uppercase echo, causes
        // no field change.
        if (f.asString() != value)
            f.setAsString(value);
    });
}

bool FieldLink::writeValue(const QVariant& value)
{
    return write([&](Field& f) { f.setValue(value); });
}

void FieldLink::onField(int index)
{
    // A negative index always refreshes. Otherwise only a change to the bound field's own index
    // does.
    if (index < 0) {
        Q_EMIT displayNeeded();
        return;
    }
    Field* f = field();
    if (f && f->index() == index)
        Q_EMIT displayNeeded();
}

} // namespace platform::widgets
