#pragma once
#include <QLineEdit>
#include <QString>
#include <vector>

namespace platform::widgets {

// Line edit with an edit mask in the form "MASK;SAVE;BLANK", for example "99.99.99.99;1;_":
//   MASK  - "9" optional digit, "0" required digit, "l"/"L" optional/required letter,
//           "a"/"A" optional/required letter or digit, "c"/"C" optional/required character,
//           "\" takes the next character as a literal; any other character is a literal;
//   SAVE  - "0" leaves the literals out of the value, anything else keeps them (the default);
//   BLANK - the mark shown for an empty position while the edit has the focus ("_" by default).
// Without the focus, empty positions show as blanks. The value is the mask's layout with a blank
// in every empty position ("01.02.  .  "); it is committed when the edit is left for another
// control of its window after a change.
// Without a mask the edit behaves as a plain line edit and the value is its text.
class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedEdit(QWidget* parent = nullptr);

    void setEditMask(const QString& editMask);
    const QString& editMask() const { return m_editMask; }
    bool hasMask() const { return !m_positions.empty(); }

    // The text as it goes into a field: the layout with blanks in empty positions.
    QString value() const;
    // Shows a field's value in the mask's layout; clears the modified flag.
    void setValue(const QString& value);
    // The layout with the blank mark in empty positions and the literals always present.
    QString editText() const;

    // Emits valueCommitted when the text was changed by the user since the last value set or
    // commit; returns whether it did.
    bool commit();

Q_SIGNALS:
    void valueCommitted(const QString& value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The focus went to another window or a pop-up (a message box, another program); the edit
    // stays its window's focused control and is not left.
    static bool leavesWindowOnly(const QFocusEvent* event);

private:
    struct Position {
        bool literal;
        QChar ch; // the literal
    };
    void applyQtMask(QChar blank);
    // Past the layout's end nothing can be typed: entering the edit there (the window opening on
    // it, Tab, a click right of the text) puts the cursor on the first empty position instead.
    void skipToFirstEmpty();
    QString layout(QChar blankMark, bool withLiterals) const;

    QString m_editMask;
    QString m_qtMask;
    std::vector<Position> m_positions;
    bool m_saveLiterals = true;
    QChar m_blank = u'_';
    QChar m_shownBlank = u' ';
};

} // namespace platform::widgets
