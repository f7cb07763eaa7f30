#pragma once
#include <QToolButton>

class QMenu;
class QAction;

namespace platform::widgets {

// Button that opens its pop-up menu when pressed; the button itself runs no command.
class DropDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit DropDownButton(const QString& caption = QString(), QWidget* parent = nullptr);

    QMenu* popupMenu() const { return m_menu; }
    QAction* addMenuItem(const QString& text);
    void addSeparator();

private:
    QMenu* m_menu;
};

} // namespace platform::widgets
