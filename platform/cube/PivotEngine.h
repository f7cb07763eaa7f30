#pragma once
#include "platform/cube/Cube.h"
#include "platform/cube/SliceSettings.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::cube {

// One line of an axis: the group of the first `depth` levels named by `prefix`.
// depth == levels: a single value combination; fewer: the total of that group
// (depth 0: the grand total).
struct AxisLine {
    int depth = 0;
    int prefix = 0;
    bool isTotal(int levels) const { return depth < levels; }
};

struct PivotAxis {
    std::vector<int> fields;                          // cube field per level
    std::vector<std::vector<std::uint32_t>> code;     // [depth][prefix]: value code of level depth-1 (depth >= 1)
    std::vector<std::vector<int>> parent;             // [depth][prefix]: prefix at depth-1 (depth >= 1)
    std::vector<AxisLine> lines;                      // in display order
    int levels() const { return static_cast<int>(fields.size()); }
    int prefixCount(int depth) const { return depth == 0 ? 1 : static_cast<int>(code[depth].size()); }
    // The prefix at `depth` (<= line depth) that a line belongs to.
    int ancestor(const AxisLine& line, int depth) const;
};

// Running totals of one measure in one cell.
struct Accumulator {
    double sum = 0;
    double min = 0;
    double max = 0;
    std::int64_t count = 0; // values that are not null
    std::int64_t rows = 0;  // rows
    void add(double v)
    {
        if (count == 0 || v < min)
            min = v;
        if (count == 0 || v > max)
            max = v;
        sum += v;
        ++count;
    }
    void merge(const Accumulator& o);
};

// The pivot of a cube through slice settings: axes, cells of every depth pair, and what is
// needed to find a cell's source rows again.
class PivotResult {
public:
    PivotAxis rows;
    PivotAxis columns;
    std::vector<MeasureSettings> measures;
    std::vector<int> measureField; // cube field per measure (-1: rows)

    int measureCount() const { return static_cast<int>(measures.size()); }
    bool valid() const { return m_valid; }
    // Value of a measure in the cell of two lines; null when the cell has no rows.
    QVariant value(const AxisLine& row, const AxisLine& column, int measure) const;
    // Whether the measure gives whole numbers (counts, integer sums/min/max).
    bool integral(int measure) const;
    // The type the measure's values are shown as: the field's date type for the minimum and
    // maximum of dates (value() then gives day numbers), else Float.
    DataType valueType(int measure) const;
    // Source rows (cube row numbers, ascending) behind a cell.
    std::vector<int> sourceRows(const AxisLine& row, const AxisLine& column) const;
    std::size_t memoryUsed() const;

private:
    friend class PivotEngine;
    struct Block {
        int rowsN = 0, colsN = 0;
        std::vector<Accumulator> dense; // (r * colsN + c) * measures + m
        std::unordered_map<std::uint64_t, std::vector<Accumulator>> sparse;
        bool isDense = true;
    };
    const Accumulator* acc(int dr, int dc, int r, int c, int m) const;
    Block& block(int dr, int dc) { return m_blocks[dr * (columns.levels() + 1) + dc]; }
    const Block& block(int dr, int dc) const { return m_blocks[dr * (columns.levels() + 1) + dc]; }

    bool m_valid = false;
    const Cube* m_cube = nullptr;
    std::vector<Block> m_blocks;
    std::vector<std::int32_t> m_rowLeaf; // per cube row: row leaf, -1 when filtered out
    std::vector<std::int32_t> m_colLeaf;
    std::vector<std::vector<int>> m_rowLeafPrefix; // [depth][leaf]
    std::vector<std::vector<int>> m_colLeafPrefix;
    std::vector<bool> m_integral;
    std::vector<double> m_divisor; // per measure: exact decimals are summed as scaled integers
    std::vector<DataType> m_valueType;
};

class PivotEngine {
public:
    // Computes the pivot. Fields of the settings that the cube lacks are left out.
    // `previous`, when given, is a result no longer needed: its per-row storage is reused, so
    // that pivoting again takes no fresh memory (a million rows: 8 MB that would be faulted in).
    static PivotResult compute(const Cube& cube, const SliceSettings& settings, PivotResult* previous = nullptr);
};

} // namespace platform::cube
