/*
 * Holds eleven fixed sale rows and loads them into a Cube as seven typed columns, the n-th value
 * of each column belonging to the n-th row. sales() builds the rows once in a function-local
 * static; load() turns a null region pointer, an invalid date and a negative valor into null
 * QVariants and hands all columns to Cube::setRows in one call.
 */
#pragma once
// A small cube of sales shared by the cube tests, with nulls, dates and booleans.
#include "platform/cube/Cube.h"

#include <QDate>

namespace cubefixture {

struct Sale {
    const char* regiao; // nullptr: null
    const char* vendedor;
    const char* cat;
    bool ativo;
    QDate data;
    int qtd;
    double valor; // < 0: null
};

inline const std::vector<Sale>& sales()
{
    // Worked: Norte's A sales are 10 + 30 + 100 = 140 and B 20 + 50 = 70; Sul-Carla-C has a null
    // valor, one row has a null region and Leste's last row has no date.
    static const std::vector<Sale> rows = {
        {"Norte", "Ana", "A", true, QDate(2024, 1, 5), 1, 10.0},
        {"Norte", "Ana", "B", true, QDate(2024, 1, 5), 2, 20.0},
        {"Norte", "Bruno", "A", false, QDate(2024, 2, 1), 3, 30.0},
        {"Norte", "Bruno", "A", false, QDate(2024, 2, 1), 4, 100.0},
        {"Norte", "Bruno", "B", true, QDate(2024, 2, 1), 11, 50.0},
        {"Sul", "Ana", "B", true, QDate(2024, 3, 9), 5, 1.5},
        {"Sul", "Carla", "C", true, QDate(2024, 3, 9), 6, -1},
        {"Sul", "Carla", "A", false, QDate(2024, 1, 5), 7, 7.25},
        {nullptr, "Carla", "C", true, QDate(2024, 3, 9), 8, 8.0},
        {"Leste", "Davi", "B", false, QDate(2024, 2, 1), 9, 0.5},
        {"Leste", "Davi", "B", false, QDate(), 10, 2.0},
    };
    return rows;
}

inline void load(platform::cube::Cube& cube)
{
    using platform::DataType;
    using C = platform::cube::Cube::ColumnData;
    // Each column starts empty with its name and type; the loop fills them.
    C regiao{"REGIAO", DataType::String, {}}, vendedor{"VENDEDOR", DataType::String, {}}, cat{"CAT", DataType::String, {}},
        ativo{"ATIVO", DataType::Boolean, {}}, data{"DATA", DataType::Date, {}}, qtd{"QTD", DataType::Integer, {}},
        valor{"VALOR", DataType::Float, {}};
    // Each pass pushes exactly one value into every column, so all seven end with eleven entries.
    for (const Sale& s : sales()) {
        regiao.values.push_back(s.regiao ? QVariant(QString::fromUtf8(s.regiao)) : QVariant());
        vendedor.values.push_back(QString::fromUtf8(s.vendedor));
        cat.values.push_back(QString::fromUtf8(s.cat));
        ativo.values.push_back(s.ativo);
        data.values.push_back(s.data.isValid() ? QVariant(s.data) : QVariant());
        qtd.values.push_back(s.qtd);
        valor.values.push_back(s.valor < 0 ? QVariant() : QVariant(s.valor));
    }
    cube.setRows({regiao, vendedor, cat, ativo, data, qtd, valor});
}

} // namespace cubefixture
