// Filter texts of the client dataset: compiling against columns of each type and
// evaluating on a few rows, nulls among them.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/dataset/Filter.h"

using namespace platform;
using namespace platform::detail;

namespace {

// The store has nine columns, one of each type, and three rows, the last all nulls.
RowStore makeStore()
{
    RowStore s;
    // Each pair gives both a definition and its typed storage, in the same order, so defs[i]
    // describes cols[i].
    const QList<QPair<QString, DataType>> columns = {
        {QStringLiteral("NOME"), DataType::String},     {QStringLiteral("QTD"), DataType::Integer},
        {QStringLiteral("PRECO"), DataType::Float},     {QStringLiteral("ATIVO"), DataType::Boolean},
        {QStringLiteral("DATA"), DataType::Date},       {QStringLiteral("HORA"), DataType::Time},
        {QStringLiteral("MOMENTO"), DataType::DateTime}, {QStringLiteral("OBS"), DataType::Memo},
        {QStringLiteral("DADOS"), DataType::Blob}};
    for (const auto& [name, type] : columns) {
        ColumnDef d;
        d.name = name;
        d.type = type;
        s.defs.push_back(d);
        s.cols.emplace_back(type);
    }
    // The rows list one value per column in the order above. They mix ordinary values, extremes
    // (the lowest qint64, -1e300, the earliest and latest dates) and a name containing
    // apostrophes.
    const QList<QVector<QVariant>> rows = {
        {QStringLiteral("Caneta"), 10, 2.5, true, QDate(2024, 1, 15), QTime(10, 30),
         QDateTime(QDate(2024, 1, 15), QTime(10, 30)), QStringLiteral("azul"), QByteArray("\x01\x02", 2)},
        {QStringLiteral("Lápis 'HB'"), qlonglong(-9223372036854775807LL - 1), -1e300, false, QDate(1, 1, 1),
         QTime(23, 59, 59, 999), QDateTime(QDate(9999, 12, 31), QTime(0, 0)), QString(), QByteArray()},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    for (const auto& r : rows) {
        // Each row takes a new slot, appended to order before it is filled; eval below visits rows
        // only through order.
        const int slot = s.addSlot();
        s.order.push_back(slot);
        s.setRow(slot, std::vector<QVariant>(r.begin(), r.end()));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    // The store is built on the first input and shared by all later ones.
    static const RowStore store = makeStore();
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    try {
        // The text is compiled against the store's columns, then evaluated on each row with the
        // result unused. An Exception from either step is an accepted outcome.
        const auto f = FilterExpr::compile(text, store);
        for (int slot : store.order)
            f->eval(store, slot);
    } catch (const Exception&) {
    }
    return 0;
}
