#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace platform::report {

// The small stay-on-top window that shows how far a preparation, printout or
// export has come. Not modal; repaints itself on every step.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    void setCaption(const QString& text);
    void setRange(int total);          // 0: unknown
    void setStep(int done, const QString& text);
    QString text() const;
    int value() const;

private:
    void refresh();
    QLabel* m_label;
    QProgressBar* m_bar;
};

// Shows a ProgressWindow for the life of the object when `enabled` is set; otherwise does nothing.
class Progress {
public:
    Progress(bool enabled, const QString& caption, int total = 0);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // "Página N de M" (or the text given).
    void page(int number, int total);
    void step(int done, const QString& text);
    void setTotal(int total);
    bool shown() const { return m_window != nullptr; }
    // The window shown now by any Progress, for tests (nullptr when none).
    static ProgressWindow* active();

private:
    QPointer<ProgressWindow> m_window;
    QPointer<ProgressWindow> m_previous;
};

} // namespace platform::report
