#pragma once
#include <QCheckBox>

namespace platform {
class DataSource;
}

namespace platform::widgets {

class FieldLink;

// Check box bound to a field: ticked when the field holds the checked value (compared without
// regard to case), unticked otherwise; a click writes the checked or unchecked value.
// A Boolean field takes true / false instead.
class DataCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DataCheckBox(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    void setFieldName(const QString& name);
    QString fieldName() const;
    FieldLink* link() const { return m_link; }

    void setValueChecked(const QString& v) { m_checked = v; showField(); }
    void setValueUnchecked(const QString& v) { m_unchecked = v; showField(); }
    QString valueChecked() const { return m_checked; }
    QString valueUnchecked() const { return m_unchecked; }

    // With grayed allowed a null field shows the third, greyed state; the first click ticks it.
    void setAllowGrayed(bool on) { m_allowGrayed = on; showField(); }
    bool allowGrayed() const { return m_allowGrayed; }
    void showField();

private:
    void onClicked(bool checked);

    FieldLink* m_link;
    QString m_checked = QStringLiteral("S");
    QString m_unchecked = QStringLiteral("N");
    bool m_allowGrayed = false;
};

} // namespace platform::widgets
