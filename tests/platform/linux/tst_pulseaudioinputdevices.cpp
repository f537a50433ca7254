/*
 * Checks the list, the default and the reachability reported by PulseAudioInputDevices against a
 * PulseAudio server started for this class. QtTest runs the slots in the order they are declared,
 * and the last one points PulseAudio clients away from the server without pointing them back, so a
 * case that needs the server has to stand before it.
 */
#include <QtTest>

#include "platform/linux/PulseAudioInputDevices.h"
#include "support/PulseAudioServer.h"
#include "support/TestMain.h"

using namespace murmela;

using test::PulseAudioServer;

// The devices offered are what the recorder can record: a monitor set as the default source is
// one of them, and a missing sound server is told apart from a server with no device.
class TestPulseAudioInputDevices : public QObject
{
    Q_OBJECT

private:
    PulseAudioServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // start() gives an empty string on success and the reason otherwise. A failure here makes
        // QtTest skip the other slots.
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the PulseAudio server could not start: ") + failure));
    }

    void aMonitorAsTheDefaultIsListed()
    {
        PulseAudioInputDevices devices;
        QList<AudioInputDeviceInfo> inputs = devices.inputs();
        QVERIFY(devices.serverReachable());
        QStringList ids;
        for (const AudioInputDeviceInfo &input : inputs)
            ids.append(input.id);
        QVERIFY2(ids.contains(PulseAudioServer::sourceName), qPrintable(ids.join(u',')));
        // PulseAudio names a sink's monitor source after the sink with ".monitor" added, so the
        // suffix finds it without knowing the sink.
        const auto monitor = std::find_if(
            ids.cbegin(), ids.cend(), [](const QString &id) { return id.endsWith(QLatin1String(".monitor")); });
        QVERIFY2(monitor != ids.cend(), qPrintable(ids.join(u',')));
        const QString monitorName = *monitor;
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), monitorName}));
        QCOMPARE(devices.defaultInputId(), monitorName);
        for (const AudioInputDeviceInfo &input : devices.inputs())
            QVERIFY(!input.name.isEmpty());
        // Puts the default back for later cases, and shows that the same object does not hold on
        // to the monitor's name from its previous answer.
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), PulseAudioServer::sourceName}));
        QCOMPARE(devices.defaultInputId(), PulseAudioServer::sourceName);
    }

    void noServerIsToldApart()
    {
        QTemporaryDir nowhere;
        PulseAudioServer::pointClientsNowhere(nowhere.path());
        PulseAudioInputDevices devices;
        QVERIFY(devices.inputs().isEmpty());
        QVERIFY(!devices.serverReachable());
        QCOMPARE(devices.defaultInputId(), QString());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPulseAudioInputDevices)
#include "tst_pulseaudioinputdevices.moc"
