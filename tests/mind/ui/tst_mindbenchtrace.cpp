// The Mind window bench's stretch tracer, with receivers that delete themselves in their event.
#include <cstring>
#include <vector>

#include <QElapsedTimer>
#include <QTest>

#include "StretchTrace.h"
#include "support/TestMain.h"

namespace {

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
