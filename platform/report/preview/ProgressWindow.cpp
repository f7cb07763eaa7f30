#include "platform/report/preview/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace platform::report {

namespace {
QPointer<ProgressWindow> g_active;
}

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Aguarde..."));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setMinimumWidth(280);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
}

void ProgressWindow::setCaption(const QString& text)
{
    setWindowTitle(text);
    m_label->setText(text);
    refresh();
}

void ProgressWindow::setRange(int total)
{
    m_bar->setRange(0, total > 0 ? total : 0);
    refresh();
}

void ProgressWindow::setStep(int done, const QString& text)
{
    if (m_bar->maximum() > 0)
        m_bar->setValue(qBound(0, done, m_bar->maximum()));
    m_label->setText(text);
    refresh();
}

QString ProgressWindow::text() const { return m_label->text(); }

int ProgressWindow::value() const { return m_bar->value(); }

void ProgressWindow::refresh()
{
    if (!isVisible())
        return;
    repaint();
    // Paint only: no user input reaches other windows while the work goes on.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Progress::Progress(bool enabled, const QString& caption, int total)
{
    if (!enabled || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_previous = g_active;
    m_window = new ProgressWindow(QApplication::activeWindow());
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setRange(total);
    m_window->show();
    m_window->setCaption(caption);
    g_active = m_window;
}

Progress::~Progress()
{
    if (m_window) {
        g_active = m_previous;
        m_window->close();
    }
}

void Progress::page(int number, int total)
{
    step(number, QStringLiteral("Página %1 de %2").arg(number).arg(total));
}

void Progress::step(int done, const QString& text)
{
    if (m_window)
        m_window->setStep(done, text);
}

void Progress::setTotal(int total)
{
    if (m_window)
        m_window->setRange(total);
}

ProgressWindow* Progress::active() { return g_active; }

} // namespace platform::report
