/*
 * Checks the layout, order and uniqueness of the ids from UUIDv7::generate(). The ids are
 * lowercase hex of fixed length with the time in front, so comparing them as strings compares
 * their times. generate() remembers its last id, because a repeated or slightly earlier instant
 * must still give a greater one. That memory carries over between calls, so the instants the tests
 * pass and their order matter.
 */
#include <QtTest>

#include <thread>
#include <vector>

#include "foundation/UUIDv7.h"
#include "support/TestMain.h"

namespace UUIDv7 = murmela::UUIDv7;

namespace {

// The 7 is the version digit, and [89ab] is the digit that holds the two variant bits. The pattern
// is static so that the loops below do not compile it again for each id.
const QRegularExpression &layout()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern;
}

// The first 13 characters are 8 digits, a dash and 4 digits; without the dash they are the 12 hex
// digits of the 48-bit millisecond count.
QString millisPrefix(const QString &id)
{
    return id.left(13).remove(QLatin1Char('-'));
}

} // namespace

class TestUUIDv7 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void putsTheMillisecondsFirst_data()
    {
        QTest::addColumn<qint64>("millis");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("1.7e12 ms") << qint64(1'700'000'000'000) << QStringLiteral("018bcfe56800");
        QTest::newRow("epoch") << qint64(0) << QStringLiteral("000000000000");
        QTest::newRow("before the epoch clamps") << qint64(-5) << QStringLiteral("000000000000");
        // The largest count that fits in 48 bits.
        QTest::newRow("last millisecond") << qint64(0xFFFF'FFFF'FFFFll) << QStringLiteral("ffffffffffff");
    }

    void putsTheMillisecondsFirst()
    {
        QFETCH(qint64, millis);
        QFETCH(QString, prefix);
        const QString id = UUIDv7::generate(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC));
        QCOMPARE(millisPrefix(id), prefix);
        QVERIFY2(layout().match(id).hasMatch(), qPrintable(id));
    }

    void hasTheVersionLayoutAndRandomBits()
    {
        QSet<QString> seen;
        QSet<QChar> variantDigits;
        for (int i = 0; i < 400; ++i) {
            // Seconds apart, so each one draws fresh random bits.
            const QString id = UUIDv7::generate(QDateTime::fromSecsSinceEpoch(1'700'000'000 + 2 * i, Qt::UTC));
            QVERIFY2(layout().match(id).hasMatch(), qPrintable(id));
            // Index 19 is the first digit of the fourth group, the one with the variant bits.
            variantDigits.insert(id.at(19));
            // Leaves out the time and its dashes (8 + 1 + 4 + 1 = 14 characters), so the ids must
            // differ in the part behind it.
            seen.insert(id.mid(14));
        }
        QCOMPARE(seen.size(), 400);
        // The two free bits beside the variant are random too, so all four digits turn up.
        QCOMPARE(variantDigits.size(), 4);
    }

    void ordersByTime()
    {
        const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        for (int i = 0; i < 200; ++i) {
            // From the second round on, this call is itself one millisecond behind the id made
            // before it.
            const QString first = UUIDv7::generate(earlier);
            const QString later = UUIDv7::generate(earlier.addMSecs(1));
            QVERIFY2(later > first, qPrintable(first + u' ' + later));
        }
        // A clock that steps back a little does not break the order.
        const QString last = UUIDv7::generate(earlier.addSecs(10));
        // 900 ms back still gives a greater id, while the 10 seconds back below give a smaller
        // one, so the tolerance lies between the two.
        QVERIFY(UUIDv7::generate(earlier.addSecs(10).addMSecs(-900)) > last);
        // Far earlier times are taken as given.
        QVERIFY(UUIDv7::generate(earlier) < last);
    }

    void staysInOrderWithinOneMillisecond()
    {
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'750'000'000'123, Qt::UTC);
        QString previous = UUIDv7::generate(instant);
        // The three hex digits after the version have only 4096 values, so 10000 ids in one
        // millisecond have to carry over into the digits behind them without changing the time
        // prefix.
        for (int i = 0; i < 10000; ++i) {
            const QString next = UUIDv7::generate(instant);
            QVERIFY2(next > previous, qPrintable(previous + u' ' + next));
            QCOMPARE(millisPrefix(next), millisPrefix(previous));
            QVERIFY(layout().match(next).hasMatch());
            previous = next;
        }
    }

    void isUniqueAndOrderedAcrossThreads()
    {
        constexpr int threads = 4;
        constexpr int perThread = 20000;
        std::vector<QStringList> made(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // Each worker fills only its own list, and the vector has its full size before the
            // first thread starts, so the lists need no lock. The index is captured by value
            // because the loop goes on changing it.
            workers.emplace_back([&made, t] {
                made[std::size_t(t)].reserve(perThread);
                for (int i = 0; i < perThread; ++i)
                    made[std::size_t(t)].append(UUIDv7::generate());
            });
        }
        for (std::thread &worker : workers)
            worker.join();

        QSet<QString> all;
        // Order is checked within each thread only, since the lists do not tell how the calls of
        // different threads were interleaved; uniqueness is checked over all 80000 ids.
        for (const QStringList &list : made) {
            for (qsizetype i = 1; i < list.size(); ++i)
                QVERIFY2(list.at(i) > list.at(i - 1), qPrintable(list.at(i - 1) + u' ' + list.at(i)));
            for (const QString &id : list)
                all.insert(id);
        }
        QCOMPARE(all.size(), threads * perThread);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestUUIDv7)
#include "tst_uuidv7.moc"
