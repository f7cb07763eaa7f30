/*
 * Binds the shared report permission editor to CDConfigRelatorios, with its CONFR_ACESSOS_USUARIO
 * and CONFR_NOME_RELATORIO columns, and wraps each permission save in its own transaction.
 */
#include "reports/UntCadRelNivelAcesso.h"

#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Exception.h"
#include "platform/ui/UserInteraction.h"

TFormCadRelNivelAcesso* FormCadRelNivelAcesso = nullptr;

TFormCadRelNivelAcesso::TFormCadRelNivelAcesso(QWidget* parent)
    : TFormCadNivelAcessoGeradorRel(
          Entrada{QStringLiteral("FormCadRelNivelAcesso"), ClienteDMGeradorRelatorios->CDConfigRelatorios,
                  ClienteDMGeradorRelatorios->DSConfigRelatorios, QStringLiteral("CONFR_ACESSOS_USUARIO"),
                  QStringLiteral("CONFR_NOME_RELATORIO")},
          parent)
{
}

void TFormCadRelNivelAcesso::SalvarAlteracao()
{
    TClienteDMGeradorRelatorios* dm = ClienteDMGeradorRelatorios;
    // The save opens ("A"), writes and commits ("C"); any failure rolls back ("R"). A silent abort
    // is passed on after the rollback, while other errors are shown as a plain message and the
    // editor stays open.
    try {
        dm->ControlarTransacao(QStringLiteral("A"));
        GravarPermissoes();
        dm->ControlarTransacao(QStringLiteral("C"));
    } catch (const platform::SilentAbort&) {
        Aguarde(QString(), false);
        dm->ControlarTransacao(QStringLiteral("R"));
        throw;
    } catch (const std::exception& e) {
        Aguarde(QString(), false);
        dm->ControlarTransacao(QStringLiteral("R"));
        platform::ui::current().plainMessage(platform::errorText(e));
    }
}
