/*
 * Checks that PulseMonitorSources reports a monitor while the server has a sink, and none once the
 * sinks or the server are out of reach. The slots run in the order they are declared and depend on
 * it: the first needs the null sink, the second unloads it for good, and the third leaves clients
 * without a server.
 */
#include <QtTest>

#include <QProcess>

#include "platform/linux/PulseMonitorSources.h"
#include "support/PulseAudioServer.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;

using test::PulseAudioServer;

class TestPulseMonitorSources : public QObject
{
    Q_OBJECT

private:
    test::PulseAudioServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the PulseAudio server could not start: ") + failure));
    }

    // The rig's null sink has a monitor: both ways of asking find it.
    void aSinksMonitorIsListed()
    {
        QVERIFY(PulseMonitorSources::serverListsMonitor());
        PulseMonitorSources sources;
        QVERIFY(test::runTask(sources.monitorSourceListed()));
    }

    // With no sink left only the microphone remains, and no monitor is listed.
    void noSinkNoMonitor()
    {
        // This module goes first: it loads a null sink whenever the last sink disappears, so
        // unloading them the other way round would bring a new sink, and its monitor, back.
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("unload-module"), QStringLiteral("module-always-sink")}));
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
        QVERIFY(!PulseMonitorSources::serverListsMonitor());
    }

    void noServerNoMonitor()
    {
        QTemporaryDir nowhere;
        test::PulseAudioServer::pointClientsNowhere(nowhere.path());
        QVERIFY(!PulseMonitorSources::serverListsMonitor());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPulseMonitorSources)
#include "tst_pulsemonitorsources.moc"
