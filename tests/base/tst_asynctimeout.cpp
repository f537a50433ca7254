/*
 * Runs AsyncTimeout::run against small coroutines and checks what reaches the caller: the
 * operation's value, its own exception, the given limit error, or CancelledError after a stop from
 * the caller. The operations differ in how they treat their stop token. Some set a shared flag as
 * they finish, which shows that the call ended only after them. runTask drives each coroutine to
 * its end, so the flags can be read right afterwards.
 */
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>

#include <QThread>
#include <QtTest>

#include <QCoro/QCoroTimer>

#include "base/AsyncTimeout.h"
#include "base/Latch.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using murmela::AsyncTimeout;
using murmela::CancelledError;
using murmela::Error;
using murmela::Latch;
using murmela::test::runTask;

namespace {

// Domain and code differ from those of the failing operation below (Op, 7), so a test can tell
// which error came out.
Error limitError()
{
    return Error(QStringLiteral("Test"), 408, QStringLiteral("limit reached"));
}

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

// Ends only when its stop is requested, and records that it saw the request.
QCoro::Task<int> untilStopped(std::stop_token stop, std::shared_ptr<bool> sawStop)
{
    auto stopped = std::make_shared<Latch>();
    // If the stop was already requested, the callback runs inside this constructor, so the latch
    // is fired before the wait begins.
    std::stop_callback onStop(stop, [stopped] { stopped->fire(); });
    co_await stopped->wait();
    *sawStop = true;
    co_return 0;
}

} // namespace

class TestAsyncTimeout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void returnsTheValueWhenTheOperationWins()
    {
        // A limit far longer than the test: the call must not wait for the timer.
        const int value
            = runTask(AsyncTimeout::run<int>(1h, limitError(), [](std::stop_token) { return valueAfter(10ms, 42); }));
        QCOMPARE(value, 42);
    }

    void rethrowsTheOperationsOwnError()
    {
        auto failing = [](std::stop_token) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(5ms);
            throw Error(QStringLiteral("Op"), 7, QStringLiteral("own failure"));
        };
        try {
            runTask(AsyncTimeout::run<int>(1h, limitError(), failing));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.domain(), QStringLiteral("Op"));
            QCOMPARE(e.code(), 7);
        }
    }

    void throwsTheGivenErrorOnceTheCancelledOperationHasEnded()
    {
        auto sawStop = std::make_shared<bool>(false);
        try {
            runTask(AsyncTimeout::run<int>(
                20ms, limitError(), [sawStop](std::stop_token stop) { return untilStopped(stop, sawStop); }));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.code(), 408);
        }
        QVERIFY(*sawStop);
    }

    void anOperationIgnoringTheStopKeepsTheCallWaiting()
    {
        auto ended = std::make_shared<bool>(false);
        // Takes the token but never looks at it: the limit passes at 10 ms, yet the error may
        // arrive only after the 150 ms sleep.
        auto stubborn = [ended](std::stop_token) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(150ms);
            *ended = true;
        };
        try {
            runTask(AsyncTimeout::run<void>(10ms, limitError(), stubborn));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.code(), 408);
        }
        QVERIFY(*ended);
    }

    void aCallerStopFromAnotherThreadCancelsTheOperation()
    {
        auto sawStop = std::make_shared<bool>(false);
        std::stop_source caller;
        QThread *resumedOn = nullptr;
        auto call = [&]() -> QCoro::Task<void> {
            try {
                co_await AsyncTimeout::run<int>(
                    1h, limitError(), [sawStop](std::stop_token stop) { return untilStopped(stop, sawStop); },
                    caller.get_token());
            } catch (const CancelledError &) {
                resumedOn = QThread::currentThread();
            }
        };
        // The thread starts before the call does, so the request may land before or during it;
        // both orders must end in CancelledError.
        std::thread canceller([&] { caller.request_stop(); });
        runTask(call());
        canceller.join();
        // resumedOn stays null unless CancelledError was caught, so this also fails when the call
        // ends without it.
        QCOMPARE(resumedOn, QThread::currentThread());
        QVERIFY(*sawStop);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAsyncTimeout)
#include "tst_asynctimeout.moc"
