/*
 * Translates its own mask syntax ("mask;save-literals;blank") into a QLineEdit input mask and
 * converts between the shown text and a stored value. m_positions records, for each shown
 * character, whether it is a literal. layout() walks that list against displayText() to build
 * either the value or the edit text. The blank character is shown only while the edit has focus;
 * spaces replace it on leaving. Moving the focus to another control emits valueCommitted when the
 * text was modified.
 */
#include "platform/widgets/MaskedEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace platform::widgets {

namespace {

// Qt's mask character for each position kind of our masks; 0 for a literal.
QChar qtMaskChar(QChar c)
{
    // Maps each input-position character of this syntax to the input-mask character Qt uses; any
    // other character becomes a literal.
    switch (c.unicode()) {
    case u'9': return u'0';
    case u'0': return u'9';
    case u'l': return u'a';
    case u'L': return u'A';
    case u'a': return u'n';
    case u'A': return u'N';
    case u'c': return u'x';
    case u'C': return u'X';
    default: return QChar();
    }
}

bool qtSpecial(QChar c)
{
    // Characters with a meaning in Qt's input-mask syntax. A literal among them needs a backslash
    // in front.
    return QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\").contains(c);
}

} // namespace

MaskedEdit::MaskedEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void MaskedEdit::setEditMask(const QString& editMask)
{
    // Captured before the mask changes, so the value can be put back under the new mask.
    const QString current = value();
    m_editMask = editMask;
    m_positions.clear();
    m_qtMask.clear();
    m_saveLiterals = true;
    m_blank = u'_';

    const QStringList parts = editMask.split(u';');
    const QString mask = parts.value(0);
    // Literals are saved unless the second part is exactly "0". For example, "99/99;0;_" gives
    // mask "99/99", values without the slash, and blank "_".
    if (parts.size() > 1 && parts.at(1).trimmed() == QLatin1String("0"))
        m_saveLiterals = false;
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        m_blank = parts.at(2).at(0);

    for (qsizetype i = 0; i < mask.size(); ++i) {
        QChar c = mask.at(i);
        bool escaped = false;
        // A backslash makes the next character a literal, even an input character. A lone trailing
        // backslash stays a literal backslash.
        if (c == u'\\' && i + 1 < mask.size()) {
            c = mask.at(++i);
            escaped = true;
        }
        const QChar q = escaped ? QChar() : qtMaskChar(c);
        if (q.isNull()) {
            m_positions.push_back({true, c});
            if (qtSpecial(c))
                m_qtMask.append(u'\\');
            m_qtMask.append(c);
        } else {
            m_positions.push_back({false, QChar()});
            m_qtMask.append(q);
        }
    }
    if (m_positions.empty()) {
        setInputMask(QString());
        setText(current);
    } else {
        // An edit without focus shows spaces in its empty positions; one with focus shows the
        // blank character.
        applyQtMask(hasFocus() ? m_blank : QChar(u' '));
        setValue(current);
    }
    // Setting a mask is not a user change, so it leaves nothing to commit.
    setModified(false);
}

void MaskedEdit::applyQtMask(QChar blank)
{
    const bool modified = isModified();
    m_shownBlank = blank;
    const int cursor = cursorPosition();
    // Changing the input mask can move the cursor and change the modified flag, so both are
    // restored.
    setInputMask(m_qtMask + u';' + blank);
    setCursorPosition(cursor);
    setModified(modified);
}

QString MaskedEdit::layout(QChar blankMark, bool withLiterals) const
{
    const QString shown = displayText();
    QString out;
    out.reserve(qsizetype(m_positions.size()));
    for (size_t i = 0; i < m_positions.size(); ++i) {
        const Position& p = m_positions[i];
        if (p.literal) {
            if (withLiterals)
                out.append(p.ch);
            continue;
        }
        // Positions beyond the shown text count as blank. For example, "99/99" showing "1_/__"
        // with blank "_" gives "1 /  " with literals, or "1" and three spaces without them.
        const QChar c = qsizetype(i) < shown.size() ? shown.at(qsizetype(i)) : m_shownBlank;
        out.append(c == m_shownBlank ? blankMark : c);
    }
    return out;
}

QString MaskedEdit::value() const
{
    if (!hasMask())
        return text();
    // Empty positions become spaces in the value. editText instead keeps the blank character and
    // the literals.
    return layout(u' ', m_saveLiterals);
}

QString MaskedEdit::editText() const
{
    if (!hasMask())
        return text();
    return layout(m_blank, true);
}

void MaskedEdit::setValue(const QString& value)
{
    if (!hasMask()) {
        setText(value);
    } else if (m_saveLiterals) {
        setText(value);
    } else {
        // A value without literals: its characters go to the input positions in turn.
        QString full;
        qsizetype k = 0;
        // For example, mask "99/99" without saved literals turns value "1234" into "12/34", and
        // value "12" into "12/" followed by two shown blanks.
        for (const Position& p : m_positions)
            full.append(p.literal ? p.ch : (k < value.size() ? value.at(k++) : m_shownBlank));
        setText(full);
    }
    setModified(false);
}

bool MaskedEdit::commit()
{
    // Only a modified text is committed. The flag is cleared first, so a second focus loss does
    // not emit again.
    if (!isModified())
        return false;
    setModified(false);
    Q_EMIT valueCommitted(value());
    return true;
}

void MaskedEdit::focusInEvent(QFocusEvent* event)
{
    if (hasMask() && m_shownBlank != m_blank)
        applyQtMask(m_blank);
    QLineEdit::focusInEvent(event);
    // Runs after the base handler has placed the cursor. It moves the cursor only when it sits at
    // the end with nothing selected, landing on the first empty input position.
    skipToFirstEmpty();
}

void MaskedEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    skipToFirstEmpty();
}

void MaskedEdit::skipToFirstEmpty()
{
    if (!hasMask() || hasSelectedText() || cursorPosition() < displayText().size())
        return;
    const QString shown = displayText();
    for (size_t i = 0; i < m_positions.size() && qsizetype(i) < shown.size(); ++i) {
        if (!m_positions[i].literal && shown.at(qsizetype(i)) == m_shownBlank) {
            setCursorPosition(int(i));
            return;
        }
    }
}

bool MaskedEdit::leavesWindowOnly(const QFocusEvent* event)
{
    // Activation moving to another window, or a popup opening, counts as not leaving the edit.
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

void MaskedEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (leavesWindowOnly(event))
        return; // still the window's focused control: not left
    commit();
    // Switched back to spaces only after the commit, which reads empty positions through
    // m_shownBlank.
    if (hasMask() && m_shownBlank != u' ')
        applyQtMask(u' ');
}

} // namespace platform::widgets
