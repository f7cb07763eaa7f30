#pragma once
#include "common/UCodigoEstruturado.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <type_traits>

class QWidget;
namespace platform { class ClientDataSet; }

// Dialogs, the notice, form helpers and small text helpers shared by every window.

using TipoDialogo = platform::ui::DialogKind;
using ResultadoModal = platform::ui::ModalResult;

// The message dialog: title, text, kind, buttons and default button; returns the button chosen.
ResultadoModal DialogoMensagem(const QString& titulo, const QString& mensagem, TipoDialogo tipo,
                               const QList<ResultadoModal>& botoes, ResultadoModal padrao);
// Caption of a button of DialogoMensagem by its result.
QString LegendaBotao(ResultadoModal resultado);

// "Confirmação": beep, Yes/No with "&Sim" focused; true only for "&Sim".
bool Confirmacao(const QString& pergunta);
// "Aviso" with OK; with abortar the running command then ends silently (platform::SilentAbort).
void MsgAviso(const QString& mensagem, bool abortar);

// A line "gerador-relatorios: <text>" on standard error, for the log of an unattended caller.
void RegistrarErroPadrao(const QString& texto);

// The stay-on-top notice "Aguarde...".
void Aguarde(const QString& texto, bool mostrar);
void MostrarAviso(const QString& texto);

// True when the button (or any command control) is enabled and not hidden.
bool BotaoDisponivel(const QWidget* botao);

// Every occurrence of `busca` (a-z compared case-blind) replaced by `substituto`.
QString SubstituirCaractere(const QString& texto, const QString& busca, const QString& substituto);

// Dataset state tests: edit or insert; insert; edit. False for a closed dataset or none.
bool EmEdicao(const platform::ClientDataSet* dataSet);
bool EmInclusao(const platform::ClientDataSet* dataSet);
bool EmAlteracao(const platform::ClientDataSet* dataSet);

// Remembers the dataset's current row in MarcadorRegistro / goes back to it and forgets it.
// Errors on the way are ignored.
void GuardarPosicao(platform::ClientDataSet* dataSet);
void RestaurarPosicao(platform::ClientDataSet* dataSet);

// Saves an image of the active window as "<name> - <caption>.jpeg" in the program's "Imagens" folder
// (a separator or ".." in the name becomes '_').
void SalvarImagemTela();

// Form helpers. CriarForm creates into an empty variable (a QObject that is not a widget is
// owned by the application object); LiberarForm frees and clears. MostrarFormModal creates a
// window, runs it modally and frees it (also when the run fails), clearing the variable.
template <class T>
void CriarForm(T*& variavel)
{
    if (variavel)
        return;
    if constexpr (std::is_base_of_v<QWidget, T>) {
        variavel = new T();
    } else {
        variavel = new T();
        if constexpr (std::is_base_of_v<QObject, T>)
            variavel->setParent(QCoreApplication::instance());
    }
}

template <class T>
void LiberarForm(T*& variavel)
{
    if (!variavel)
        return;
    T* instancia = variavel;
    variavel = nullptr;
    delete instancia;
}

// Drops what a work window (TFormMaster) left unsaved in the datasets it edits; other windows: nothing.
void DescartarNaoGravado(QWidget* janela);

template <class T>
void MostrarFormModal(T*& variavel)
{
    variavel = new T();
    QPointer<T> guarda(variavel);
    auto liberar = [&] {
        if (guarda) {
            if constexpr (std::is_base_of_v<QWidget, T>)
                DescartarNaoGravado(guarda.data());
            delete guarda.data();
        }
        variavel = nullptr;
    };
    try {
        platform::ui::current().execModal(variavel);
    } catch (...) {
        liberar();
        throw;
    }
    liberar();
}
