#pragma once
#include <QListWidget>
#include <QStringList>

namespace platform::widgets {

// List of items with check boxes. Ticks set by the program bring no signal.
class CheckList : public QListWidget {
    Q_OBJECT
public:
    explicit CheckList(QWidget* parent = nullptr);

    // Replaces the items by unticked ones with these texts.
    void setItems(const QStringList& texts);
    bool isChecked(int index) const;
    void setChecked(int index, bool on);
    void uncheckAll();

Q_SIGNALS:
    // The user ticked or unticked an item (mouse on its box, or the space bar).
    void checkToggled(int index, bool checked);
    // The user clicked an item (its text or its box), after any change of its tick.
    void itemClick(int index);

private:
    bool m_settingChecks = false;
};

} // namespace platform::widgets
