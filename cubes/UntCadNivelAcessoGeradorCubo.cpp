/*
 * Reuses the report permission editor for decision cubes, pointing it at the cube dataset, its
 * CGC_ACESSOS_USUARIO column and the CGC_NOME_CUBO label.
 */
#include "cubes/UntCadNivelAcessoGeradorCubo.h"

#include "data/UntClienteDMGeradorRelatorios.h"

TFormCadNivelAcessoGeradorCubo* FormCadNivelAcessoGeradorCubo = nullptr;

TFormCadNivelAcessoGeradorCubo::TFormCadNivelAcessoGeradorCubo(QWidget* parent)
    : TFormCadNivelAcessoGeradorRel(
          Entrada{QStringLiteral("FormCadNivelAcessoGeradorCubo"), ClienteDMGeradorRelatorios->CDGeradorCubo,
                  ClienteDMGeradorRelatorios->DSGeradorCubo, QStringLiteral("CGC_ACESSOS_USUARIO"),
                  QStringLiteral("CGC_NOME_CUBO")},
          parent)
{
    // Runs after the base constructor and so replaces its report title.
    setWindowTitle(QString::fromUtf8("Permissões dos Cubos de Decisão"));
}
