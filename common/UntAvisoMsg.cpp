/*
 * Builds the frameless, stay-on-top notice window: an information icon beside a bold "Aguarde..."
 * title and the label Msg, whose text callers replace. The window shows without taking the focus
 * from the active window. Each time it is shown it centres itself on the primary screen and then
 * runs FormShow, which does nothing here.
 */
#include "common/UntAvisoMsg.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

// Null here; whatever code creates the notice assigns it, and every user of the notice reaches the
// window through this pointer.
TAvisoF* AvisoF = nullptr;

TAvisoF::TAvisoF(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AvisoF"));
    setWindowTitle(QStringLiteral("AvisoF"));
    // Showing the notice leaves keyboard focus and activation with the window the user is working
    // in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    auto* grupo = new QGroupBox(this);
    auto* imagem = new QLabel(grupo);
    imagem->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    QFont negrito = font();
    negrito.setBold(true);
    negrito.setPixelSize(13);
    auto* titulo = new QLabel(QStringLiteral("Aguarde..."), grupo);
    titulo->setFont(negrito);
    Msg = new QLabel(QString::fromUtf8("Mensagem padrão..."), grupo);
    Msg->setTextFormat(Qt::PlainText);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->setFont(negrito);
    Msg->setWordWrap(true);
    Msg->setMinimumWidth(260);

    auto* textos = new QVBoxLayout;
    textos->addWidget(titulo);
    textos->addWidget(Msg);
    auto* linha = new QHBoxLayout(grupo);
    linha->addWidget(imagem, 0, Qt::AlignTop);
    linha->addLayout(textos, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(grupo);
    resize(360, 100);
}

void TAvisoF::showEvent(QShowEvent* event)
{
    // The offset uses the window's own rect, so the top-left lands about half the window's width
    // and height up and left of the screen centre (roughly 180 and 50 pixels for the 360×100 start
    // size).
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->geometry().center() - rect().center());
    QWidget::showEvent(event);
    // FormShow runs after the base handling and the move, on every show, not only the first.
    FormShow();
}

void TAvisoF::FormShow() {}
