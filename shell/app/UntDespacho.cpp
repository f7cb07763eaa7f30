#include "shell/app/UntDespacho.h"

#include "common/UFerramentas.h"
#include "reports/UntGerarPDF.h"
#include "reports/UntMasterConfigRelatorios.h"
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
    // Mode "T": the per-screen report window, created, shown modally and released.
    MostrarFormModal(FormMasterConfigRelatorios);
}

void AbrirCuboDecisao()
{
    // Mode "C": the decision-cube window, created, shown modally and released.
    MostrarFormModal(FormCuboDecisao);
}

bool GerarRelatorioSemJanela(const QString& texto)
{
    // Mode "ID": the unattended output with the print type's first text.
    return GerarRelatorio(texto);
}

} // namespace

JanelasDosModos JanelasPadrao()
{
    return {AbrirGeradorRelatorios, AbrirConfigRelatorios, AbrirCuboDecisao, GerarRelatorioSemJanela};
}

JanelasDosModos& JanelasModos()
{
    static JanelasDosModos janelas = JanelasPadrao();
    return janelas;
}
