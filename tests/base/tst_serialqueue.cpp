/*
 * Tests the promises of SerialQueue: tasks run one at a time in the order given, sync hands back
 * the task's result or exception, and destruction waits for queued work. Several tests use sync as
 * a barrier, since it returns only after its own task and so after those queued earlier.
 */
#include <atomic>
#include <stdexcept>
#include <vector>

#include <QtTest>

#include "base/Error.h"
#include "base/SerialQueue.h"
#include "support/TestMain.h"

using murmela::SerialQueue;

class TestSerialQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsTasksInSubmissionOrder()
    {
        SerialQueue queue(QStringLiteral("test.order"));
        std::vector<int> seen;
        for (int i = 0; i < 1000; ++i)
            queue.async([&seen, i] { seen.push_back(i); });
        // Once this empty task has run, the 1000 before it are done, so the vector can be read
        // here without a lock.
        queue.sync([] {});
        QCOMPARE(int(seen.size()), 1000);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(seen[size_t(i)], i);
    }

    void knowsWhetherItIsCurrent()
    {
        SerialQueue queue(QStringLiteral("test.current"));
        SerialQueue other(QStringLiteral("test.other"));
        QVERIFY(!queue.isCurrent());
        QCOMPARE(SerialQueue::current(), nullptr);
        QVERIFY(queue.sync([&] { return queue.isCurrent() && !other.isCurrent(); }));
        QCOMPARE(queue.sync([] { return SerialQueue::current(); }), &queue);
        QCOMPARE(queue.label(), QStringLiteral("test.current"));
    }

    void syncFromTheQueueItselfRunsInPlace()
    {
        SerialQueue queue(QStringLiteral("test.reentrant"));
        // A nested sync that waited for its turn would wait for itself for ever. Run in place, the
        // innermost call gives 7, the middle one passes it on, and 7 * 6 is 42.
        const int result = queue.sync([&] { return queue.sync([&] { return queue.sync([] { return 7; }); }) * 6; });
        QCOMPARE(result, 42);
    }

    void syncRethrowsAndTheQueueGoesOn()
    {
        SerialQueue queue(QStringLiteral("test.throws"));
        QVERIFY_THROWS_EXCEPTION(
            murmela::Error, queue.sync([] { throw murmela::Error(QStringLiteral("t"), 1, QStringLiteral("x")); }));
        // No caller waits for this task, so its exception must end inside the queue and leave it
        // able to run the next one.
        queue.async([] { throw std::runtime_error("swallowed"); });
        QCOMPARE(queue.sync([] { return 1; }), 1);
    }

    void destructionDrainsQueuedTasks()
    {
        std::atomic<int> count = 0;
        {
            // The scope may end with tasks still pending, and the destructor must run them. The
            // counter is declared outside because they refer to it.
            SerialQueue queue(QStringLiteral("test.drain"));
            for (int i = 0; i < 100; ++i)
                queue.async([&count] { ++count; });
        }
        QCOMPARE(count.load(), 100);
    }

    void serialisesManyThreads()
    {
        SerialQueue queue(QStringLiteral("test.threads"));
        int counter = 0; // unguarded on purpose: only the queue touches it
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                // Eight threads times 500 rounds make 4000. Overlapping increments could lose
                // updates and end lower.
                for (int i = 0; i < 500; ++i)
                    queue.sync([&] { ++counter; });
            });
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(counter, 4000);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_serialqueue.moc"
