/*
 * Binds a MaskedEdit to one field through a FieldLink. The link's displayNeeded refreshes the
 * text, and its stateChanged sets the read-only flag. Each keystroke writes the edit's value back
 * through the link, and so does a commit when the edit is left. Writes go through value(), so the
 * mask's save-literals setting decides whether literals reach the field.
 */
#include "platform/widgets/DataEdit.h"

#include "platform/widgets/FieldLink.h"

#include <QFocusEvent>

namespace platform::widgets {

DataEdit::DataEdit(QWidget* parent)
    : MaskedEdit(parent)
    , m_link(new FieldLink(this))
{
    // Skipped while the link itself is writing, so the value being typed is not overwritten by the
    // field's own change signal.
    connect(m_link, &FieldLink::displayNeeded, this, [this] {
        if (!m_link->writing())
            showField();
    });
    connect(m_link, &FieldLink::stateChanged, this, &DataEdit::updateReadOnly);
    connect(this, &QLineEdit::textEdited, this, &DataEdit::onEdited);
    connect(this, &MaskedEdit::valueCommitted, this, [this](const QString& v) { m_link->writeText(v); });
    updateReadOnly();
}

void DataEdit::setDataSource(DataSource* source) { m_link->setDataSource(source); }
DataSource* DataEdit::dataSource() const { return m_link->dataSource(); }
void DataEdit::setFieldName(const QString& name) { m_link->setFieldName(name); }
QString DataEdit::fieldName() const { return m_link->fieldName(); }

void DataEdit::showField()
{
    setValue(m_link->text());
}

void DataEdit::updateReadOnly()
{
    setReadOnly(!m_link->canModify());
}

void DataEdit::onEdited(const QString& text)
{
    if (m_upperCase) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // The cursor position and modified flag are restored after setText, so the caret does
            // not jump to the end and a pending commit is not lost.
            const int pos = cursorPosition();
            const bool modified = isModified();
            setText(upper);
            setCursorPosition(pos);
            setModified(modified);
        }
    }
    // A refused write (no field, read-only field, or no auto edit) puts the field's value back,
    // dropping what was typed.
    if (!m_link->writeText(value()))
        showField();
}

void DataEdit::focusOutEvent(QFocusEvent* event)
{
    MaskedEdit::focusOutEvent(event); // commits a change: the value goes into the field
    // A window switch or a popup returns here: no refresh and no exited().
    if (leavesWindowOnly(event))
        return;
    if (m_link->field())
        showField();
    Q_EMIT exited();
}

} // namespace platform::widgets
