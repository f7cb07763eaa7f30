#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

// The one seam for everything that asks the user something or runs a modal window.
// The program installs QtInteraction; tests install ScriptedInteraction.
namespace platform::ui {

enum class DialogKind { Warning, Error, Information, Confirmation, Custom };

enum class ModalResult { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No, All, NoToAll, YesToAll, Help, Close };

struct MessageRequest {
    QString title;
    QString text;
    DialogKind kind = DialogKind::Information;
    QList<ModalResult> buttons;               // in the order shown
    ModalResult defaultButton = ModalResult::None; // focused; Enter chooses it
    QMap<ModalResult, QString> captions;      // button captions that replace the standard ones
    int labelTop = -1;                        // top of the message text in pixels, -1 for the standard place
};

struct FileRequest {
    QString title;
    QString folder;        // initial folder
    QString fileName;      // proposed name
    QStringList filters;   // e.g. "Relatórios (*.fr3)"
    QString defaultSuffix; // appended by the dialog when the user types none
    bool confirmOverwrite = false;
    // Open dialogs: false lets a name that does not exist through (the program completes the name,
    // for example with an extension, and looks the file up itself).
    bool mustExist = true;
};

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // A message dialog; returns the button chosen (Cancel/None for Esc or the close box).
    virtual ModalResult message(const MessageRequest& request) = 0;
    // The platform's plain message box: the text, one OK button, titled with the application title.
    virtual void plainMessage(const QString& text) = 0;
    // The default error box for an error that escaped a command.
    virtual void errorBox(const QString& text) = 0;
    // File dialogs; an empty text when the user cancels.
    virtual QString openFileName(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    // Runs a modal window (editors, previews, designers, print setup); returns its result code.
    virtual int execModal(QDialog* dialog) = 0;
    // The print dialog for a printer; false when cancelled.
    virtual bool printDialog(QPrinter* printer, QWidget* parent) = 0;
    // The standard system beep.
    virtual void beep() = 0;
    // False when nobody can see a window: a window that only tells how the run goes is not shown.
    virtual bool showsWindows() const { return true; }
};

// A message of the installed implementation with one OK button, which is the default.
void okMessage(DialogKind kind, const QString& title, const QString& text);

// The installed implementation (a QtInteraction when none was installed).
UserInteraction& current();
// Installs an implementation; the caller keeps ownership. nullptr restores the default.
void install(UserInteraction* interaction);

// The application's title: the caption of the plain message and error boxes. Window titles are
// shown exactly as each window sets them (nothing is appended to them).
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Standard caption of a button.
QString standardCaption(ModalResult result);

} // namespace platform::ui
