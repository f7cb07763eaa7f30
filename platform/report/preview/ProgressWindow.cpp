/*
 * Progress is the part the work holds: its constructor puts up a ProgressWindow over the active
 * window and records it as the active one, and its destructor restores the previous one and closes
 * the window. The work reports through step, page and poll, which let the window repaint and
 * process events, then throw SilentAbort once the user has cancelled. Cancel, Esc and the close
 * box only raise a flag. The window closes only when Progress has set m_closing first.
 */
#include "platform/report/preview/ProgressWindow.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace platform::report {

namespace {
// The window of the innermost live Progress; a QPointer, so it reads null once that window is
// deleted on close.
QPointer<ProgressWindow> g_active;
constexpr int kRefreshMs = 40; // the window is repainted at most this often
}

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Aguarde..."));
    // Only this window takes input while the work goes on.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(280);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
}

void ProgressWindow::setCaption(const QString& text)
{
    setWindowTitle(text);
    m_label->setText(text);
    refresh(true);
}

void ProgressWindow::setRange(int total)
{
    // A total of zero or less gives the range 0..0, which QProgressBar draws as a busy indicator.
    m_bar->setRange(0, total > 0 ? total : 0);
    refresh(true);
}

void ProgressWindow::setStep(int done, const QString& text)
{
    // With an unknown range the value is left alone; in a range of 0..10, a done of 12 shows as
    // 10.
    if (m_bar->maximum() > 0)
        m_bar->setValue(qBound(0, done, m_bar->maximum()));
    m_label->setText(text);
    refresh();
}

QString ProgressWindow::text() const { return m_label->text(); }

int ProgressWindow::value() const { return m_bar->value(); }

void ProgressWindow::cancel()
{
    // Further clicks or Esc after the first change nothing.
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("Cancelando..."));
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The close box cancels; only the work itself closes the window.
    if (!m_closing) {
        cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    centre();
}

void ProgressWindow::centre()
{
    adjustSize();
    QRect area;
    if (QWidget* p = parentWidget())
        area = p->window()->frameGeometry();
    else if (QScreen* s = screen())
        area = s->availableGeometry();
    if (area.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}

void ProgressWindow::refresh(bool force)
{
    if (!isVisible())
        return;
    // An unforced refresh within 40 ms of the last one is skipped; caption and range changes force
    // one.
    if (!force && m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < kRefreshMs)
        return;
    m_sinceRefresh.start();
    repaint();
    // The window is modal: the user's input reaches only its Cancel button and Esc.
    QApplication::processEvents(QEventLoop::AllEvents);
}

Progress::Progress(bool enabled, const QString& caption, int total)
{
    // Without a QApplication no window is made, and every other method then does nothing because
    // m_window stays null.
    if (!enabled || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Nested Progress objects stack: the outer window becomes active again when this one ends.
    m_previous = g_active;
    QWidget* parent = QApplication::activeWindow();
    if (!parent)
        parent = QApplication::activeModalWidget();
    m_window = new ProgressWindow(parent);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setRange(total);
    g_active = m_window;
    // It is shown before the caption is set, because refresh does nothing while the window is
    // hidden.
    m_window->show();
    m_window->setCaption(caption);
}

Progress::~Progress()
{
    if (m_window) {
        g_active = m_previous;
        // This lets closeEvent accept the close, and WA_DeleteOnClose then deletes the window.
        m_window->m_closing = true;
        m_window->close();
    }
}

void Progress::page(int number, int total)
{
    step(number, total > 0 ? QStringLiteral("Página %1 de %2").arg(number).arg(total)
                           : QStringLiteral("Página %1").arg(number));
}

void Progress::step(int done, const QString& text)
{
    if (!m_window)
        return;
    throwIfCancelled();
    m_window->setStep(done, text);
    // setStep processes events, which may deliver the Cancel click, so a second check stops the
    // work within the same step.
    throwIfCancelled();
}

void Progress::setTotal(int total)
{
    if (m_window)
        m_window->setRange(total);
}

void Progress::poll()
{
    if (!m_window)
        return;
    throwIfCancelled();
    m_window->refresh();
    throwIfCancelled();
}

void Progress::throwIfCancelled()
{
    if (m_window && m_window->cancelled())
        throw SilentAbort();
}

ProgressWindow* Progress::active() { return g_active; }

} // namespace platform::report
