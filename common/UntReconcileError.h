#pragma once
#include "platform/dataset/Reconcile.h"

// Shows the update-conflict dialog for one failed change of a client dataset and returns the
// action chosen (Abort when the dialog is not confirmed).
platform::ReconcileAction TratarErroReconciliacao(platform::ReconcileRow& DataSet, platform::UpdateKind UpdateKind,
                                                  const platform::ReconcileError& E);
