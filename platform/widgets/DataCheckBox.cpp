/*
 * Binds a check box to one field through a FieldLink: displayNeeded redraws the box from the
 * field, the link's state enables or disables it, and a click writes back either a boolean or one
 * of two texts, depending on the field's type.
 */
#include "platform/widgets/DataCheckBox.h"

#include "platform/dataset/Field.h"
#include "platform/widgets/FieldLink.h"

namespace platform::widgets {

DataCheckBox::DataCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::displayNeeded, this, &DataCheckBox::showField);
    connect(m_link, &FieldLink::stateChanged, this, [this] { setEnabled(m_link->canModify()); });
    connect(this, &QCheckBox::clicked, this, &DataCheckBox::onClicked);
    // Disabled until the link reports a state in which the field can be modified.
    setEnabled(false);
}

void DataCheckBox::setDataSource(DataSource* source) { m_link->setDataSource(source); }
DataSource* DataCheckBox::dataSource() const { return m_link->dataSource(); }
void DataCheckBox::setFieldName(const QString& name) { m_link->setFieldName(name); }
QString DataCheckBox::fieldName() const { return m_link->fieldName(); }

void DataCheckBox::showField()
{
    bool on = false;
    Field* campo = m_link->field();
    // With grayed allowed, a null field shows the partial state; the blocker keeps the box's own
    // signals quiet while the program sets it.
    if (m_allowGrayed && campo && campo->isNull()) {
        const QSignalBlocker block(this);
        setTristate(true);
        setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Boolean fields tick when true; other fields tick when their text equals the checked text
    // ignoring case, so "s" matches a checked text of "S". A missing or null field unticks.
    if (Field* f = campo) {
        if (f->dataType() == DataType::Boolean)
            on = !f->isNull() && f->asBoolean();
        else
            on = !f->isNull() && f->asString().compare(m_checked, Qt::CaseInsensitive) == 0;
    }
    const QSignalBlocker block(this);
    setTristate(false);
    setChecked(on);
}

void DataCheckBox::onClicked(bool checked)
{
    Field* f = m_link->field();
    const bool ok = f && f->dataType() == DataType::Boolean ? m_link->writeValue(checked)
                                                             : m_link->writeText(checked ? m_checked : m_unchecked);
    // A failed write puts the box back to the field's current value.
    if (!ok)
        showField();
}

} // namespace platform::widgets
