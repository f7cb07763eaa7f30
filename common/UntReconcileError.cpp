/*
 * Bridges a client dataset's reconcile callback to the conflict dialog. It copies each field's
 * name, display name, blob flag and new, old and current values into TCampoConflito records, then
 * shows TReconcileErrorForm modally and turns the chosen item back into a platform action. Under
 * Correct, the values the user edited are written back as the row's new values before returning.
 * The dialog is deleted both on return and when the modal run throws.
 */
#include "common/UntReconcileError.h"

#include "common/UntReconcileErrorForm.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/UserInteraction.h"

#include <QPointer>

namespace {

// Any value outside the three listed kinds falls back to Modificado.
TTipoAtualizacao Tipo(platform::UpdateKind kind)
{
    switch (kind) {
    case platform::UpdateKind::Modify: return TTipoAtualizacao::Modificado;
    case platform::UpdateKind::Insert: return TTipoAtualizacao::Inserido;
    case platform::UpdateKind::Delete: return TTipoAtualizacao::Excluido;
    }
    return TTipoAtualizacao::Modificado;
}

platform::ReconcileAction Acao(TAcaoReconciliacao acao)
{
    switch (acao) {
    case TAcaoReconciliacao::Skip: return platform::ReconcileAction::Skip;
    case TAcaoReconciliacao::Cancel: return platform::ReconcileAction::Cancel;
    case TAcaoReconciliacao::Correct: return platform::ReconcileAction::Correct;
    case TAcaoReconciliacao::Refresh: return platform::ReconcileAction::Refresh;
    case TAcaoReconciliacao::Merge: return platform::ReconcileAction::Merge;
    // Abort has no return in its case, so it and any out-of-range value reach the Abort default
    // below.
    case TAcaoReconciliacao::Abort: break;
    }
    return platform::ReconcileAction::Abort;
}

// An invalid variant marks an unassigned value, which the dialog shows as <Unchanged>; a valid
// null variant stays a value and shows as empty text.
std::optional<QVariant> Valor(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt; // unassigned
    return v;
}

} // namespace

platform::ReconcileAction TratarErroReconciliacao(platform::ReconcileRow& DataSet, platform::UpdateKind UpdateKind,
                                                  const platform::ReconcileError& E)
{
    QVector<TCampoConflito> campos;
    campos.reserve(DataSet.fieldCount());
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        platform::Field* f = DataSet.field(i);
        TCampoConflito c;
        c.nome = f->fieldName();
        c.nomeExibicao = f->displayName();
        c.binario = f->isBlob();
        c.novo = Valor(DataSet.newValue(i));
        c.antigo = Valor(DataSet.oldValue(i));
        c.atual = Valor(DataSet.curValue(i));
        campos.append(c);
    }

    auto* dialogo = new TReconcileErrorForm(DataSet.dataSet().name(), Tipo(UpdateKind), E.message, E.context, campos);
    // The guard turns null if the dialog is destroyed during its modal run, so the choice is then
    // not read and the deletes below become deletes of null, which do nothing.
    QPointer<TReconcileErrorForm> guarda(dialogo);
    platform::ReconcileAction resultado = platform::ReconcileAction::Abort;
    try {
        // Only an accepted dialog that still exists yields an action; Cancel, closing the dialog,
        // or a vanished dialog all leave Abort.
        if (platform::ui::current().execModal(dialogo) == QDialog::Accepted && guarda) {
            resultado = Acao(dialogo->AcaoSelecionada());
            // r.campo is the index in the field order copied above, so it addresses the same field
            // of the row.
            if (resultado == platform::ReconcileAction::Correct)
                for (const TFieldData& r : dialogo->Registros())
                    if (r.editado)
                        DataSet.setNewValue(r.campo, r.textoEditado);
        }
    } catch (...) {
        // The dialog is deleted before the rethrow, so an exception from the modal run or from a
        // write-back leaves no dialog behind.
        delete guarda.data();
        throw;
    }
    delete guarda.data();
    return resultado;
}
