// The Mind window bench's stretch tracer: receivers that delete themselves in their event, and other threads' events.
#include <cstdio>
#include <cstring>
#include <functional>
#include <latch>
#include <vector>

#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include "StretchTrace.h"
#include "support/TestMain.h"

namespace {

void busyFor(int ms)
{
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() <= ms) { }
}

// Its memory is zeroed and kept when it is deleted, so that a read of it after its delete
// fails every time (a virtual call through a null table) instead of finding the old bytes.
class Doomed final : public QObject
{
public:
    explicit Doomed(int busyMs)
        : m_busyMs(busyMs)
    {
        setObjectName(QStringLiteral("doomed"));
    }

    // A deleted object's event long enough for the tracer to describe it on its own.
    ~Doomed() override
    {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() <= m_busyMs) { }
    }

    static void *operator new(std::size_t size) { return ::operator new(size); }

    static void operator delete(void *memory, std::size_t size)
    {
        std::memset(memory, 0, size);
        kept().push_back(memory);
    }

    static void release()
    {
        for (void *memory : kept())
            ::operator delete(memory);
        kept().clear();
    }

private:
    static std::vector<void *> &kept()
    {
        static std::vector<void *> memory;
        return memory;
    }

    int m_busyMs;
};

// Runs `run` for an event of its own, in its thread.
class Handler final : public QObject
{
public:
    Handler(const QString &name, std::function<void()> run)
        : m_run(std::move(run))
    {
        setObjectName(name);
    }

    static constexpr QEvent::Type kType = QEvent::User;

    bool event(QEvent *event) override
    {
        if (event->type() != kType)
            return QObject::event(event);
        m_run();
        return true;
    }

private:
    std::function<void()> m_run;
};

// What goes to stderr meanwhile.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }

    QByteArray finish()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestMindBenchTrace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Doomed::release(); }

    void aReceiverDeletedInItsEventIsNotReadAfter_data()
    {
        QTest::addColumn<bool>("counting");
        QTest::addColumn<bool>("deferred");
        // The bench's case: a widget's deferred delete that took longer than the threshold.
        QTest::newRow("deferred delete over the threshold") << false << true;
        QTest::newRow("queued call deleting its object, counted") << true << false;
    }

    void aReceiverDeletedInItsEventIsNotReadAfter()
    {
        QFETCH(bool, counting);
        QFETCH(bool, deferred);
        QVERIFY(murmela::bench::TracingApplication::tracing());
        // Over the threshold of one millisecond only when it is not counted.
        auto *doomed = new Doomed(counting ? 0 : 2);
        QPointer<QObject> gone(doomed);
        murmela::bench::TracingApplication::countEvents(counting);
        if (deferred)
            doomed->deleteLater();
        else
            QMetaObject::invokeMethod(
                doomed, [doomed] { delete doomed; }, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(nullptr, deferred ? int(QEvent::DeferredDelete) : 0);
        QCoreApplication::processEvents();
        QVERIFY(gone.isNull());
        murmela::bench::TracingApplication::countEvents(false);
    }

    // A worker thread's event, delivered while the main thread is inside a traced one, is not
    // taken for one nested in it (nor does it touch the main thread's trace at all).
    void anotherThreadsEventStaysOutOfTheTrace()
    {
        std::latch inside(1);
        std::latch workerDone(1);
        QThread *worker = QThread::create([&] {
            inside.wait();
            Handler work(QStringLiteral("worker-side"), [] { busyFor(2); });
            QEvent event(Handler::kType);
            QCoreApplication::sendEvent(&work, &event);
            workerDone.count_down();
        });
        worker->start();
        Handler main(QStringLiteral("main-side"), [&] {
            inside.count_down();
            workerDone.wait();
            busyFor(2);
        });
        StderrCapture capture;
        QEvent event(Handler::kType);
        QCoreApplication::sendEvent(&main, &event);
        const QByteArray traced = capture.finish();
        QVERIFY(worker->wait());
        delete worker;
        QVERIFY2(traced.contains("main-side"), traced.constData());
        QVERIFY2(!traced.contains("worker-side"), traced.constData());
    }
};

int main(int argc, char **argv)
{
    murmela::test::settleTestEnvironment();
    qputenv("MURMELA_BENCH_TRACE_MS", "1");
    murmela::bench::TracingApplication application(argc, argv);
    TestMindBenchTrace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mindbenchtrace.moc"
