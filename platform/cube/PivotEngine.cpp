/*
 * Builds a pivot table from a cube. Visible rows are mapped to leaf value combinations on the row
 * and column axes, summed into leaf cells, then rolled up into totals for every pair of row and
 * column depths. Each axis becomes a prefix tree: its prefixes at depth d are the distinct
 * combinations of its first d fields. Each depth pair owns a block holding one group of
 * accumulators per cell, kept dense or sparse by size. compute fills a PivotResult, and value, acc
 * and sourceRows then read its blocks and per-row leaf arrays. Distinct counts are gathered per
 * block straight from the rows. Last, each axis's lines are ordered for display, with subtotal
 * lines after their children.
 */
#include "platform/cube/PivotEngine.h"

#include "platform/core/Decimal.h"

#include "platform/dataset/RowStore.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace platform::cube {

namespace {
// 2^18 = 262144 accumulators; the same limit decides whether pass 1 sums by key and whether each
// block is dense.
constexpr std::int64_t kDenseCells = 1 << 18;  // accumulators kept in a plain array up to this
// 2^22 = 4194304 keys. Up to this, a key indexes m_table directly instead of going through a hash
// map.
constexpr std::uint64_t kDenseKeys = 1 << 22;  // value combinations numbered through a plain array up to this

// Numbers the distinct value combinations of one axis's fields as rows arrive.
class LeafIndex {
public:
    // The key space is the product of each level's value count. An empty dimension counts as 1, so
    // the product is never zero. For example, fields with 10 and 300 values give 3000 keys and a
    // dense table of 3000 entries set to -1.
    LeafIndex(const std::vector<const Dimension*>& dims) : m_dims(dims)
    {
        std::uint64_t product = 1;
        for (const Dimension* d : dims) {
            const std::uint64_t n = std::max<std::uint64_t>(1, d->values.size());
            m_sizes.push_back(n);
            // Once the product would overflow it sticks at UINT64_MAX, which is above kDenseKeys
            // and so forces the map.
            if (product > (UINT64_MAX / n)) {
                product = UINT64_MAX;
                continue;
            }
            product *= n;
        }
        m_keys = product;
        m_dense = product <= kDenseKeys;
        if (m_dense)
            m_table.assign(product, -1);
        m_codes.resize(dims.size());
    }
    // Number of possible keys (UINT64_MAX: more than a 64-bit key can count).
    std::uint64_t keySpace() const { return m_keys; }
    // The keys of `count` rows from `first` on.
    void keysOf(int first, int count, std::uint64_t* keys) const
    {
        // Keys start at zero because each level's dimension combines its codes into them, using
        // that level's value count from m_sizes.
        std::fill(keys, keys + count, 0);
        for (std::size_t l = 0; l < m_dims.size(); ++l)
            m_dims[l]->addCodes(first, count, m_sizes[l], keys);
    }
    // Returns the leaf of a key, creating a new leaf the first time the key is seen. Leaf ids run
    // 0, 1, 2… in order of first appearance. In dense mode the key must be below keySpace(), since
    // it indexes m_table unchecked.
    int leafOf(std::uint64_t key, int row)
    {
        if (m_dense) {
            std::int32_t& id = m_table[key];
            if (id < 0)
                id = add(row, key);
            return id;
        }
        auto it = m_map.find(key);
        if (it != m_map.end())
            return it->second;
        const int id = add(row, key);
        m_map.emplace(key, id);
        return id;
    }
    int count() const { return m_count; }
    // codes[level][leaf]
    const std::vector<std::vector<std::uint32_t>>& codes() const { return m_codes; }
    // Used in pass 2 to find each leaf's key cell again.
    std::uint64_t leafKey(int leaf) const { return m_leafKeys[leaf]; }

private:
    // A leaf's per-level codes are copied from the row that first produced its key.
    int add(int row, std::uint64_t key)
    {
        for (std::size_t l = 0; l < m_dims.size(); ++l)
            m_codes[l].push_back(m_dims[l]->code(row));
        m_leafKeys.push_back(key);
        return m_count++;
    }
    std::vector<const Dimension*> m_dims;
    std::vector<std::uint64_t> m_sizes;
    std::uint64_t m_keys = 1;
    bool m_dense = true;
    // Dense mode: leaf id per key, with -1 for a key not yet seen; m_map plays the same role
    // otherwise.
    std::vector<std::int32_t> m_table;
    std::unordered_map<std::uint64_t, int> m_map;
    std::vector<std::vector<std::uint32_t>> m_codes;
    std::vector<std::uint64_t> m_leafKeys;
    int m_count = 0;
};

// Builds the prefix tree of an axis from its leaves; returns leafPrefix[depth][leaf].
std::vector<std::vector<int>> buildPrefixes(PivotAxis& axis, const LeafIndex& leaves)
{
    const int levels = axis.levels();
    const int n = leaves.count();
    std::vector<std::vector<int>> leafPrefix(levels + 1, std::vector<int>(n, 0));
    axis.code.assign(levels + 1, {});
    axis.parent.assign(levels + 1, {});
    axis.code[0].push_back(0);
    axis.parent[0].push_back(-1);
    for (int d = 1; d <= levels; ++d) {
        std::unordered_map<std::uint64_t, int> ids;
        const auto& codes = leaves.codes()[d - 1];
        for (int leaf = 0; leaf < n; ++leaf) {
            const int parent = leafPrefix[d - 1][leaf];
            // The parent id goes in the high 32 bits and the 32-bit code in the low bits, so the
            // pair is a single unique hash key.
            const std::uint64_t key = (static_cast<std::uint64_t>(parent) << 32) | codes[leaf];
            auto it = ids.find(key);
            if (it == ids.end()) {
                it = ids.emplace(key, static_cast<int>(axis.code[d].size())).first;
                axis.code[d].push_back(codes[leaf]);
                axis.parent[d].push_back(parent);
            }
            leafPrefix[d][leaf] = it->second;
        }
    }
    return leafPrefix;
}

// A field-less Count counts rows; with a field it counts non-null values. Average is 0 when there
// are no values. DistinctCount reads sum, where the distinct pass stores the set size.
double measureValue(const Accumulator& a, const MeasureSettings& m)
{
    switch (m.aggregate) {
    case Aggregate::Sum: return a.sum;
    case Aggregate::Count: return m.field.isEmpty() ? static_cast<double>(a.rows) : static_cast<double>(a.count);
    case Aggregate::Average: return a.count ? a.sum / a.count : 0;
    case Aggregate::Min: return a.min;
    case Aggregate::Max: return a.max;
    case Aggregate::DistinctCount: return a.sum;
    }
    return 0;
}

// A cell no row reached is empty. Counts then show 0, while other aggregates are empty when every
// value was null.
bool measureIsNull(const Accumulator& a, const MeasureSettings& m)
{
    if (a.rows == 0)
        return true;
    switch (m.aggregate) {
    case Aggregate::Count: case Aggregate::DistinctCount: return false;
    default: return a.count == 0;
    }
}
} // namespace

// Min and max come only from a side that has values, and they replace this side's when it has none
// yet. This keeps a default accumulator's min/max from leaking into the result.
void Accumulator::merge(const Accumulator& o)
{
    if (o.count) {
        if (count == 0 || o.min < min)
            min = o.min;
        if (count == 0 || o.max > max)
            max = o.max;
    }
    sum += o.sum;
    count += o.count;
    rows += o.rows;
}

// Follows parent links from the line's depth up to `depth`. A depth at or below the line's own
// leaves the prefix unchanged.
int PivotAxis::ancestor(const AxisLine& line, int depth) const
{
    int p = line.prefix;
    for (int d = line.depth; d > depth; --d)
        p = parent[d][p];
    return p;
}

// The cell index is r * colsN + c. Dense blocks store each cell's accumulators contiguously, and
// the index is bounds-checked. A sparse cell no row reached gives nullptr, which value() treats as
// empty.
const Accumulator* PivotResult::acc(int dr, int dc, int r, int c, int m) const
{
    const Block& b = block(dr, dc);
    const std::int64_t cell = static_cast<std::int64_t>(r) * b.colsN + c;
    if (b.isDense) {
        const std::size_t i = static_cast<std::size_t>(cell) * measures.size() + m;
        return i < b.dense.size() ? &b.dense[i] : nullptr;
    }
    auto it = b.sparse.find(static_cast<std::uint64_t>(cell));
    return it == b.sparse.end() ? nullptr : &it->second[m];
}

// Decimal fields are summed as scaled integer units and divided back here. With scale 2, a sum of
// 12345 units returns 123.45.
QVariant PivotResult::value(const AxisLine& row, const AxisLine& column, int measure) const
{
    if (!m_valid || measure < 0 || measure >= measureCount())
        return QVariant();
    const Accumulator* a = acc(row.depth, column.depth, row.prefix, column.prefix, measure);
    if (!a || measureIsNull(*a, measures[measure]))
        return QVariant();
    const double v = measureValue(*a, measures[measure]);
    const double div = measure < static_cast<int>(m_divisor.size()) ? m_divisor[measure] : 1.0;
    return QVariant(div == 1.0 ? v : v / div);
}

DataType PivotResult::valueType(int measure) const
{
    return measure >= 0 && measure < static_cast<int>(m_valueType.size()) ? m_valueType[measure] : DataType::Float;
}

bool PivotResult::integral(int measure) const
{
    return measure >= 0 && measure < static_cast<int>(m_integral.size()) && m_integral[measure];
}

// Scans every row, so the cost is linear in the cube's size. Filtered-out rows have leaf -1, and a
// row matches when its leaves' prefixes at the two lines' depths equal the lines' prefixes.
std::vector<int> PivotResult::sourceRows(const AxisLine& row, const AxisLine& column) const
{
    std::vector<int> out;
    if (!m_valid)
        return out;
    const auto& rp = m_rowLeafPrefix[row.depth];
    const auto& cp = m_colLeafPrefix[column.depth];
    for (std::size_t r = 0; r < m_rowLeaf.size(); ++r) {
        const int rl = m_rowLeaf[r];
        if (rl < 0)
            continue;
        if (rp[rl] == row.prefix && cp[m_colLeaf[r]] == column.prefix)
            out.push_back(static_cast<int>(r));
    }
    return out;
}

// An estimate: each sparse cell is charged a fixed 48 bytes of map overhead plus its accumulators.
std::size_t PivotResult::memoryUsed() const
{
    std::size_t n = (m_rowLeaf.capacity() + m_colLeaf.capacity()) * sizeof(std::int32_t);
    for (const Block& b : m_blocks)
        n += b.dense.capacity() * sizeof(Accumulator) + b.sparse.size() * (48 + measures.size() * sizeof(Accumulator));
    for (const auto& v : m_rowLeafPrefix)
        n += v.capacity() * sizeof(int);
    for (const auto& v : m_colLeafPrefix)
        n += v.capacity() * sizeof(int);
    return n;
}

// The per-row leaf arrays of `previous` are moved over so assign() below can reuse their capacity.
// `previous` is then reset, which frees its blocks before the new ones are built.
PivotResult PivotEngine::compute(const Cube& cube, const SliceSettings& settings, PivotResult* previous)
{
    PivotResult res;
    if (previous) {
        res.m_rowLeaf = std::move(previous->m_rowLeaf);
        res.m_colLeaf = std::move(previous->m_colLeaf);
        *previous = PivotResult();
    }
    res.m_cube = &cube;
    // For an inactive cube the result stays invalid, so value() and sourceRows() return nothing.
    if (!cube.active())
        return res;
    const int nRows = cube.rowCount();

    // Field names the cube doesn't know are dropped, so an axis can have fewer levels than names
    // in the settings.
    auto resolve = [&](Area area) {
        std::vector<int> out;
        for (const QString& name : settings.fieldsIn(area)) {
            const int f = cube.fieldIndex(name);
            if (f >= 0)
                out.push_back(f);
        }
        return out;
    };
    res.rows.fields = resolve(Area::Rows);
    res.columns.fields = resolve(Area::Columns);
    // Dropped measures are: a field that doesn't resolve, no field with anything but Count, and a
    // sum or average of non-numbers. A kept measure with field -1 counts rows.
    for (const MeasureSettings& m : settings.measures) {
        const int f = m.field.isEmpty() ? -1 : cube.fieldIndex(m.field);
        if (!m.field.isEmpty() && f < 0)
            continue;
        if (f < 0 && m.aggregate != Aggregate::Count)
            continue;
        // A sum or average is taken of numbers only.
        if ((m.aggregate == Aggregate::Sum || m.aggregate == Aggregate::Average) && !cube.isNumeric(f))
            continue;
        res.measures.push_back(m);
        res.measureField.push_back(f);
        const bool counted = m.aggregate == Aggregate::Count || m.aggregate == Aggregate::DistinctCount;
        const DataType ft = f < 0 ? DataType::Integer : cube.fieldType(f);
        // Only non-count measures of decimal fields get a divisor of 10^scale; every other measure
        // gets 1.
        res.m_divisor.push_back(!counted && ft == DataType::BCD ? static_cast<double>(decimal::power10(cube.column(f).scale())) : 1.0);
        const bool dated = ft == DataType::Date || ft == DataType::DateTime || ft == DataType::Time;
        // Min and max of dates and times keep the field's type; every other result is reported as
        // a fraction.
        res.m_valueType.push_back(dated && (m.aggregate == Aggregate::Min || m.aggregate == Aggregate::Max) ? ft : DataType::Float);
        bool integral = false;
        switch (m.aggregate) {
        case Aggregate::Count: case Aggregate::DistinctCount: integral = true; break;
        case Aggregate::Sum: case Aggregate::Min: case Aggregate::Max: integral = cube.isIntegral(f); break;
        case Aggregate::Average: integral = false; break;
        }
        res.m_integral.push_back(integral);
    }
    const int nMeasures = res.measureCount();

    // Filters: a visibility flag per value of every placed field with unticked values.
    struct Filter {
        const Dimension* dim;
        std::vector<char> visible;
    };
    std::vector<Filter> filters;
    // Only fields placed in an area with at least one hidden value filter. A value is hidden when
    // its valueKey text is in the hidden list.
    for (const FieldSettings& fs : settings.fields) {
        if (fs.area == Area::Hidden || fs.hiddenValues.isEmpty())
            continue;
        const int f = cube.fieldIndex(fs.name);
        if (f < 0)
            continue;
        const Dimension& d = cube.dimension(f);
        Filter flt{&d, std::vector<char>(d.values.size(), 1)};
        const DataType t = cube.fieldType(f);
        const QSet<QString> hidden(fs.hiddenValues.begin(), fs.hiddenValues.end());
        for (std::size_t i = 0; i < d.values.size(); ++i)
            if (hidden.contains(valueKey(d.values[i], t)))
                flt.visible[i] = 0;
        filters.push_back(std::move(flt));
    }

    std::vector<const Dimension*> rowDims, colDims;
    for (int f : res.rows.fields)
        rowDims.push_back(&cube.dimension(f));
    for (int f : res.columns.fields)
        colDims.push_back(&cube.dimension(f));

    // Where each measure is read from. Integer and fraction fields straight from their storage.
    const int* rowSlot = cube.rowSlots().empty() ? nullptr : cube.rowSlots().data(); // nullptr: row n is slot n
    struct Source {
        // Kind 0 also covers DistinctCount measures, which only count rows here and get their sets
        // in a later pass.
        int kind = 0; // 0: rows only, 1: fractions, 2: whole numbers, 3: any other type
        int field = -1;
        const double* dbl = nullptr;
        const detail::PackedInts<true>* ints = nullptr;
        const std::uint8_t* nulls = nullptr;
    };
    std::vector<Source> src(nMeasures);
    for (int m = 0; m < nMeasures; ++m) {
        const int f = res.measureField[m];
        if (f < 0 || res.measures[m].aggregate == Aggregate::DistinctCount)
            continue;
        const detail::Column& col = cube.column(f);
        src[m].field = f;
        src[m].nulls = col.nullData();
        if (col.type() == DataType::Float)
            src[m].kind = 1, src[m].dbl = col.floatData();
        else if (col.type() == DataType::Integer || col.type() == DataType::BCD)
            src[m].kind = 2, src[m].ints = &col.ints(); // a decimal's units: exact sums up to 2^53
        else
            src[m].kind = 3;
    }
    // At least one, so a table without measures still counts rows in a[0] and its cells are not
    // dropped as empty.
    const int perCell = std::max(1, nMeasures);
    // Every measure counts the row, but null values are not added. Kinds 1 and 2 read storage by
    // slot; kind 3 goes through cube.number by row.
    auto addRow = [&](Accumulator* a, int r) {
        const int slot = rowSlot ? rowSlot[r] : r;
        for (int m = 0; m < nMeasures; ++m) {
            ++a[m].rows;
            const Source& s = src[m];
            if (s.kind == 0 || (s.nulls && s.nulls[slot]))
                continue;
            a[m].add(s.kind == 1 ? s.dbl[slot] : s.kind == 2 ? static_cast<double>((*s.ints)[static_cast<std::size_t>(slot)]) : cube.number(r, s.field));
        }
        if (nMeasures == 0)
            ++a[0].rows;
    };
    auto visible = [&](int r) {
        for (const Filter& flt : filters)
            if (!flt.visible[flt.dim->code(r)])
                return false;
        return true;
    };

    // Pass 1: each row's leaf on both axes. With few enough value combinations the leaf cells
    // are summed by key in the same pass (rows in the same order: the same sums to the bit).
    LeafIndex rowLeaves(rowDims), colLeaves(colDims);
    const std::uint64_t rowKeys = rowLeaves.keySpace(), colKeys = colLeaves.keySpace();
    // Summing by key needs all row-key × column-key × perCell accumulators to fit in kDenseCells.
    // For example, 100 × 50 keys with 3 measures gives 15000, so it sums by key. Both key counts
    // are capped at 2^22 first, so the product cannot overflow.
    const bool byKey = rowKeys <= kDenseKeys && colKeys <= kDenseKeys &&
                       rowKeys * colKeys * static_cast<std::uint64_t>(perCell) <= static_cast<std::uint64_t>(kDenseCells);
    std::vector<Accumulator> keyCells;
    if (byKey)
        keyCells.assign(static_cast<std::size_t>(rowKeys * colKeys * perCell), Accumulator());
    res.m_rowLeaf.assign(nRows, -1);
    res.m_colLeaf.assign(nRows, -1);
    // Keys for 1024 rows are computed together, one field at a time, before the rows are indexed.
    constexpr int kBlock = 1024; // rows whose keys are worked out together, field by field
    std::vector<std::uint64_t> rowKeyOf(kBlock), colKeyOf(kBlock);
    for (int first = 0; first < nRows; first += kBlock) {
        const int count = std::min(kBlock, nRows - first);
        rowLeaves.keysOf(first, count, rowKeyOf.data());
        colLeaves.keysOf(first, count, colKeyOf.data());
        for (int i = 0; i < count; ++i) {
            const int r = first + i;
            // A hidden row keeps leaf -1 on both axes, and every later pass skips it.
            if (!filters.empty() && !visible(r))
                continue;
            const std::uint64_t rk = rowKeyOf[i], ck = colKeyOf[i];
            res.m_rowLeaf[r] = rowLeaves.leafOf(rk, r);
            res.m_colLeaf[r] = colLeaves.leafOf(ck, r);
            if (byKey)
                addRow(&keyCells[static_cast<std::size_t>((rk * colKeys + ck) * perCell)], r);
        }
    }
    res.m_rowLeafPrefix = buildPrefixes(res.rows, rowLeaves);
    res.m_colLeafPrefix = buildPrefixes(res.columns, colLeaves);
    const int lr = res.rows.levels(), lc = res.columns.levels();

    // Blocks of every depth pair.
    res.m_blocks.resize((lr + 1) * (lc + 1));
    for (int dr = 0; dr <= lr; ++dr)
        for (int dc = 0; dc <= lc; ++dc) {
            PivotResult::Block& b = res.block(dr, dc);
            b.rowsN = res.rows.prefixCount(dr);
            b.colsN = res.columns.prefixCount(dc);
            const std::int64_t cells = static_cast<std::int64_t>(b.rowsN) * b.colsN;
            b.isDense = cells * perCell <= kDenseCells;
            if (b.isDense)
                b.dense.assign(static_cast<std::size_t>(cells * perCell), Accumulator());
        }
    // A sparse cell is created on first use with perCell default accumulators; dense cells always
    // exist.
    auto cellOf = [&](PivotResult::Block& b, int r, int c) -> Accumulator* {
        const std::int64_t cell = static_cast<std::int64_t>(r) * b.colsN + c;
        if (b.isDense)
            return &b.dense[static_cast<std::size_t>(cell * perCell)];
        auto& v = b.sparse[static_cast<std::uint64_t>(cell)];
        if (v.empty())
            v.assign(perCell, Accumulator());
        return v.data();
    };

    // Pass 2: the leaf cells, from the key cells or from the rows.
    {
        PivotResult::Block& leaf = res.block(lr, lc);
        const auto& rp = res.m_rowLeafPrefix[lr];
        const auto& cp = res.m_colLeafPrefix[lc];
        // Key cells are copied, not merged, into the leaf block. A leaf pair that never occurred
        // together has zero rows in k[0], since every row increments each measure's rows, so it is
        // skipped.
        if (byKey) {
            for (int rl = 0; rl < rowLeaves.count(); ++rl)
                for (int cl = 0; cl < colLeaves.count(); ++cl) {
                    const Accumulator* k =
                        &keyCells[static_cast<std::size_t>((rowLeaves.leafKey(rl) * colKeys + colLeaves.leafKey(cl)) * perCell)];
                    if (k[0].rows == 0)
                        continue;
                    Accumulator* a = cellOf(leaf, rp[rl], cp[cl]);
                    for (int m = 0; m < perCell; ++m)
                        a[m] = k[m];
                }
        } else {
            // Without key cells, rows are added directly to their leaf cell in row order.
            for (int r = 0; r < nRows; ++r) {
                const int rl = res.m_rowLeaf[r];
                if (rl >= 0)
                    addRow(cellOf(leaf, rp[rl], cp[res.m_colLeaf[r]]), r);
            }
        }
    }
    // Totals: roll the leaf cells up the row levels, then up the column levels.
    // Merges every cell (r, c) of `from` into the cell into(r, c).
    auto roll = [&](const PivotResult::Block& from, const auto& into) {
        auto mergeCell = [&](int r, int c, const Accumulator* a) {
            Accumulator* t = into(r, c);
            for (int m = 0; m < perCell; ++m)
                t[m].merge(a[m]);
        };
        if (from.isDense) {
            for (int r = 0; r < from.rowsN; ++r)
                for (int c = 0; c < from.colsN; ++c)
                    mergeCell(r, c, &from.dense[(static_cast<std::size_t>(r) * from.colsN + c) * perCell]);
        } else {
            for (const auto& [cell, v] : from.sparse)
                mergeCell(static_cast<int>(cell / from.colsN), static_cast<int>(cell % from.colsN), v.data());
        }
    };
    auto rollRows = [&](int dr, int dc) { // block(dr, dc) from block(dr + 1, dc)
        PivotResult::Block& to = res.block(dr, dc);
        const auto& parent = res.rows.parent[dr + 1];
        roll(res.block(dr + 1, dc), [&](int r, int c) { return cellOf(to, parent[r], c); });
    };
    auto rollCols = [&](int dr, int dc) { // block(dr, dc) from block(dr, dc + 1)
        PivotResult::Block& to = res.block(dr, dc);
        const auto& parent = res.columns.parent[dc + 1];
        roll(res.block(dr, dc + 1), [&](int r, int c) { return cellOf(to, r, parent[c]); });
    };
    // Rows are rolled up first, only at full column depth. Then every row depth is rolled across
    // columns, so each block is filled once from its finer neighbour, after that neighbour is
    // complete.
    for (int dr = lr - 1; dr >= 0; --dr)
        rollRows(dr, lc);
    for (int dr = 0; dr <= lr; ++dr)
        for (int dc = lc - 1; dc >= 0; --dc)
            rollCols(dr, dc);

    // Distinct counts cannot be rolled up: one set per cell of every block, from the rows.
    for (int m = 0; m < nMeasures; ++m) {
        if (res.measures[m].aggregate != Aggregate::DistinctCount)
            continue;
        const Dimension& dim = cube.dimension(res.measureField[m]);
        for (int dr = 0; dr <= lr; ++dr)
            for (int dc = 0; dc <= lc; ++dc) {
                PivotResult::Block& b = res.block(dr, dc);
                std::unordered_map<std::uint64_t, std::unordered_set<std::uint32_t>> sets;
                const auto& rp = res.m_rowLeafPrefix[dr];
                const auto& cp = res.m_colLeafPrefix[dc];
                for (int r = 0; r < nRows; ++r) {
                    const int rl = res.m_rowLeaf[r];
                    if (rl < 0)
                        continue;
                    const std::uint32_t code = dim.code(r);
                    if (dim.nullIndex >= 0 && code == static_cast<std::uint32_t>(dim.nullIndex))
                        continue;
                    const std::uint64_t cell = static_cast<std::uint64_t>(rp[rl]) * b.colsN + cp[res.m_colLeaf[r]];
                    sets[cell].insert(code);
                }
                for (const auto& [cell, set] : sets) {
                    Accumulator* a = cellOf(b, static_cast<int>(cell / b.colsN), static_cast<int>(cell % b.colsN));
                    a[m].sum = static_cast<double>(set.size());
                    a[m].count = static_cast<std::int64_t>(set.size());
                }
            }
    }
    // Set before the lines are built, because sorting by measure calls value(), which returns null
    // while the result is invalid.
    res.m_valid = true;

    // Lines in display order.
    auto buildLines = [&](PivotAxis& axis, Area area, bool grandTotal) {
        const int levels = axis.levels();
        std::vector<std::vector<std::vector<int>>> children(levels + 1);
        for (int d = 0; d < levels; ++d) {
            children[d].assign(axis.prefixCount(d), {});
            for (int p = 0; p < axis.prefixCount(d + 1); ++p)
                children[d][axis.parent[d + 1][p]].push_back(p);
        }
        // Settings are matched per level with the same name filter as resolve, so fs[l] lines up
        // with axis field l. A missing entry means ascending order with totals.
        std::vector<const FieldSettings*> fs(levels, nullptr);
        const QStringList names = settings.fieldsIn(area);
        {
            int l = 0;
            for (const QString& n : names)
                if (cube.fieldIndex(n) >= 0 && l < levels)
                    fs[l++] = settings.find(n);
        }
        for (int d = 0; d < levels; ++d) {
            const FieldSettings* f = fs[d];
            for (auto& list : children[d]) {
                if (f && f->sortBy == SortBy::Measure && f->sortMeasure >= 0 && f->sortMeasure < nMeasures) {
                    const int m = f->sortMeasure;
                    auto key = [&](int p) {
                        const AxisLine line{d + 1, p};
                        const QVariant v = area == Area::Rows ? res.value(line, AxisLine{0, 0}, m)
                                                              : res.value(AxisLine{0, 0}, line, m);
                        return v.isNull() ? -std::numeric_limits<double>::infinity() : v.toDouble();
                    };
                    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
                        const double ka = key(a), kb = key(b);
                        if (ka != kb)
                            return f->descending ? ka > kb : ka < kb;
                        return axis.code[d + 1][a] < axis.code[d + 1][b];
                    });
                } else {
                    const bool desc = f && f->descending;
                    std::sort(list.begin(), list.end(), [&](int a, int b) {
                        return desc ? axis.code[d + 1][a] > axis.code[d + 1][b] : axis.code[d + 1][a] < axis.code[d + 1][b];
                    });
                }
            }
        }
        axis.lines.clear();
        // Depth first, each prefix's total line follows its children, and full-depth leaves are
        // always placed. The root total appears with the grand total, or for an axis with no
        // fields, which then has one line.
        std::function<void(int, int)> place = [&](int d, int p) {
            if (d == levels) {
                axis.lines.push_back(AxisLine{d, p});
                return;
            }
            for (int c : children[d][p])
                place(d + 1, c);
            // The line at depth d totals field d-1, so that field's settings decide whether it is
            // shown.
            const bool total = d == 0 ? (grandTotal || levels == 0) : (fs[d - 1] == nullptr || fs[d - 1]->totals);
            if (total)
                axis.lines.push_back(AxisLine{d, p});
        };
        place(0, 0);
    };
    buildLines(res.rows, Area::Rows, settings.rowGrandTotal);
    buildLines(res.columns, Area::Columns, settings.columnGrandTotal);
    return res;
}

} // namespace platform::cube
