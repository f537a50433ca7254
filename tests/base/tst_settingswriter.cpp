#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include <QTest>

#include "base/SettingsWriter.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

class TestSettingsWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // A wait behind a write held at the disk ends at its bound, false; the writes asked for still
    // land afterwards, in order, and a wait then sees them all.
    void aWaitBehindAHeldWriteEndsAtItsBound_data()
    {
        QTest::addColumn<bool>("withWrite");
        QTest::newRow("wait") << false;
        QTest::newRow("queue and wait") << true;
    }
    void aWaitBehindAHeldWriteEndsAtItsBound()
    {
        QFETCH(bool, withWrite);
        SettingsWriter writer(QStringLiteral("test.settings.writer"), QStringLiteral("Test"));
        std::promise<void> open;
        const std::shared_future<void> gate = open.get_future().share();
        std::mutex mutex;
        std::vector<int> landed;
        const auto land = [&](int write) {
            std::lock_guard lock(mutex);
            landed.push_back(write);
        };
        writer.queue([&] {
            gate.wait();
            land(1);
        });
        int waits = 0;
        writer.setWaitHookForTesting([&] { ++waits; });
        const bool ended = withWrite ? writer.queueAndWait(
                               [&] {
                                   land(2);
                                   return true;
                               },
                               50)
                                     : writer.wait(50);
        QVERIFY(!ended);
        QCOMPARE(waits, 1);
        {
            std::lock_guard lock(mutex);
            QVERIFY(landed.empty());
        }
        open.set_value();
        QVERIFY(writer.wait(SettingsWriter::kQuitWaitMs));
        writer.setWaitHookForTesting({});
        std::lock_guard lock(mutex);
        const std::vector<int> expected = withWrite ? std::vector<int> {1, 2} : std::vector<int> {1};
        QCOMPARE(landed, expected);
    }

    // On the writer a wait cannot wait for itself: it answers at once, and a write asked for there
    // runs in place with its own answer.
    void onTheWriterAWaitRunsInPlace()
    {
        SettingsWriter writer(QStringLiteral("test.settings.writer"), QStringLiteral("Test"));
        const auto answers = writer.sync([&] {
            return std::pair(writer.wait(SettingsWriter::kQuitWaitMs),
                writer.queueAndWait([] { return false; }, SettingsWriter::kQuitWaitMs));
        });
        QCOMPARE(answers, (std::pair(true, false)));
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestSettingsWriter)
#include "tst_settingswriter.moc"
