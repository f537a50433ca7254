#include <QtTest>

#include <atomic>

#include <QSemaphore>

#include "platform/linux/QtFeedbackOutput.h"
#include "support/TestMain.h"

using murmela::QtSpeechSynthesizer;
using murmela::SpeechSynthesizer;

class TestQtSpeechSynthesizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // speech-dispatcher takes seconds to list its voices: the listing must not hold the caller.
    void voicesAreListedOffTheMainThread()
    {
        const QList<SpeechSynthesizer::Voice> installed {
            {QStringLiteral("en-US/Alex"), QStringLiteral("Alex"), QStringLiteral("en-US")},
            {QStringLiteral("ru-RU/Irina"), QStringLiteral("Irina"), QStringLiteral("ru-RU")},
        };
        QSemaphore started;
        QSemaphore release;
        QThread *listedOn = nullptr;
        int listings = 0;
        QtSpeechSynthesizer synthesizer([&] {
            listedOn = QThread::currentThread();
            ++listings;
            started.release();
            release.acquire(); // held until the main thread has shown it is free
            return installed;
        });
        QSignalSpy changed(&synthesizer, &SpeechSynthesizer::voicesChanged);

        QVERIFY(synthesizer.voices().isEmpty());
        started.acquire(); // the listing runs now, and this thread goes on
        QVERIFY(synthesizer.voices().isEmpty());
        QCOMPARE(changed.count(), 0);
        release.release();

        QVERIFY(changed.wait());
        QCOMPARE(synthesizer.voices(), installed);
        QVERIFY(listedOn != nullptr);
        QVERIFY(listedOn != QThread::currentThread());
        // Listed once: later calls answer from the list.
        QCOMPARE(synthesizer.voices(), installed);
        QCOMPARE(listings, 1);
    }

    // Destroyed while its thread lists: it waits for the thread and nothing reaches a gone object.
    void destroyedWhileListing()
    {
        QSemaphore started;
        QSemaphore release;
        {
            QtSpeechSynthesizer synthesizer([&] {
                started.release();
                release.acquire();
                return QList<SpeechSynthesizer::Voice> {
                    {QStringLiteral("x/y"), QStringLiteral("y"), QStringLiteral("x")}};
            });
            QVERIFY(synthesizer.voices().isEmpty());
            started.acquire();
            release.release();
        }
        QCoreApplication::processEvents();
    }

    // A quit must end while speech-dispatcher holds the thread: the destructor gives up on it, and
    // what the thread does once the engine answers reaches nothing of the gone object.
    void destroyedWhileTheEngineHoldsTheThread()
    {
        QSemaphore started;
        QSemaphore release;
        std::atomic<bool> returned = false;
        QThread *heldThread = nullptr;
        {
            QtSpeechSynthesizer synthesizer(
                [&] {
                    heldThread = QThread::currentThread();
                    started.release();
                    // Far past any end bound: a destructor that waits for the thread is seen below.
                    (void)release.tryAcquire(1, 60000);
                    returned = true;
                    return QList<SpeechSynthesizer::Voice> {
                        {QStringLiteral("x/y"), QStringLiteral("y"), QStringLiteral("x")}};
                },
                std::chrono::milliseconds(0));
            QVERIFY(synthesizer.voices().isEmpty());
            started.acquire();
        }
        QVERIFY2(!returned, "the destructor waited for the held engine");
        release.release();
        // The abandoned thread ends by itself once its engine answers.
        QVERIFY(heldThread->wait());
        QVERIFY(returned);
        QCoreApplication::processEvents();
        delete heldThread;
    }
};

MURMELA_TEST_GUILESS_MAIN(TestQtSpeechSynthesizer)
#include "tst_qtspeechsynthesizer.moc"
