/*
 * Drives the microphone section of the settings, and the level bars inside it, against fake input
 * devices and a fake capture, so no sound hardware is involved. Before each test function and data
 * row a fresh home and fresh fakes are installed as the audio platform and the permission is
 * reset. A test then grants access if it needs it, shows a section with a saved device ID, and
 * changes the picker or the device list. Results are read from the widgets, from the fake's last
 * stream and from the choices the section handed back.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicLevelMonitor.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/ui/MicLevelVisualizerView.h"
#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using Tone = MicLevelVisualizerView::BarTone;
using Saved = std::optional<QString>;

Q_DECLARE_METATYPE(QList<int>)

class TestMicrophoneSettingsSection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> m_home;
    // Shared with AudioPlatform, so a test can change the devices or inspect the streams while a
    // section is on screen.
    std::shared_ptr<test::FakeAudioInputDevices> m_devices;
    std::shared_ptr<test::FakeAudioCapture> m_capture;
    // What the section asked to have saved, in order; std::nullopt stands for the system default.
    // An empty list shows that nothing was saved without the user choosing.
    QList<Saved> m_saved;

    // The access check answers through a callback, so the wait keeps the event loop running until
    // it does. The tone is set first because the check is to find a microphone that delivers
    // audio; it stays set for streams started later in the same test.
    void grantMicrophone()
    {
        m_capture->feedOnStart = test::tone(m_capture->format, 440.0, 0.05);
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(MicrophonePermission::isAuthorized());
    }

    // The section has to be shown: the meter stops when it is hidden, and isVisible() on a child
    // is false until its window is up. The caller's pointer goes out of scope before cleanup()
    // uninstalls the platform.
    std::unique_ptr<MicrophoneSettingsSection> section(const QString &selected)
    {
        auto made = std::make_unique<MicrophoneSettingsSection>(
            selected, [this](const Saved &id) { m_saved.append(id); }, true);
        made->resize(480, 240);
        made->show();
        return made;
    }

    // One "label=device ID" string per row, so label, ID and order are compared at once. The
    // system default has no ID and ends in a bare "=".
    static QStringList entries(const QComboBox *picker)
    {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i)
            texts.append(picker->itemText(i) + QLatin1Char('=') + picker->itemData(i).toString());
        return texts;
    }

    static QString t(QStringView key) { return AppLanguageStore::shared().t(key); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_devices = std::make_shared<test::FakeAudioInputDevices>();
        // The order matters: with the system default at index 0, the picker has usb-1 at 1 and
        // built-in at 2.
        m_devices->setInputs({{QStringLiteral("usb-1"), QStringLiteral("USB Mic")},
            {QStringLiteral("built-in"), QStringLiteral("Built-in Microphone")}});
        m_capture = std::make_shared<test::FakeAudioCapture>();
        AudioPlatform::install(m_devices, m_capture, nullptr);
        MicrophonePermission::reset();
        m_saved.clear();
    }

    void cleanup()
    {
        MicrophonePermission::reset();
        AudioPlatform::uninstall();
        m_home.reset();
    }

    // The rows fit a threshold of 0.85 * (i + 1) / 12 for bar i. The first bar needs about 0.0708,
    // hence 0.07 and 0.071 on either side of it; 0.5 lights seven bars, as the seventh needs about
    // 0.496 and the eighth about 0.567. A lit bar's tone depends on its position, not on the
    // level.
    void barsLightByLevel_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<QList<int>>("tones"); // one BarTone per bar
        const int o = int(Tone::inactive), a = int(Tone::active), w = int(Tone::warm), h = int(Tone::hot);
        QTest::newRow("silence") << 0.0f << QList<int> {o, o, o, o, o, o, o, o, o, o, o, o};
        QTest::newRow("just below the first bar") << 0.07f << QList<int> {o, o, o, o, o, o, o, o, o, o, o, o};
        QTest::newRow("first bar") << 0.071f << QList<int> {a, o, o, o, o, o, o, o, o, o, o, o};
        QTest::newRow("half") << 0.5f << QList<int> {a, a, a, a, a, a, w, o, o, o, o, o};
        QTest::newRow("all at 0.85") << 0.85f << QList<int> {a, a, a, a, a, a, w, w, w, h, h, h};
        QTest::newRow("full") << 1.0f << QList<int> {a, a, a, a, a, a, w, w, w, h, h, h};
    }
    void barsLightByLevel()
    {
        QFETCH(float, level);
        QFETCH(QList<int>, tones);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(int(MicLevelVisualizerView::barTone(level, i, 12)), tones.at(i));
            // The first bar is 6 points high lit or not, so only its tone tells; the last one
            // grows from 6 to 28.
            const double expected = tones.at(i) == int(Tone::inactive) ? 6.0 : 6.0 + 2.0 * i;
            QCOMPARE(MicLevelVisualizerView::barHeightPoints(level, i, 12), expected);
        }
    }

    void missingSavedDeviceStaysChosen()
    {
        grantMicrophone();
        auto view = section(QStringLiteral("unplugged-usb"));
        QCOMPARE(view->selectedDeviceID(), QStringLiteral("unplugged-usb"));
        QVERIFY(view->isSavedDeviceMissing());
        QCOMPARE(entries(view->picker()),
            (QStringList {t(u"onboarding.mic.systemDefault") + QStringLiteral("="), QStringLiteral("USB Mic=usb-1"),
                QStringLiteral("Built-in Microphone=built-in"),
                t(u"onboarding.mic.unknownDevice") + QStringLiteral("=unplugged-usb")}));
        // The unknown entry comes after the default and the two connected devices.
        QCOMPARE(view->picker()->currentIndex(), 3);
        QVERIFY(m_saved.isEmpty());
        // Shown again (the settings reopened): still the user's choice.
        view->hide();
        view->show();
        QCOMPARE(view->selectedDeviceID(), QStringLiteral("unplugged-usb"));
        QVERIFY(m_saved.isEmpty());

        // The user picks the system default: saved as none, and the unknown entry goes.
        view->picker()->activated(0);
        QCOMPARE(m_saved, (QList<Saved> {std::nullopt}));
        QCOMPARE(view->selectedDeviceID(), QString());
        QCOMPARE(view->picker()->count(), 3);
    }

    void connectedDeviceIsShownAndAChoiceRestartsTheMeter()
    {
        grantMicrophone();
        auto view = section(QStringLiteral("usb-1"));
        QVERIFY(!view->isSavedDeviceMissing());
        QCOMPARE(view->picker()->count(), 3);
        QCOMPARE(view->picker()->currentText(), QStringLiteral("USB Mic"));
        QVERIFY(view->monitor()->isRunning());
        QCOMPARE(m_capture->lastStream->selectedDevice(), QStringLiteral("usb-1"));
        QVERIFY(view->visualizer()->isVisible());

        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so
        // emitting it stands in for a click on the built-in microphone.
        view->picker()->activated(2);
        QCOMPARE(m_saved, (QList<Saved> {QStringLiteral("built-in")}));
        QVERIFY(view->monitor()->isRunning());
        QCOMPARE(m_capture->lastStream->selectedDevice(), QStringLiteral("built-in"));

        view->hide();
        QVERIFY(!view->monitor()->isRunning());
    }

    // A microphone plugged in while the section shows is offered at once; one pulled out goes.
    void thePickerFollowsTheDevices()
    {
        grantMicrophone();
        auto view = section(QStringLiteral("usb-1"));
        QCOMPARE(view->picker()->count(), 3);
        m_devices->setInputs({{QStringLiteral("usb-1"), QStringLiteral("USB Mic")},
            {QStringLiteral("built-in"), QStringLiteral("Built-in Microphone")},
            {QStringLiteral("usb-2"), QStringLiteral("USB Headset")}});
        // Polled, as the picker need not have followed yet when setInputs() returns. The four
        // entries are the default and three devices.
        QTRY_COMPARE(view->picker()->count(), 4);
        QCOMPARE(view->picker()->currentText(), QStringLiteral("USB Mic"));
        m_devices->setInputs({{QStringLiteral("built-in"), QStringLiteral("Built-in Microphone")}});
        // The saved device, now unplugged, stays the choice.
        QTRY_VERIFY(view->isSavedDeviceMissing());
        QCOMPARE(view->picker()->currentData().toString(), QStringLiteral("usb-1"));
        QVERIFY(m_saved.isEmpty());
    }

    void noPermissionOrNoDeviceReplacesTheMeter()
    {
        {
            // Access has not been granted yet. The inner scope destroys this section before the
            // second half grants it.
            auto view = section(QString());
            QVERIFY(!view->visualizer()->isVisible());
            QVERIFY(!view->monitor()->isRunning());
            // Merely showing the settings without permission must not open the microphone.
            QCOMPARE(m_capture->streamsCreated.load(), 0);
            const auto buttons = view->findChildren<QPushButton *>();
            QVERIFY(std::any_of(buttons.begin(), buttons.end(), [](QPushButton *button) {
                return button->isVisible() && button->text() == t(u"onboarding.error.openSettings");
            }));
        }
        grantMicrophone();
        // Emptied only after the grant, which needs an input. With no saved ID there is no unknown
        // entry either, leaving just the system default.
        m_devices->setInputs({});
        auto view = section(QString());
        QCOMPARE(view->picker()->count(), 1);
        QVERIFY(!view->visualizer()->isVisible());
        const auto labels = view->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
            [](QLabel *label) { return label->isVisible() && label->text() == t(u"onboarding.error.noMic.body"); }));
    }
};

MURMELA_TEST_MAIN(TestMicrophoneSettingsSection)
#include "tst_microphonesettingssection.moc"
