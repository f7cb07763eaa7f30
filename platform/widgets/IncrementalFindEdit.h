#pragma once
#include "platform/dataset/DataSource.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>


namespace platform::widgets {

// Search box over a data source: shortly after the user stops typing, the dataset moves to the
// first row, in its order, whose field begins with the text (or holds it anywhere, with
// setMatchAnywhere), compared without regard to case. The rows are never filtered; when nothing
// matches, or the text is empty, the current row stays.
class IncrementalFindEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit IncrementalFindEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { m_source = source; }
    DataSource* dataSource() const { return m_source; }
    void setFieldName(const QString& name) { m_fieldName = name; }
    QString fieldName() const { return m_fieldName; }
    void setMatchAnywhere(bool on) { m_anywhere = on; }
    bool matchAnywhere() const { return m_anywhere; }
    // Pause after the last key before the search runs (milliseconds).
    void setDelay(int ms) { m_timer.setInterval(ms); }
    int delay() const { return m_timer.interval(); }

    // Runs the search for the present text now; returns whether a row matched.
    bool findNow();
    // Empties the text, drops a waiting search and switches the dataset's filter off; the current
    // row stays.
    void clearSearch();
    bool searchPending() const { return m_timer.isActive(); }

Q_SIGNALS:
    // A search ran and moved the dataset to this row (1-based).
    void found(int recNo);

protected:
    // A search still waiting runs before the edit lets the focus go.
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointer<DataSource> m_source;
    QString m_fieldName;
    bool m_anywhere = false;
    QTimer m_timer;
};

} // namespace platform::widgets
