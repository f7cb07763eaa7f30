/*
 * Keeps a DataSource registered with at most one ClientDataSet. setDataSet detaches from the old
 * dataset before attaching to the new one, and the destructor detaches so the dataset does not
 * keep this object.
 */
#include "platform/dataset/DataSource.h"

#include "platform/dataset/ClientDataSet.h"

namespace platform {

DataSource::DataSource(ClientDataSet* dataSet, QObject* parent) : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->detach(this);
}

void DataSource::setDataSet(ClientDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detach(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->attach(this);
    // Widgets are told the new active state and refresh, including when the dataset becomes null.
    emit activeChanged(m_dataSet && m_dataSet->active());
    emit dataSetChanged();
}

DataSetState DataSource::state() const
{
    return m_dataSet ? m_dataSet->state() : DataSetState::Inactive;
}

} // namespace platform
