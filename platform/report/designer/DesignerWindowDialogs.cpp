// The designer window's dialog pages: their tabs, menu and commands.
#include "platform/report/designer/DesignerWindow.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerDialogCanvas.h"
#include "platform/report/designer/DesignerDialogPanel.h"
#include "platform/ui/UserInteraction.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>

#include <iterator>

namespace platform::report {

namespace {

// The insert actions of the dialog controls, in the order of the kinds.
const char* const controlActionNames[] = {
    "actInsertDialogLabel",    "actInsertDialogEdit",    "actInsertDialogMemo",     "actInsertDialogCheckBox",
    "actInsertDialogRadioButton", "actInsertDialogComboBox", "actInsertDialogListBox", "actInsertDialogDateEdit",
    "actInsertDialogOkButton", "actInsertDialogCancelButton"};

} // namespace

// Adds the "Diálogos" menu with the add and remove page commands and one checkable insert command
// per control kind. The toolbar argument is not used. The checks on the insert commands are kept
// in step by updateDialogActions.
void DesignerWindow::buildDialogMenu(QMenuBar* menuBar, QToolBar*)
{
    QMenu* menu = menuBar->addMenu(QStringLiteral("D&iálogos"));
    menu->addAction(makeAction(QStringLiteral("actAddDialogPage"), QStringLiteral("Nova página de &diálogo"),
                               QKeySequence(), [this] { addDialogPage(); }));
    menu->addAction(makeAction(QStringLiteral("actRemoveDialogPage"), QStringLiteral("&Excluir página de diálogo"),
                               QKeySequence(), [this] { removeDialogPage(); }));
    menu->addSeparator();
    for (int i = 0; i < int(std::size(controlActionNames)); ++i) {
        // Position i in controlActionNames is cast to the control kind, so the names must stay in
        // the same order as DialogControlKind. The kind is captured by value, so each action
        // inserts its own kind.
        const auto kind = DialogControlKind(i);
        QAction* a = makeAction(QString::fromLatin1(controlActionNames[i]), DesignerModel::controlCaption(kind),
                                QKeySequence(), [this, kind] { insertControl(kind); });
        // The command is checkable so that updateDialogActions can show the kind that the dialog
        // canvas will insert next.
        a->setCheckable(true);
        menu->addAction(a);
    }
}

// Returns early until the dialog canvas exists. The remove and insert commands are enabled only
// while a dialog page is current. Only the insert command whose position equals the canvas's
// insertKind is checked, so an insertKind of -1 leaves all of them unchecked.
void DesignerWindow::updateDialogActions()
{
    if (!m_dialogCanvas)
        return;
    const bool onDialog = m_model->currentDialog() >= 0;
    action(QStringLiteral("actRemoveDialogPage"))->setEnabled(onDialog);
    for (int i = 0; i < int(std::size(controlActionNames)); ++i) {
        QAction* a = action(QString::fromLatin1(controlActionNames[i]));
        a->setEnabled(onDialog);
        a->setChecked(onDialog && m_dialogCanvas->insertKind() == i);
    }
    // actDelete is only touched on a dialog page, where it follows whether a control is selected.
    // On the report page this method leaves it as it is.
    if (onDialog)
        action(QStringLiteral("actDelete"))->setEnabled(m_model->currentControl() >= 0);
}

// Tab 0 is always the report and tab i+1 is dialog i. The method removes surplus tabs, adds the
// report tab when none exist, and renames or adds the dialog tabs. It then selects the current
// page, swaps the canvas shown in the scroll area and picks the matching properties page.
void DesignerWindow::refreshPageTabs()
{
    if (!m_pages)
        return;
    const QVector<DialogPage>& dialogs = m_model->reportTemplate().dialogs;
    // While the blocker lives, the tab bar emits no signals for the removals, additions and
    // selection made below. Listeners therefore never see a half-rebuilt tab bar.
    const QSignalBlocker block(m_pages);
    // Example: going from 3 dialogs to 2 leaves 4 tabs, so the last tab is removed until 3 remain.
    while (m_pages->count() > dialogs.size() + 1)
        m_pages->removeTab(m_pages->count() - 1);
    if (m_pages->count() == 0)
        m_pages->addTab(QStringLiteral("Relatório"));
    for (int i = 0; i < dialogs.size(); ++i) {
        // An unnamed dialog is numbered from 1, so the dialog at index 1 shows "Diálogo 2".
        const QString name = dialogs[i].name.isEmpty() ? QStringLiteral("Diálogo %1").arg(i + 1) : dialogs[i].name;
        if (i + 1 < m_pages->count())
            m_pages->setTabText(i + 1, name);
        else
            m_pages->addTab(name);
    }
    // A currentDialog of -1 (no dialog) maps to tab 0, the report.
    const int tab = m_model->currentDialog() + 1;
    m_pages->setCurrentIndex(tab);
    QWidget* shown = tab > 0 ? static_cast<QWidget*>(m_dialogCanvas) : m_canvas;
    if (m_scroll->widget() != shown) {
        // QScrollArea destroys the widget it holds when a new one is set. Taking the other canvas
        // out first and reparenting it to the window keeps it alive for the next swap.
        QWidget* other = m_scroll->takeWidget();
        other->hide();
        other->setParent(this); // the window keeps it
        m_scroll->setWidget(shown);
        shown->show();
    }
    m_propertyStack->setCurrentIndex(tab > 0 ? 1 : 0);
}

// Clears any pending insert kind first, so an armed control never carries over to another page.
// The model's current dialog is the tab minus one.
void DesignerWindow::showPage(int tab)
{
    m_dialogCanvas->setInsertKind(-1);
    m_model->setCurrentDialog(tab - 1);
    refreshPageTabs();
    updateActions();
    if (tab > 0)
        m_dialogCanvas->setFocus();
    else
        m_canvas->setFocus();
}

void DesignerWindow::addDialogPage()
{
    m_model->addDialogPage();
    // Shows the tab of whichever dialog the model reports as current after adding.
    showPage(m_model->currentDialog() + 1);
}

void DesignerWindow::removeDialogPage()
{
    // dialogPage returns null when no dialog is current, for example on the report tab, and
    // nothing happens then.
    const DialogPage* page = m_model->dialogPage(m_model->currentDialog());
    if (!page)
        return;
    ui::MessageRequest question;
    question.title = QStringLiteral("Confirmação");
    question.text = QStringLiteral("Excluir a página de diálogo \"%1\" e os seus controles?").arg(page->name);
    question.kind = ui::DialogKind::Confirmation;
    question.buttons = {ui::ModalResult::Yes, ui::ModalResult::No};
    question.defaultButton = ui::ModalResult::No;
    question.captions = {{ui::ModalResult::Yes, QStringLiteral("&Sim")}, {ui::ModalResult::No, QStringLiteral("&Não")}};
    // Any answer other than Yes keeps the page, and No is the default button.
    if (ui::current().message(question) != ui::ModalResult::Yes)
        return;
    m_model->removeDialogPage(m_model->currentDialog());
    // After removal, the tab shown is the model's new current dialog, or the report when that is
    // -1.
    showPage(m_model->currentDialog() + 1);
}

void DesignerWindow::insertControl(DialogControlKind kind)
{
    // Without a dialog page, the actions are refreshed so that the insert command just toggled by
    // the click shows unchecked again.
    if (m_model->currentDialog() < 0) {
        updateDialogActions();
        warn(QStringLiteral("Mostre uma página de diálogo antes de inserir controles!"));
        return;
    }
    // Arms the canvas with the kind. The following updateDialogActions call then checks the
    // matching command.
    m_dialogCanvas->setInsertKind(int(kind));
    updateDialogActions();
    m_dialogCanvas->setFocus();
}

} // namespace platform::report
