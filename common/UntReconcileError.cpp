#include "common/UntReconcileError.h"

platform::ReconcileAction TratarErroReconciliacao(platform::ReconcileRow& DataSet, platform::UpdateKind UpdateKind,
                                                  const platform::ReconcileError& E)
{
    Q_UNUSED(DataSet);
    Q_UNUSED(UpdateKind);
    Q_UNUSED(E);
    return platform::ReconcileAction::Abort;
}
