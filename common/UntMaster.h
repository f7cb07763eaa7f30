#pragma once
#include <QDialog>

#include <QList>
#include <QPointer>

class QKeyEvent;
namespace platform { class DataSource; }

// Base of the modal work windows: Enter moves to the next control, Esc closes,
// Alt+F4 (and any close request from the window system) is ignored, and a closed window frees itself.
//
// What a window leaves unsaved never reaches the database: when it closes (and when MostrarFormModal
// ends its modal run, also one that never showed it), every dataset that its data-aware controls are
// bound to drops its row being inserted or edited and undoes its pending changes. A save therefore
// applies its changes before the window closes; a window that edits a dataset through other means
// adds it with DescartarAoFechar.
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

    // Also discards what is left unsaved in this data source's dataset when the window ends.
    void DescartarAoFechar(platform::DataSource* fonte);
    // Cancels the insert or edit and undoes the pending changes of every dataset the window edits.
    void DescartarNaoGravado();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_fechando = false;
    bool m_mostrada = false;
    QList<QPointer<platform::DataSource>> m_fontesExtras;
};
