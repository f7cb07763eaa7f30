// Column storage takes the fewest bytes that hold its values (whole numbers and text codes of
// 1, 2, 4 or 8 bytes): a value that needs more widens the column without changing any other.
#include "platform/dataset/RowStore.h"

#include <QtTest>

#include <limits>

using namespace platform;
using platform::detail::Column;

// Each private slot is a test case that QTEST_MAIN runs in turn, and the _data slot feeds the rows
// of the test with the same name.
class TestPackedColumns : public QObject {
    Q_OBJECT
private slots:
    void wholeNumbersWiden_data();
    void wholeNumbersWiden();
    void editsWidenToo();
    void textCodesPastEveryWidth();
    void blocksGrowPastMappedSize();
};

// Within each row the early values fit a narrow width and later ones force a wider one. In "to 2",
// 5 and 127 fit one byte and 128 needs two. In "to 8 last" only 2147483648, one past the 4-byte
// maximum, widens the column. BCD, Date and DateTime rows go through the same integer storage.
void TestPackedColumns::wholeNumbersWiden_data()
{
    QTest::addColumn<DataType>("type");
    QTest::addColumn<QList<qint64>>("values");
    const qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    QTest::newRow("bytes") << DataType::Integer << QList<qint64>{0, 1, -1, 127, -128};
    QTest::newRow("to 2") << DataType::Integer << QList<qint64>{5, 127, 128, -129, 32767, -32768};
    QTest::newRow("to 4") << DataType::Integer << QList<qint64>{-3, 300, 32768, -32769, 2147483647LL, -2147483648LL};
    QTest::newRow("to 8 last") << DataType::Integer << QList<qint64>{1, 2, 70000, 2147483648LL};
    QTest::newRow("extremes") << DataType::Integer << QList<qint64>{7, lo, hi, 0, -1};
    QTest::newRow("decimal units") << DataType::BCD << QList<qint64>{250, 12345678901234567LL, -5};
    QTest::newRow("julian days") << DataType::Date << QList<qint64>{2460341, 2451545, 0};
    // The middle value is far above the 4-byte range, so this column must end 8 bytes wide while 0
    // and 86399999 stay readable.
    QTest::newRow("packed date-times") << DataType::DateTime
                                       << QList<qint64>{0, 2460341LL * 86400000LL + 37230000, 86399999};
}

void TestPackedColumns::wholeNumbersWiden()
{
    QFETCH(DataType, type);
    QFETCH(QList<qint64>, values);
    Column col(type);
    // The null goes in right after the second value. At that point row is 1, so the null lands at
    // slot 2 and every later value shifts one slot.
    int row = 0;
    for (qint64 v : values) {
        col.appendInt(v);
        if (row++ == 1)
            col.appendNull(); // a null among them keeps its place
    }
    QCOMPARE(col.size(), values.size() + 1);
    // slot runs ahead of i by one once it has passed the null at slot 2.
    for (int i = 0, slot = 0; i < values.size(); ++i, ++slot) {
        if (slot == 2) {
            QVERIFY(col.isNull(slot));
            ++slot;
        }
        QVERIFY(!col.isNull(slot));
        QCOMPARE(col.intAt(slot), values[i]);
        // ints() reads the packed array directly, so this checks the stored bytes after widening
        // and not only intAt's result.
        QCOMPARE(qint64(col.ints()[static_cast<std::size_t>(slot)]), values[i]);
    }
}

void TestPackedColumns::editsWidenToo()
{
    Column col(DataType::Integer);
    for (int i = 0; i < 1000; ++i)
        col.appendInt(i % 100);
    // Values 0 to 99 all fit one byte.
    QCOMPARE(col.ints().width(), 1);
    // 5000000000 is above the 4-byte maximum, so this single edit widens the whole column to 8
    // bytes, which is checked below.
    col.set(500, QVariant(qlonglong(5000000000LL)));
    // An invalid QVariant makes the row null.
    col.set(7, QVariant());
    QCOMPARE(col.intAt(500), 5000000000LL);
    QVERIFY(col.isNull(7));
    for (int i = 0; i < 1000; ++i)
        if (i != 500 && i != 7)
            QCOMPARE(col.intAt(i), qint64(i % 100));
    QCOMPARE(col.ints().width(), 8);

    // Exact decimals whose places rise keep every earlier value.
    Column dec(DataType::BCD);
    dec.appendInt(125);
    dec.appendInt(-7);
    // Raising to four places multiplies each stored unit by 10^4: 125 becomes 1250000 and -7
    // becomes -70000, which prints as -7.0000.
    QVERIFY(dec.raiseScale(4));
    QCOMPARE(dec.intAt(0), 1250000LL);
    QCOMPARE(dec.intAt(1), -70000LL);
    QCOMPARE(dec.textAt(1), QStringLiteral("-7.0000"));
}

void TestPackedColumns::textCodesPastEveryWidth()
{
    // 70,000 distinct texts, each twice: codes past one and two bytes; empty texts beside nulls.
    Column col(DataType::String);
    // 70000 is more than 65536, so codes need more than two bytes, and the width check below
    // expects 4.
    const int distinct = 70000;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < distinct; ++i) {
            const QByteArray t = "Cliente " + QByteArray::number(i) + " ação";
            // appendUtf8 takes a byte count, and the accented letters take more bytes than
            // characters.
            col.appendUtf8(t.constData(), static_cast<int>(t.size()));
        }
    col.appendUtf8("", 0);
    col.appendNull();
    // finishLoad is called once, after every append and before any read.
    col.finishLoad();
    QCOMPARE(col.size(), 2 * distinct + 2);
    // The slots straddle the 1- and 2-byte code limits, and the second round maps back through
    // slot % distinct. For example, slot 70300 reads the text for 300.
    for (int slot : {0, 255, 256, 65535, 65536, distinct - 1, distinct, distinct + 300, 2 * distinct - 1}) {
        const int i = slot % distinct;
        QCOMPARE(col.stringAt(slot), QStringLiteral("Cliente %1 ação").arg(i));
    }
    QVERIFY(!col.codesUnique()); // past 65,536 texts the look-up is given up
    QVERIFY(!col.isNull(2 * distinct));
    // The empty text reads back as an empty but non-null QVariant, which tells it apart from the
    // null in the next slot.
    QCOMPARE(col.get(2 * distinct), QVariant(QString()));
    QVERIFY(!col.get(2 * distinct).isNull());
    QVERIFY(col.isNull(2 * distinct + 1));
    QCOMPARE(col.codes().width(), 4);

    Column few(DataType::String);
    for (int i = 0; i < 1000; ++i) {
        const QByteArray t = QByteArray::number(i % 200);
        few.appendUtf8(t.constData(), static_cast<int>(t.size()));
    }
    QCOMPARE(few.codes().width(), 1);
    // 3 % 200 and 203 % 200 are both 3, so the same text gets the same code.
    QCOMPARE(few.codeAt(3), few.codeAt(203)); // equal texts, one code
    few.set(999, QStringLiteral("novo"));
    few.set(998, QStringLiteral("novo"));
    QCOMPARE(few.stringAt(999), QStringLiteral("novo"));
    // 997 % 200 is 197, so a row next to the edited ones keeps its text.
    QCOMPARE(few.stringAt(997), QStringLiteral("197"));
}

void TestPackedColumns::blocksGrowPastMappedSize()
{
    // Fractions and null marks past the size where a block becomes a mapping of its own, then
    // copied and moved.
    Column col(DataType::Float);
    const int n = 300000;
    // Every thousandth row is null, for example i = 999, and the last row, 299999, is null too.
    for (int i = 0; i < n; ++i) {
        if (i % 1000 == 999)
            col.appendNull();
        else
            col.appendDouble(i * 0.5);
    }
    // Only the moved-to column is read after this.
    Column moved(std::move(col));
    for (int i = 0; i < n; i += 997) {
        QCOMPARE(moved.isNull(i), i % 1000 == 999);
        if (!moved.isNull(i))
            QCOMPARE(moved.floatAt(i), i * 0.5);
    }
    // 299998 % 1000 is 998, so this last non-null row must still hold 149999.
    QCOMPARE(moved.floatAt(n - 2), (n - 2) * 0.5);
    detail::PackedInts<true> a;
    // Values run past 65535, so the array widens while it is filled.
    for (int i = 0; i < n; ++i)
        a.push_back(i);
    const detail::PackedInts<true> copy = a;
    // Changing the original after the copy must leave the copy's first value at 0.
    a.set(0, -1);
    QCOMPARE(copy.size(), std::size_t(n));
    QCOMPARE(qint64(copy[0]), qint64(0));
    QCOMPARE(qint64(copy[std::size_t(n - 1)]), qint64(n - 1));
    QCOMPARE(qint64(a[0]), qint64(-1));
}

QTEST_MAIN(TestPackedColumns)
#include "test_packed_columns.moc"
