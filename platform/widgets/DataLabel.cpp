/*
 * Shows one field read-only: each displayNeeded from the FieldLink resets the label to the field's
 * text. Plain-text format keeps a value from being read as rich text.
 */
#include "platform/widgets/DataLabel.h"

#include "platform/widgets/FieldLink.h"

namespace platform::widgets {

DataLabel::DataLabel(QWidget* parent)
    : QLabel(parent)
    , m_link(new FieldLink(this))
{
    setTextFormat(Qt::PlainText);
    connect(m_link, &FieldLink::displayNeeded, this, [this] { setText(m_link->text()); });
}

void DataLabel::setDataSource(DataSource* source) { m_link->setDataSource(source); }
void DataLabel::setFieldName(const QString& name) { m_link->setFieldName(name); }

} // namespace platform::widgets
