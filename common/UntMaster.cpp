#include "common/UntMaster.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/widgets/FieldLink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

TFormMaster::TFormMaster(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMaster"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // Fixed single border with no system menu: no close, minimise or maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    setFont(f);
    qApp->installEventFilter(this);
}

TFormMaster::~TFormMaster()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TFormMaster::FormKeyDown(QKeyEvent* key)
{
    if ((key->modifiers() & Qt::AltModifier) && key->key() == Qt::Key_F4)
        return true; // swallowed
    if (key->key() == Qt::Key_Escape) {
        Fechar();
        return true;
    }
    return false;
}

bool TFormMaster::FormKeyPress(QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A move by the keyboard, as Tab's: the widget that takes the focus shows it.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        focusNextChild();
        return true;
    }
    return false;
}

void TFormMaster::FormClose() {}

void TFormMaster::Fechar()
{
    m_fechando = true;
    close();
    m_fechando = false;
}

void TFormMaster::DescartarAoFechar(platform::DataSource* fonte)
{
    if (fonte && !m_fontesExtras.contains(fonte))
        m_fontesExtras.append(fonte);
}

void TFormMaster::DescartarNaoGravado()
{
    QList<platform::DataSource*> fontes;
    for (platform::widgets::FieldLink* link : findChildren<platform::widgets::FieldLink*>())
        if (link->dataSource() && !fontes.contains(link->dataSource()))
            fontes.append(link->dataSource());
    for (const QPointer<platform::DataSource>& fonte : m_fontesExtras)
        if (fonte && !fontes.contains(fonte.data()))
            fontes.append(fonte.data());
    QList<platform::ClientDataSet*> feitos;
    for (platform::DataSource* fonte : fontes) {
        platform::ClientDataSet* dados = fonte->dataSet();
        if (!dados || feitos.contains(dados) || !dados->active())
            continue;
        feitos.append(dados);
        dados->cancelUpdates(); // cancels the insert or edit too
    }
}

bool TFormMaster::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the window's handlers see the keys of its own controls first,
    // while it is the active modal window.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w)) || w->window() != this)
        return false;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(key))
        return true;
    return FormKeyPress(key);
}

void TFormMaster::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous() && !m_fechando) {
        event->ignore(); // Alt+F4 and the window system's close requests do nothing
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
    if (event->isAccepted())
        DescartarNaoGravado();
}

void TFormMaster::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
        // Single fixed border: the size the window opens with is kept (window managers honour
        // equal minimum and maximum sizes).
        setFixedSize(size());
    }
}

void TFormMaster::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QDialog::changeEvent(event);
}
