// Values as databases print them, into columns of every type: exact decimals, money texts,
// ISO dates and times, numbers beside texts. Each line of the input is one value.
#include "FuzzSupport.h"

#include "platform/core/Decimal.h"
#include "platform/dataset/ColumnTypes.h"

#include <charconv>
#include <optional>

using namespace platform;
using namespace platform::detail;

// Each input line is tried as a decimal, a money text, an ISO date-time, a time and a double. The
// same lines then fill an integer column, which is checked against what was stored. Finally ten
// columns of differing types take the lines as texts, nulls, integers or reals, chosen by the
// first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt();
    // Splitting keeps a trailing empty piece, so "12\n" gives "12" and "", and the empty line is
    // handled like any other.
    const QList<QByteArray> lines = fuzzsupport::bytes(data, size).split('\n');
    // A decimal read back from its own text is the same number.
    for (const QByteArray& l : lines) {
        // These are reset for each line, so nothing from an earlier line reaches the comparison
        // below.
        qint64 units = 0, again = 0, a = 0, b = 0;
        int scale = 0, scaleAgain = 0;
        if (decimal::parse(l.constData(), int(l.size()), &units, &scale)) {
            const QByteArray text = decimal::toText(units, scale).toLatin1();
            if (!decimal::parse(text.constData(), int(text.size()), &again, &scaleAgain))
                fuzzsupport::fail("decimal text not read back", QString::fromLatin1(text));
            // The scale read back need not equal the one parsed, so both are rescaled to the
            // larger one before comparing: 15 at scale 1 and 150 at scale 2 both become 150 at
            // scale 2. A rescale that fails also counts as a change.
            const int common = qMax(scale, scaleAgain);
            if (!decimal::rescale(units, scale, common, &a) || !decimal::rescale(again, scaleAgain, common, &b) || a != b)
                fuzzsupport::fail("decimal changed on the way back", QString::fromLatin1(text));
            // scale % 18 keeps the digits given to the rounding below 18 for a non-negative scale;
            // the rounded result is unused.
            decimal::roundHalfAway(decimal::toDouble(units, scale), scale % 18);
        }
        // Money and date readers run on every line, whatever the decimal parse found, and their
        // results go unchecked.
        decimal::parseMoney(l.constData(), int(l.size()), &units, &scale);
        qint64 day = 0, ms = 0;
        bool hasTime = false;
        parseIsoDateTime(l.constData(), int(l.size()), &day, &ms, &hasTime);
        parseIsoTime(l.constData(), int(l.size()), &ms);
        double d = 0;
        // from_chars only has to succeed, not consume the whole line, so "1.5abc" still reaches
        // fromDouble with 1.5.
        if (std::from_chars(l.constData(), l.constData() + l.size(), d).ec == std::errc())
            decimal::fromDouble(d, &units, &scale);
    }
    // Whole numbers come back as stored while the column widens to hold them, nulls beside them.
    Column whole = makeColumn(ColumnType{DataType::Integer, 0, false, false});
    // There is one entry per line, empty where the line became a null, so row r of the column is
    // compared with entry r.
    std::vector<std::optional<qint64>> stored;
    for (const QByteArray& l : lines) {
        qint64 n = 0;
        // "12x" stores 12, while "x", "+5", an empty line or a number too large for qint64
        // (result_out_of_range) becomes a null.
        if (!l.isEmpty() && std::from_chars(l.constData(), l.constData() + l.size(), n).ec == std::errc()) {
            addInteger(whole, n);
            stored.emplace_back(n);
        } else {
            whole.appendNull();
            stored.emplace_back();
        }
    }
    for (int r = 0; r < whole.size(); ++r) {
        const std::optional<qint64>& expected = stored[std::size_t(r)];
        // A row must be null exactly when its entry is empty, and otherwise read back as the same
        // long long.
        if (whole.isNull(r) != !expected || (expected && whole.get(r).toLongLong() != *expected))
            fuzzsupport::fail("whole number changed", QString::number(expected.value_or(0)));
    }
    // Every column type, and columns typed by their values, take every value.
    const DataType types[] = {DataType::String,   DataType::Integer, DataType::Float, DataType::BCD, DataType::Boolean,
                              DataType::Date,     DataType::Time,    DataType::DateTime, DataType::Blob};
    std::vector<Column> cols;
    for (DataType t : types)
        cols.push_back(makeColumn(ColumnType{t, 2, false, false}));
    // The tenth column is a String with a second field of 0 and a third field of true; the nine
    // above use 2 and false.
    cols.push_back(makeColumn(ColumnType{DataType::String, 0, true, false}));
    for (Column& c : cols) {
        int rows = 0;
        for (const QByteArray& l : lines) {
            // The first byte picks the branch: '0' (48) gives text, 'A' (65) a null and '2' (50)
            // an integer. Where char is signed, bytes above 127 give a negative remainder and fall
            // to the real branch. An empty line is added as empty text.
            switch (l.isEmpty() ? 0 : l[0] % 4) {
            case 0: addText(c, l.constData(), int(l.size())); break;
            case 1: c.appendNull(); break;
            case 2: {
                qint64 n = 0;
                // The number is read from after the first byte, and a failed read leaves n at 0,
                // so the row is still added.
                std::from_chars(l.constData() + 1, l.constData() + l.size(), n);
                addInteger(c, n);
                break;
            }
            default: {
                double d = 0;
                std::from_chars(l.constData() + 1, l.constData() + l.size(), d);
                addReal(c, d);
                break;
            }
            }
            // rows counts every line, so each branch must add exactly one row, nulls included.
            ++rows;
        }
        if (c.size() != rows)
            fuzzsupport::fail("rows lost");
        for (int r = 0; r < rows; ++r) {
            // get and textAt run on each row only to reach their code; their results are unused.
            c.get(r);
            c.textAt(r);
        }
    }
    return 0;
}
