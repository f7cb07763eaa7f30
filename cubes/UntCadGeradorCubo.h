#pragma once
#include "common/catalogo/UntCadGeradorRelatorios.h"

#include <QString>

class QToolButton;
namespace platform::querybuilder { class SqlTextEditor; }

// Record editor of one cube: the catalogue record editor on CDGeradorCubo, with the cube's SQL
// query typed in the SQL editor or built in the query builder, and the builder's schema kept beside it.
// The SQL text and the schema live in the window until the save.
class TFormCadGeradorCubo : public TFormCadGeradorRelatorios {
    Q_OBJECT
public:
    explicit TFormCadGeradorCubo(QWidget* parent = nullptr);

    platform::querybuilder::SqlTextEditor* DBXQueryMemo = nullptr; // the cube's query (CGC_SQL), not bound to the field
    QToolButton* BtnEditarSQL = nullptr;     // opens the query builder

    // The query builder's schema of the query, held until the save (CGC_SQL_SCHEMA).
    QString Schema;

    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void BtnEditarSQLClick();

protected:
    void AntesDeAplicar() override;
};

extern TFormCadGeradorCubo* FormCadGeradorCubo;

// The last prefix searched for the "Último:" panel of the cube editor, for the whole run.
extern QString UltimoPrefixoGeradorCubo;

// The text of an SQL editor as it is stored: its lines, each ended by a line break ("" stays "").
QString TextoLinhas(const QString& texto);
// A stored text as the SQL editor shows it: CR LF and lone CR read as line breaks.
QString TextoEditor(const QString& texto);
