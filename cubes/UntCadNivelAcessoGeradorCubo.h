#pragma once
#include "common/catalogo/UntCadNivelAcessoGeradorRel.h"

// Permissions of one decision cube, user by user: the catalogue report permission editor on
// CONFIG_GERADOR_CUBO (CGC_ACESSOS_USUARIO), saved plainly after every change.
class TFormCadNivelAcessoGeradorCubo : public TFormCadNivelAcessoGeradorRel {
    Q_OBJECT
public:
    explicit TFormCadNivelAcessoGeradorCubo(QWidget* parent = nullptr);
};

extern TFormCadNivelAcessoGeradorCubo* FormCadNivelAcessoGeradorCubo;
