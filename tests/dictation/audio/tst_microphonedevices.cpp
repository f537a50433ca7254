/*
 * Tests how a saved microphone choice is listed, named and routed to a capture stream. Each test
 * gets two fake inputs and a fake capture through AudioPlatform, then asks MicrophoneDevices or
 * MicrophoneInputRouter about a device uid. An unset uid and an empty one both stand for the
 * system default throughout.
 */
#include <QtTest>

#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/MicrophoneInputRouter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeAudio.h"
#include "support/TestMain.h"

using murmela::MicrophoneDevices;
using murmela::MicrophoneInputError;
using murmela::MicrophoneInputRouter;

class TestMicrophoneDevices : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<murmela::test::FakeAudioInputDevices> m_devices;
    std::shared_ptr<murmela::test::FakeAudioCapture> m_capture;

private Q_SLOTS:
    void init()
    {
        m_devices = std::make_shared<murmela::test::FakeAudioInputDevices>();
        // The list test expects this order, and the naming and routing rows refer to these uids.
        m_devices->setInputs({{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone")},
            {QStringLiteral("alsa_input.pci"), QStringLiteral("Built-in Audio")}});
        m_capture = std::make_shared<murmela::test::FakeAudioCapture>();
        murmela::AudioPlatform::install(m_devices, m_capture, nullptr);
    }

    void cleanup() { murmela::AudioPlatform::uninstall(); }

    void listsTheServersInputsInOrder()
    {
        const QList<murmela::MicrophoneDevice> expected
            = {{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone")},
                {QStringLiteral("alsa_input.pci"), QStringLiteral("Built-in Audio")}};
        QCOMPARE(MicrophoneDevices::list(), expected);
        // With no platform installed the list is empty rather than an error. cleanup() then calls
        // uninstall() a second time.
        murmela::AudioPlatform::uninstall();
        QVERIFY(MicrophoneDevices::list().isEmpty());
    }

    void displayName_data()
    {
        // The uid is optional so that the rows can tell "never set" from "set to an empty string",
        // although both must give the same name.
        QTest::addColumn<std::optional<QString>>("uid");
        QTest::addColumn<QString>("expected");
        const auto &language = murmela::AppLanguageStore::shared();
        QTest::newRow("none") << std::optional<QString>() << language.t(u"onboarding.mic.systemDefault");
        QTest::newRow("empty") << std::optional<QString>(QString()) << language.t(u"onboarding.mic.systemDefault");
        QTest::newRow("connected") << std::optional<QString>(QStringLiteral("alsa_input.pci"))
                                   << QStringLiteral("Built-in Audio");
        // A saved device that is not plugged in is named as such, never as another device.
        QTest::newRow("not connected") << std::optional<QString>(QStringLiteral("alsa_input.bt"))
                                       << language.t(u"onboarding.mic.unknownDevice");
    }

    void displayName()
    {
        QFETCH(std::optional<QString>, uid);
        QFETCH(QString, expected);
        // Guards the comparison below: if a text lookup gave back its dotted key, both sides could
        // agree on the key and the test would pass without a real text.
        QVERIFY(!expected.contains(u'.'));
        QCOMPARE(MicrophoneDevices::displayName(uid), expected);
    }

    void routing_data()
    {
        QTest::addColumn<std::optional<QString>>("uid");
        QTest::addColumn<bool>("haveStream");
        QTest::addColumn<int>("serverStatus");
        QTest::addColumn<int>("error"); // 0: none
        QTest::addColumn<QString>("selected");
        // An empty selected column means that no device was chosen on the stream, which leaves it
        // on the default input.
        QTest::newRow("none keeps the default") << std::optional<QString>() << true << 0 << 0 << QString();
        QTest::newRow("empty keeps the default") << std::optional<QString>(QString()) << true << 0 << 0 << QString();
        QTest::newRow("connected") << std::optional<QString>(QStringLiteral("alsa_input.usb")) << true << 0 << 0
                                   << QStringLiteral("alsa_input.usb");
        // An unknown uid must be turned down before the stream is touched, so selected stays empty
        // here too.
        QTest::newRow("not connected") << std::optional<QString>(QStringLiteral("alsa_output.hdmi")) << true << 0
                                       << int(MicrophoneInputError::Kind::deviceNotFound) << QString();
        QTest::newRow("no stream") << std::optional<QString>(QStringLiteral("alsa_input.usb")) << false << 0
                                   << int(MicrophoneInputError::Kind::noInputUnit) << QString();
        // The device is offered to the stream and then refused, so selected holds the uid although
        // the call throws.
        QTest::newRow("server refuses") << std::optional<QString>(QStringLiteral("alsa_input.usb")) << true << 1234
                                        << int(MicrophoneInputError::Kind::coreAudio)
                                        << QStringLiteral("alsa_input.usb");
    }

    void routing()
    {
        QFETCH(std::optional<QString>, uid);
        QFETCH(bool, haveStream);
        QFETCH(int, serverStatus);
        QFETCH(int, error);
        QFETCH(QString, selected);
        // Status that the fake gives back when a device is selected; 0 lets the selection succeed.
        m_capture->selectStatus = serverStatus;
        // Created in the "no stream" row as well, where the router gets a null pointer instead,
        // because the last check reads lastStream in each row.
        auto stream = m_capture->createStream();
        try {
            MicrophoneInputRouter::apply(uid, haveStream ? stream.get() : nullptr);
            // Reached only if apply() did not throw, so a row that expects an error fails here
            // instead of passing silently.
            QCOMPARE(error, 0);
        } catch (const MicrophoneInputError &thrown) {
            QCOMPARE(int(thrown.kind()), error);
            if (thrown.kind() == MicrophoneInputError::Kind::coreAudio) {
                // The server's status must survive in the exception, and its message shows the
                // number with a thousands separator: 1234 becomes "1,234".
                QCOMPARE(thrown.status(), serverStatus);
                QVERIFY2(thrown.message().contains(QStringLiteral("1,234")), qPrintable(thrown.message()));
            }
        }
        // Checked after success and failure alike, since a failed routing must not leave an
        // unexpected device selected.
        QCOMPARE(m_capture->lastStream->selectedDevice(), selected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMicrophoneDevices)
#include "tst_microphonedevices.moc"
