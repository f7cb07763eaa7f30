#include "shell/app/UntDespacho.h"

#include "common/UFerramentas.h"
#include "cubes/UntCuboDecisao.h"
#include "reports/UntRelatorios.h"

namespace {

void AbrirGeradorRelatorios()
{
    // Mode "G": the report catalogue window, created, shown modally and released.
    MostrarFormModal(FormRelatorios);
}

void AbrirConfigRelatorios()
{
    // Mode "T": the per-screen report window is not part of this build; no window opens.
}

void AbrirCuboDecisao()
{
    // Mode "C": the decision-cube window, created, shown modally and released.
    MostrarFormModal(FormCuboDecisao);
}

bool GerarRelatorio(const QString&)
{
    // Mode "ID": the unattended output is not part of this build; nothing is output.
    return false;
}

} // namespace

JanelasDosModos JanelasPadrao()
{
    return {AbrirGeradorRelatorios, AbrirConfigRelatorios, AbrirCuboDecisao, GerarRelatorio};
}

JanelasDosModos& JanelasModos()
{
    static JanelasDosModos janelas = JanelasPadrao();
    return janelas;
}
