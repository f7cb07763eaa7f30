/*
 * A tool button owning a menu that pops up as soon as the button is pressed, so the button has no
 * click action of its own. Items and separators are appended to that menu in the order the calls
 * are made.
 */
#include "platform/widgets/DropDownButton.h"

#include <QMenu>

namespace platform::widgets {

DropDownButton::DropDownButton(const QString& caption, QWidget* parent)
    : QToolButton(parent)
    , m_menu(new QMenu(this))
{
    setText(caption);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

QAction* DropDownButton::addMenuItem(const QString& text)
{
    return m_menu->addAction(text);
}

void DropDownButton::addSeparator()
{
    m_menu->addSeparator();
}

} // namespace platform::widgets
