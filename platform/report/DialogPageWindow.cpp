/*
 * Shows each dialog page of a template as a modal window whose controls sit at fixed positions,
 * converted from template lengths to pixels. Values move as strings in both directions: numbers in
 * C notation, dates as yyyy-MM-dd, check and radio states as "true"/"false". Edits display numbers
 * in the user's locale. Named widgets are kept by lower-case name. accept() checks numbers and
 * required values before closing, and values() copies what the user entered into a copy of the
 * page. askDialogValues runs the pages in order and stops at the first one not accepted.
 */
#include "platform/report/DialogPageWindow.h"

#include "platform/report/TemplateDialogs.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace platform::report {

namespace {

// The date format used both to read a control's stored value and to write the chosen date back.
const QString dateStorage = QStringLiteral("yyyy-MM-dd");

// A number typed as the user's locale writes it (1.234,56) or in C notation (1234.56).
bool readNumber(const QString& text, bool integer, QString* stored)
{
    // The locale is tried first, then C notation. In a locale that writes 1.234,56, that text is
    // stored as "1234.56". A failed read leaves `stored` empty.
    const QString t = text.trimmed();
    bool ok = false;
    if (integer) {
        qlonglong v = QLocale().toLongLong(t, &ok);
        if (!ok)
            v = t.toLongLong(&ok);
        *stored = ok ? QString::number(v) : QString();
        return ok;
    }
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = t.toDouble(&ok);
    // Non-finite results are rejected like unreadable text.
    ok = ok && std::isfinite(v);
    *stored = ok ? QString::number(v, 'g', QLocale::FloatingPointShortest) : QString();
    return ok;
}

QWidget* makeWidget(const DialogControl& c, QWidget* parent, QDialog* window)
{
    switch (c.kind) {
    case DialogControlKind::Label: {
        auto* w = new QLabel(c.caption, parent);
        w->setTextFormat(Qt::PlainText);
        w->setWordWrap(true);
        return w;
    }
    case DialogControlKind::Edit: {
        auto* w = new QLineEdit(parent);
        w->setText(c.value);
        // A stored number shows in the user's locale; a stored value that does not parse is shown
        // as it is.
        if (c.valueType != DialogControl::Text) {
            // the stored number (C notation) as the user's locale writes it
            bool ok = false;
            if (c.valueType == DialogControl::Integer) {
                const qlonglong v = c.value.trimmed().toLongLong(&ok);
                if (ok)
                    w->setText(QLocale().toString(v));
            } else {
                const double v = c.value.trimmed().toDouble(&ok);
                if (ok)
                    w->setText(QLocale().toString(v, 'g', QLocale::FloatingPointShortest));
            }
            w->setAlignment(Qt::AlignRight);
        }
        return w;
    }
    case DialogControlKind::Memo: {
        auto* w = new QPlainTextEdit(parent);
        w->setPlainText(c.value);
        return w;
    }
    case DialogControlKind::CheckBox: {
        auto* w = new QCheckBox(c.caption, parent);
        w->setChecked(c.value == QLatin1String("true"));
        return w;
    }
    case DialogControlKind::RadioButton: {
        auto* w = new QRadioButton(c.caption, parent); // siblings: one group per page
        w->setChecked(c.value == QLatin1String("true"));
        return w;
    }
    case DialogControlKind::ComboBox: {
        auto* w = new QComboBox(parent);
        w->addItems(c.items);
        // indexOf gives -1 when the stored value is not among the items, which leaves nothing
        // selected; the same holds for the list box below.
        w->setCurrentIndex(c.items.indexOf(c.value));
        return w;
    }
    case DialogControlKind::ListBox: {
        auto* w = new QListWidget(parent);
        w->addItems(c.items);
        w->setCurrentRow(c.items.indexOf(c.value));
        return w;
    }
    case DialogControlKind::DateEdit: {
        auto* w = new QDateEdit(parent);
        w->setCalendarPopup(true);
        w->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // An empty or badly formed stored date opens on today.
        const QDate d = QDate::fromString(c.value, dateStorage);
        w->setDate(d.isValid() ? d : QDate::currentDate());
        return w;
    }
    case DialogControlKind::OkButton: {
        // Being the default button, it is pressed by Enter.
        auto* w = new QPushButton(c.caption.isEmpty() ? QStringLiteral("OK") : c.caption, parent);
        w->setDefault(true);
        QObject::connect(w, &QPushButton::clicked, window, &QDialog::accept);
        return w;
    }
    case DialogControlKind::CancelButton: {
        auto* w = new QPushButton(c.caption.isEmpty() ? QStringLiteral("Cancelar") : c.caption, parent);
        QObject::connect(w, &QPushButton::clicked, window, &QDialog::reject);
        return w;
    }
    }
    return nullptr;
}

} // namespace

// Rounds l * 96 / 254. For example, 254 gives 96 and 100 gives 38.
int DialogPageWindow::pixels(Length l) { return int(qRound(l * 96.0 / 254.0)); }

DialogPageWindow::DialogPageWindow(const DialogPage& page, QWidget* parent) : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("DialogPageWindow"));
    setWindowTitle(page.caption.isEmpty() ? page.name : page.caption);
    auto* layout = new QVBoxLayout(this);
    auto* area = new QWidget(this);
    // Controls are placed absolutely inside this fixed area, not by the layout.
    area->setFixedSize(pixels(page.width), pixels(page.height));
    layout->addWidget(area);
    bool hasOk = false;
    for (const DialogControl& c : page.controls) {
        QWidget* w = makeWidget(c, area, this);
        w->setGeometry(pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height));
        // Only named controls are registered, under a lower-case key, and values() and accept()
        // look them up by name.
        if (!c.name.isEmpty()) {
            w->setObjectName(c.name);
            m_widgets.insert(c.name.toLower(), w);
        }
        hasOk = hasOk || c.kind == DialogControlKind::OkButton;
    }
    // The standard OK/Cancel pair is added only when the page has no OK button of its own.
    if (!hasOk) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("botoes"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// `readable` is false only when a numeric edit holds text that does not parse. Other controls
// always report true.
QString DialogPageWindow::valueOf(const DialogControl& c, bool* readable) const
{
    *readable = true;
    QWidget* w = control(c.name);
    switch (c.kind) {
    case DialogControlKind::Edit: {
        const QString text = static_cast<QLineEdit*>(w)->text();
        // A text edit returns its text untrimmed. A blank numeric edit returns empty, so only the
        // required check can refuse it.
        if (c.valueType == DialogControl::Text || text.trimmed().isEmpty())
            return c.valueType == DialogControl::Text ? text : QString();
        QString stored;
        *readable = readNumber(text, c.valueType == DialogControl::Integer, &stored);
        return stored;
    }
    case DialogControlKind::Memo: return static_cast<QPlainTextEdit*>(w)->toPlainText();
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton:
        return static_cast<QAbstractButton*>(w)->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    case DialogControlKind::ComboBox: {
        auto* box = static_cast<QComboBox*>(w);
        // With no selection the value is empty, which a required check then reports.
        return box->currentIndex() >= 0 ? box->currentText() : QString();
    }
    case DialogControlKind::ListBox: {
        auto* list = static_cast<QListWidget*>(w);
        return list->currentRow() >= 0 ? list->currentItem()->text() : QString();
    }
    case DialogControlKind::DateEdit: return static_cast<QDateEdit*>(w)->date().toString(dateStorage);
    default: return QString();
    }
}

DialogPage DialogPageWindow::values() const
{
    // The page is copied, so m_page keeps the values it opened with. Controls without a value or a
    // widget keep their stored value.
    DialogPage page = m_page;
    for (DialogControl& c : page.controls) {
        bool readable;
        if (c.hasValue() && control(c.name))
            c.value = valueOf(c, &readable);
    }
    return page;
}

// The first failing control in page order shows a warning and takes the focus, and the window
// stays open.
void DialogPageWindow::accept()
{
    for (const DialogControl& c : m_page.controls) {
        if (!c.hasValue() || !control(c.name))
            continue;
        bool readable;
        const QString v = valueOf(c, &readable);
        QString problem;
        if (!readable)
            problem = QStringLiteral("O valor de \"%1\" não é um número%2.")
                          .arg(c.caption.isEmpty() ? c.name : c.caption,
                               c.valueType == DialogControl::Integer ? QStringLiteral(" inteiro") : QString());
        else if (c.required && v.trimmed().isEmpty())
            problem = requiredValueMessage(c);
        if (!problem.isEmpty()) {
            ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"), problem);
            control(c.name)->setFocus();
            return;
        }
    }
    QDialog::accept();
}

// Each page is written back only after its window is accepted. Cancelling a later page returns
// false, but the earlier pages keep their new values.
bool askDialogValues(Template& t)
{
    for (DialogPage& page : t.dialogs) {
        DialogPageWindow window(page, QApplication::activeWindow());
        if (ui::current().execModal(&window) != QDialog::Accepted)
            return false;
        page = window.values();
    }
    return true;
}

} // namespace platform::report
