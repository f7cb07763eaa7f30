#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform::report {

// The small stay-on-top window that shows how far a preparation, printout or export has
// come, centred on its parent. While it is up it is the only window that takes input: its
// Cancel button (or Esc) asks the work to stop, which the work sees at its next step.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    void setCaption(const QString& text);
    void setRange(int total);          // 0: unknown
    void setStep(int done, const QString& text);
    QString text() const;
    int value() const;

    QPushButton* cancelButton() const { return m_cancel; }
    // What the Cancel button and Esc do.
    void cancel();
    bool cancelled() const { return m_cancelled; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh(bool force = false);
    void centre();
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
    bool m_closing = false;
    QElapsedTimer m_sinceRefresh;
    friend class Progress;
};

// Shows a ProgressWindow for the life of the object when `enabled` is set; otherwise does nothing.
// Once the user has cancelled, every further step throws platform::SilentAbort, so the work
// ends at once and writes nothing more.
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
    // Lets the window answer the user; throws SilentAbort when the user has cancelled.
    void poll();
    bool shown() const { return m_window != nullptr; }
    bool cancelled() const { return m_window && m_window->cancelled(); }
    // The window shown now by any Progress, for tests (nullptr when none).
    static ProgressWindow* active();

private:
    void throwIfCancelled();
    QPointer<ProgressWindow> m_window;
    QPointer<ProgressWindow> m_previous;
};

} // namespace platform::report
