/*
 * Runs a debounced search. Each edit restarts a single-shot timer, and its timeout runs findNow
 * inside ui::runCommand. findNow scans the dataset's rows in order and moves recNo to the first
 * match. Leaving the edit runs a waiting search at once, and clearSearch drops it and switches the
 * dataset's filter off.
 */
#include "platform/widgets/IncrementalFindEdit.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Command.h"

namespace platform::widgets {

IncrementalFindEdit::IncrementalFindEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Single-shot, so only the pause after the last keystroke starts a search; the default pause
    // is 300 ms.
    m_timer.setSingleShot(true);
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, [this] { ui::runCommand([this] { findNow(); }); });
    connect(this, &QLineEdit::textEdited, this, [this] { m_timer.start(); });
}

bool IncrementalFindEdit::findNow()
{
    m_timer.stop();
    const QString needle = text();
    ClientDataSet* ds = m_source ? m_source->dataSet() : nullptr;
    if (needle.isEmpty() || !ds || !ds->active())
        return false;
    Field* f = ds->findField(m_fieldName);
    if (!f)
        return false;
    const int column = f->index();
    const int rows = ds->recordCount();
    // A linear scan through valueAt that leaves the dataset where it is until a match is found.
    // For example, needle "ab" over rows "xab" and "abc" stops at row 1 in anywhere mode and at
    // row 2 in prefix mode.
    for (int r = 0; r < rows; ++r) {
        const QString value = ds->valueAt(r, column).toString();
        const bool match = m_anywhere ? value.contains(needle, Qt::CaseInsensitive)
                                      : value.startsWith(needle, Qt::CaseInsensitive);
        if (!match)
            continue;
        // The dataset is moved only when needed, so a match on the current row causes no move.
        if (ds->recNo() != r + 1)
            ds->setRecNo(r + 1);
        Q_EMIT found(r + 1);
        return true;
    }
    return false;
}

void IncrementalFindEdit::focusOutEvent(QFocusEvent* event)
{
    if (m_timer.isActive())
        ui::runCommand([this] { findNow(); });
    QLineEdit::focusOutEvent(event);
}

void IncrementalFindEdit::clearSearch()
{
    m_timer.stop();
    clear();
    ClientDataSet* ds = m_source ? m_source->dataSet() : nullptr;
    // Only the filter flag is switched off; the current row is not changed.
    if (ds && ds->filtered())
        ui::runCommand([ds] { ds->setFiltered(false); });
}

} // namespace platform::widgets
