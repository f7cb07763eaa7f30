/*
 * Wraps a list widget so that only the user's tick changes reach checkToggled: each change made
 * through setItems or setChecked raises a flag that the itemChanged handler checks.
 */
#include "platform/widgets/CheckList.h"

namespace platform::widgets {

CheckList::CheckList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged fires for ticks set by code as well, hence the flag.
        if (!m_settingChecks)
            Q_EMIT checkToggled(row(item), item->checkState() == Qt::Checked);
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Q_EMIT itemClick(row(item)); });
}

void CheckList::setItems(const QStringList& texts)
{
    m_settingChecks = true;
    clear();
    for (const QString& t : texts) {
        auto* item = new QListWidgetItem(t, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_settingChecks = false;
}

bool CheckList::isChecked(int index) const
{
    const QListWidgetItem* it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void CheckList::setChecked(int index, bool on)
{
    QListWidgetItem* it = item(index);
    // An index out of range is ignored here; isChecked reads one as unticked.
    if (!it)
        return;
    m_settingChecks = true;
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    m_settingChecks = false;
}

void CheckList::uncheckAll()
{
    // Goes through setChecked, so unticking all emits no checkToggled.
    for (int i = 0; i < count(); ++i)
        setChecked(i, false);
}

} // namespace platform::widgets
