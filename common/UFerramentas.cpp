/*
 * Message dialogs, the "Aguarde" notice, dataset state tests, row bookmarking, case-blind text
 * replacement and the window snapshot shared by the windows. DialogoMensagem builds a platform
 * message request and gives each button its Portuguese caption from LegendaBotao. Confirmacao and
 * MsgAviso first hide the notice through Aguarde, so it does not stay over the dialog. The notice
 * window AvisoF is created on first use by MostrarAviso, which at that moment also registers a
 * command cleanup that hides it. GuardarPosicao and RestaurarPosicao share the global
 * MarcadorRegistro: RestaurarPosicao moves only after a bookmark was stored, and it clears the
 * bookmark after use.
 */
#include "common/UFerramentas.h"

#include "common/UntAvisoMsg.h"
#include "common/UntMaster.h"
#include "platform/core/Environment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/ui/Command.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

using platform::ui::DialogKind;
using platform::ui::ModalResult;

QString LegendaBotao(ResultadoModal resultado)
{
    // Results without a caption of their own here, such as Ok, get the platform's standard
    // caption.
    switch (resultado) {
    case ModalResult::Cancel: return QStringLiteral("&Cancelar");
    case ModalResult::Abort: return QStringLiteral("Abortar");
    case ModalResult::Retry: return QStringLiteral("Tentar");
    case ModalResult::Ignore: return QStringLiteral("Ignorar");
    case ModalResult::Yes: return QStringLiteral("&Sim");
    case ModalResult::No: return QString::fromUtf8("Não");
    case ModalResult::All: return QStringLiteral("Todos");
    default: return platform::ui::standardCaption(resultado);
    }
}

ResultadoModal DialogoMensagem(const QString& titulo, const QString& mensagem, TipoDialogo tipo,
                               const QList<ResultadoModal>& botoes, ResultadoModal padrao)
{
    platform::ui::MessageRequest pedido;
    pedido.title = titulo;
    pedido.text = mensagem;
    pedido.kind = tipo;
    pedido.buttons = botoes;
    pedido.defaultButton = padrao;
    pedido.labelTop = 20;
    // Every button passed gets its caption here, so the dialog shows the Portuguese texts instead
    // of the standard ones.
    for (ModalResult b : botoes)
        pedido.captions.insert(b, LegendaBotao(b));
    return platform::ui::current().message(pedido);
}

bool Confirmacao(const QString& pergunta)
{
    Aguarde(QString(), false);
    platform::ui::current().beep();
    // Any result other than Yes counts as a refusal.
    return DialogoMensagem(QString::fromUtf8("Confirmação"), pergunta, DialogKind::Confirmation,
                           {ModalResult::Yes, ModalResult::No}, ModalResult::Yes) == ModalResult::Yes;
}

void MsgAviso(const QString& mensagem, bool abortar)
{
    Aguarde(QString(), false);
    DialogoMensagem(QStringLiteral("Aviso"), mensagem, DialogKind::Information, {ModalResult::Ok}, ModalResult::Ok);
    // The throw comes only after the dialog has closed, so the message is always seen before the
    // command ends.
    if (abortar)
        throw platform::SilentAbort();
}

void RegistrarErroPadrao(const QString& texto)
{
    // The text is converted with the local 8-bit encoding. The flush right after makes the line
    // reach a caller reading the stream even if the process ends soon after.
    std::fprintf(stderr, "gerador-relatorios: %s\n", texto.toLocal8Bit().constData());
    std::fflush(stderr);
}

void Aguarde(const QString& texto, bool mostrar)
{
    // A visible notice is hidden first, so a call with mostrar false only removes it.
    if (AvisoF) {
        AvisoF->repaint();
        AvisoF->hide();
    }
    if (mostrar) {
        MostrarAviso(texto);
        AvisoF->repaint();
    }
    // Processing events lets the hide or show reach the screen before the caller goes on with its
    // work.
    QCoreApplication::processEvents();
}

void MostrarAviso(const QString& texto)
{
    // The cleanup is registered once, together with the first creation of the notice.
    if (!AvisoF) {
        AvisoF = new TAvisoF();
        // A command's notice never outlives it, nor stays over its error box.
        platform::ui::setCommandCleanup([] {
            if (AvisoF && AvisoF->isVisible())
                Aguarde(QString(), false);
        });
    }
    if (!AvisoF->isVisible())
        AvisoF->show();
    AvisoF->Msg->setText(texto);
    AvisoF->update();
    // repaint paints at once; update alone would wait for the event loop.
    AvisoF->repaint();
}

void DescartarNaoGravado(QWidget* janela)
{
    // Windows that are not a TFormMaster are left untouched.
    if (auto* formulario = qobject_cast<TFormMaster*>(janela))
        formulario->DescartarNaoGravado();
}

bool BotaoDisponivel(const QWidget* botao)
{
    // WA_ForceDisabled is set only when the widget itself was disabled, and isHidden is true only
    // when the widget itself was hidden. So a button that is off only through its parent still
    // counts as available.
    return botao && !botao->testAttribute(Qt::WA_ForceDisabled) && !botao->isHidden();
}

bool EmEdicao(const platform::ClientDataSet* dataSet)
{
    return dataSet && (dataSet->state() == platform::DataSetState::Edit ||
                       dataSet->state() == platform::DataSetState::Insert);
}

bool EmInclusao(const platform::ClientDataSet* dataSet)
{
    return dataSet && dataSet->state() == platform::DataSetState::Insert;
}

bool EmAlteracao(const platform::ClientDataSet* dataSet)
{
    return dataSet && dataSet->state() == platform::DataSetState::Edit;
}

void GuardarPosicao(platform::ClientDataSet* dataSet)
{
    try {
        // A null dataset leaves any earlier bookmark in place.
        if (!dataSet)
            return;
        // Taken into a local first, so a failing bookmark() leaves MarcadorRegistro unchanged.
        platform::Bookmark marcador = dataSet->bookmark();
        MarcadorRegistro = marcador;
    } catch (...) {
    }
}

void RestaurarPosicao(platform::ClientDataSet* dataSet)
{
    if (MarcadorRegistro.isEmpty())
        return;
    try {
        if (dataSet)
            dataSet->gotoBookmark(MarcadorRegistro);
    } catch (...) {
    }
    // Cleared even when the jump fails or the dataset is null, so a stored bookmark is used at
    // most once.
    MarcadorRegistro.clear();
}

QString SubstituirCaractere(const QString& texto, const QString& busca, const QString& substituto)
{
    if (busca.isEmpty() || texto.isEmpty())
        return texto;
    // Only the comparison copies are upper-cased, and the output keeps texto's own characters.
    // Example: texto "a-B-a", busca "A", substituto "x" gives "x-B-x".
    const QString alvo = MaiusculasAscii(busca);
    const QString fonte = MaiusculasAscii(texto);
    QString resultado;
    resultado.reserve(texto.size());
    int i = 0;
    while (i < texto.size()) {
        // Matches never overlap, because the scan jumps past each one. For example "aaa" with
        // busca "aa" and substituto "x" gives "xa".
        if (QStringView(fonte).mid(i).startsWith(alvo)) {
            resultado += substituto;
            i += alvo.size();
        } else {
            resultado += texto.at(i);
            ++i;
        }
    }
    return resultado;
}

void SalvarImagemTela()
{
    QWidget* janela = QApplication::activeWindow();
    if (!janela)
        throw platform::Exception(QStringLiteral("Nenhuma janela ativa para salvar a imagem."));
    // The caption may carry outside text: it names a file in the folder, never another folder.
    const QString nomeArquivo = platform::safeFileName(janela->objectName() + QStringLiteral(" - ") +
                                                       janela->windowTitle() + QStringLiteral(".jpeg"));
    // The whole window at its outer size; what the frame adds around the client area stays blank.
    const QRect externo = janela->frameGeometry();
    QImage imagem(externo.size(), QImage::Format_RGB32);
    imagem.fill(janela->palette().window().color());
    {
        QPainter p(&imagem);
        // The client area's grab is drawn at its offset inside the frame; the frame's share keeps
        // the window colour filled above.
        p.drawPixmap(janela->geometry().topLeft() - externo.topLeft(), janela->grab());
    }
    // Without a CaminhoSistema the "Imagens" folder goes under the program's own folder.
    const QString base = CaminhoSistema.isEmpty() ? platform::programFolder() : CaminhoSistema;
    const QString pasta = QDir(base).filePath(QStringLiteral("Imagens"));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pasta))
        throw platform::Exception(QString::fromUtf8("Não foi possível criar a pasta \"%1\".").arg(pasta));
    const QString caminho = pasta + QLatin1Char('/') + nomeArquivo;
    if (!imagem.save(caminho, "JPEG", 90))
        throw platform::Exception(QString::fromUtf8("Não foi possível salvar a imagem \"%1\".").arg(caminho));
}
