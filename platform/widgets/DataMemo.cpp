/*
 * Binds a multi-line editor to a field through a FieldLink. The whole text is written on every
 * change, and it is refreshed when the link reports a change from elsewhere. m_showing marks text
 * set by code so that it is not written back.
 */
#include "platform/widgets/DataMemo.h"

#include "platform/widgets/FieldLink.h"

namespace platform::widgets {

DataMemo::DataMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::displayNeeded, this, [this] {
        if (!m_link->writing())
            showField();
    });
    connect(m_link, &FieldLink::stateChanged, this, [this] { setReadOnly(!m_link->canModify()); });
    connect(this, &QPlainTextEdit::textChanged, this, &DataMemo::onChanged);
    // Starts read-only until the link's stateChanged reports that the field can be modified.
    setReadOnly(true);
}

void DataMemo::setDataSource(DataSource* source) { m_link->setDataSource(source); }
DataSource* DataMemo::dataSource() const { return m_link->dataSource(); }
void DataMemo::setFieldName(const QString& name) { m_link->setFieldName(name); }
QString DataMemo::fieldName() const { return m_link->fieldName(); }

void DataMemo::showField()
{
    const QString text = m_link->text();
    // Equal text is skipped, so setPlainText does not reset the cursor and the undo history on
    // every echo of a write.
    if (text == toPlainText())
        return;
    m_showing = true;
    setPlainText(text);
    m_showing = false;
}

void DataMemo::onChanged()
{
    if (m_showing)
        return;
    // A refused write puts the field's text back, dropping the typed change.
    if (!m_link->writeText(toPlainText()))
        showField();
}

} // namespace platform::widgets
