#pragma once
#include <QDialog>

class QKeyEvent;

// Base of the modal work windows: Enter moves to the next control, Esc closes,
// Alt+F4 (and any close request from the window system) is ignored, and a closed window frees itself.
class TFormMaster : public QDialog {
    Q_OBJECT
public:
    explicit TFormMaster(QWidget* parent = nullptr);
    ~TFormMaster() override;

    // Key handler seen before the focused control; returns true when the key was handled.
    // Subclasses test their own keys first and call the base for the rest.
    virtual bool FormKeyDown(QKeyEvent* key);
    // Enter is swallowed and moves the focus on; returns true when handled.
    virtual bool FormKeyPress(QKeyEvent* key);
    // Runs when the window closes; subclasses do their closing work and call the base.
    virtual void FormClose();
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}

    // Closes the window from code (Esc, "Fechar" buttons).
    void Fechar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_fechando = false;
    bool m_mostrada = false;
};
