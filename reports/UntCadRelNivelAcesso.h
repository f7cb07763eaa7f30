#pragma once
#include "common/catalogo/UntCadNivelAcessoGeradorRel.h"

// Permissions of one per-screen report: the catalogue report permission editor on CONFIG_REL,
// whose saves after an item click or "Marcar Todos" run in a transaction of their own.
class TFormCadRelNivelAcesso : public TFormCadNivelAcessoGeradorRel {
    Q_OBJECT
public:
    explicit TFormCadRelNivelAcesso(QWidget* parent = nullptr);

protected:
    void SalvarAlteracao() override;
};

extern TFormCadRelNivelAcesso* FormCadRelNivelAcesso;
