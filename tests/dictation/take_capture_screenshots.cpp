// Renders the capture side's settings views into <folder>/capture-*.png: the microphone section
// with a saved device that is not connected and the meter running, without permission and
// without devices; the equaliser at several levels; the hotkey health section; the shortcut
// recorder idle, recording a modifier hold and after a refusal; the on-device model panel not
// loaded, failed and ready; the tray's hotkey and microphone window. Run with
// QT_QPA_PLATFORM=offscreen.
#include <chrono>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/ui/MicLevelVisualizerView.h"
#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/config/AppConfig.h"
#include "foundation/config/HotkeyBinding.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/engines/ui/OfflineModelView.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/FakeDesktopShortcuts.h"
#include "support/FakeSpeechBackend.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

using namespace murmela;
using namespace std::chrono_literals;

namespace {

// Unlike a plain sleep, qWait keeps the event loop running, so layout, timers, queued calls and
// painting get their turn before a picture is taken.
void settle(int ms = 120)
{
    QTest::qWait(ms);
}

// Interleaved float stereo frames whose left channel holds `value`.
QByteArray steadyFrames(float value, int frames)
{
    // A frame is two 4-byte floats, so frame 3 starts at byte 24: bytes 24 to 27 get the value,
    // and 28 to 31, the right channel, keep the zero fill, which reads as 0.0f.
    QByteArray bytes(frames * 2 * int(sizeof(float)), '\0');
    for (int f = 0; f < frames; ++f)
        std::memcpy(bytes.data() + f * 2 * sizeof(float), &value, sizeof(float));
    return bytes;
}

// Leaves the widget shown, so a caller can change its state and call this again for a second
// picture of the same widget. The wait comes after show() because the first layout and paint
// happen only once events run.
bool shoot(QWidget &widget, const QString &folder, const QString &name, QSize size)
{
    widget.resize(size);
    widget.show();
    settle();
    return test::saveScreenshot(widget, folder, name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const murmela::test::ScreenshotScheme scheme;
    // The default is relative to the current directory; mkpath creates missing parents and accepts
    // a folder that already exists.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    test::TempHome home;
    bool ok = true;

    // This function keeps its own pointers to both fakes and changes them between the blocks. Each
    // block builds a new section, so a change must come before the block that is to show it.
    auto devices = std::make_shared<test::FakeAudioInputDevices>();
    devices->setInputs({{QStringLiteral("usb-headset"), QStringLiteral("USB Headset Microphone")},
        {QStringLiteral("built-in"), QStringLiteral("Built-in Audio Analog Stereo")}});
    auto capture = std::make_shared<test::FakeAudioCapture>();
    // Must agree with steadyFrames, which writes interleaved stereo floats, and is set before
    // test::tone reads it below.
    capture->format = {48000, 2, AudioBufferFormat::SampleType::float32};
    AudioPlatform::install(devices, capture, nullptr);

    {
        // Has to come before ensureAccess further down: once access is granted, nothing here takes
        // it back, and this state could no longer be shown.
        MicrophoneSettingsSection section(QStringLiteral("usb-headset"), {}, true);
        ok &= shoot(section, folder, QStringLiteral("capture-microphone-no-permission"), {480, 200});
    }

    // The fake gets its signal before access is asked for, so there is sound to deliver if that
    // request starts a capture.
    capture->feedOnStart = test::tone(capture->format, 440.0, 0.05);
    bool granted = false;
    MicrophonePermission::ensureAccess([&](bool answer) { granted = answer; });
    // The answer comes through a callback, so the event loop runs until it arrives, for 3 seconds
    // at most. A refusal or silence makes the exit code 1, but the remaining pictures are still
    // taken.
    ok &= QTest::qWaitFor([&] { return granted; }, 3000);

    // A steady voice at level 0.6 for the meter.
    capture->feedOnStart = steadyFrames(0.06f, 48000);
    // At 8 bytes a frame, 8192 bytes are 1024 frames, about 21 ms at 48 kHz; the 48000 frames
    // above last one second.
    capture->feedChunkBytes = 1024 * 8;
    {
        MicrophoneSettingsSection section(QStringLiteral("built-in"), {}, true);
        ok &= shoot(section, folder, QStringLiteral("capture-microphone-section"), {480, 200});
    }
    {
        // This id is in neither of the two inputs set above, so the saved device is missing while
        // others are still connected.
        MicrophoneSettingsSection section(QStringLiteral("unplugged-usb-mic"), {}, true);
        ok &= shoot(section, folder, QStringLiteral("capture-microphone-missing-device"), {480, 200});
    }
    // The list is emptied while the server stays reachable, which keeps "no device" apart from the
    // next case.
    devices->setInputs({});
    {
        MicrophoneSettingsSection section(QString(), {}, true);
        ok &= shoot(section, folder, QStringLiteral("capture-microphone-no-device"), {480, 200});
    }
    // The list is still empty, so the server flag is the one difference from the picture before.
    devices->setServerReachable(false);
    {
        MicrophoneSettingsSection section(QString(), {}, true);
        ok &= shoot(section, folder, QStringLiteral("capture-microphone-no-sound-server"), {480, 200});
    }
    devices->setServerReachable(true);

    {
        QWidget strip;
        auto *layout = new QVBoxLayout(&strip);
        for (const float level : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            // Rows, labels and meters have parents, so `strip` deletes them all when the block
            // ends.
            auto *row = new QWidget(&strip);
            auto *rowLayout = new QHBoxLayout(row);
            auto *meter = new MicLevelVisualizerView(row);
            QFont large = meter->font();
            large.setPointSizeF(large.pointSizeF() * 2);
            meter->setFont(large);
            // The level is set directly, so these meters need no capture and their pictures do not
            // depend on timing.
            meter->setLevel(level);
            rowLayout->addWidget(new QLabel(QString::number(level, 'f', 2), row));
            rowLayout->addWidget(meter);
            rowLayout->addStretch();
            layout->addWidget(row);
        }
        ok &= shoot(strip, folder, QStringLiteral("capture-level-meter"), {260, 320});
    }

    {
        HotkeyHealthStore store;
        // Constant probes keep the real permissions of the machine out of the picture.
        store.setPermissionProbes([] { return true; }, [] { return true; });
        store.refreshCapture(HotkeyBinding::fromLegacy(HotkeyMode::Fn).displayName(), false, true);
        store.setDictationPhase(DictationPhase::Recording);
        // Relative to the current time, so an age worked out from it is about 42 seconds whenever
        // the program runs.
        store.setLastHotkeyEventAt(QDateTime::currentDateTime().addSecs(-42));
        store.incrementTapRecoveryCount();
        store.incrementTapRecoveryCount();
        // The section gets a bare pointer, so the store is declared first and outlives it.
        HotkeyHealthSection section({}, &store);
        ok &= shoot(section, folder, QStringLiteral("capture-hotkey-health"), {440, 400});
    }

    {
        // Under Wayland: the default key as the desktop bound it, a shortcut it left unbound, and
        // Escape left to the other applications on a desktop that ends a hold at any other key.
        HotkeyHealthStore store;
        store.setPermissionProbes([] { return true; }, [] { return true; });
        store.refreshCapture(AppConfig::waylandDictationHotkey().displayName(), true, true);
        store.setDesktopTrigger(QStringLiteral("Ctrl+Alt+Space"));
        store.setUnapprovedShortcuts({QStringLiteral("Ctrl+Super+V")});
        store.setCancelKeyUnbound(true);
        store.setHoldEndsAtOtherKeys(true);
        HotkeyHealthSection section({}, &store);
        ok &= shoot(section, folder, QStringLiteral("capture-hotkey-health-wayland"), {440, 440});
    }

    {
        // A Wayland desktop without global shortcuts: the command its own shortcut can run.
        HotkeyHealthStore store;
        store.setPermissionProbes([] { return true; }, [] { return true; });
        store.refreshCapture(HotkeyBinding::fromLegacy(HotkeyMode::Fn).displayName(), false, false);
        store.setShortcutsUnavailable(true);
        HotkeyHealthSection section({}, &store);
        ok &= shoot(section, folder, QStringLiteral("capture-hotkey-health-no-shortcuts"), {440, 480});

        // On GNOME, which can make a shortcut of its own for the toggle: offered, then made.
        HotkeyHealthStore::replaceShared(&store);
        auto shortcuts = std::make_shared<murmela::test::FakeDesktopShortcuts>();
        // The shared store and the shared offer are both in place before the next section is
        // built, so it starts out with the offer available.
        DesktopShortcutOffer::shared().setShortcuts(shortcuts);
        HotkeyHealthSection gnome({}, &store);
        ok &= shoot(gnome, folder, QStringLiteral("capture-hotkey-health-gnome-offer"), {440, 600});
        // Made between two pictures of the same widget: the second shows how the open section
        // follows the change.
        DesktopShortcutOffer::shared().add();
        ok &= shoot(gnome, folder, QStringLiteral("capture-hotkey-health-gnome-shortcut"), {440, 600});
        // Both shared objects are reset before the block ends, because the shared store would
        // otherwise point at a destroyed local.
        DesktopShortcutOffer::shared().setShortcuts(nullptr);
        HotkeyHealthStore::replaceShared(nullptr);
    }

    {
        const HotkeyBinding fn = HotkeyBinding::fromLegacy(HotkeyMode::Fn);
        HotkeyRecorderView idle(
            {HotkeyHoldKind::ModifierOnly, 61, HotkeyModifier::Control, HotkeyTrigger::Hold}, HotkeyTrigger::Hold, fn);
        ok &= shoot(idle, folder, QStringLiteral("capture-shortcut-recorder"), {360, 90});

        HotkeyRecorderView holding(fn, HotkeyTrigger::Hold, fn);
        // Sized and shown here, not just by shoot(), because the click and the key presses must
        // reach a visible widget before the picture.
        holding.resize(360, 90);
        holding.show();
        holding.chip()->click();
        // Pressed and never released, so the picture catches the recording with both keys down.
        // The second press names Control as a modifier because a synthetic event carries just the
        // modifiers it is given.
        QTest::keyPress(&holding, Qt::Key_Control);
        QTest::keyPress(&holding, Qt::Key_Shift, Qt::ControlModifier);
        ok &= shoot(holding, folder, QStringLiteral("capture-shortcut-recorder-recording"), {360, 90});
        holding.chip()->click();

        // The check returns a message whatever the binding, so any recorded key is refused with
        // this text.
        HotkeyRecorderView refused(fn, HotkeyTrigger::Tap, fn, nullptr, [](const HotkeyBinding &) {
            return std::optional<QString>(QStringLiteral("Ctrl+K is already the paste-last shortcut."));
        });
        refused.resize(360, 110);
        refused.show();
        refused.chip()->click();
        // A full press and release, unlike the presses above: the recorder needs a finished
        // shortcut before it can refuse it.
        QTest::keyClick(&refused, Qt::Key_K, Qt::ControlModifier);
        ok &= shoot(refused, folder, QStringLiteral("capture-shortcut-recorder-refused"), {360, 110});
        refused.chip()->click();
    }

    {
        auto fake = std::make_shared<test::FakeSpeechBackend>();
        // The queued loads are used in order, one for each download below: the first fails, the
        // second succeeds, each after 10 ms. Swapping them would put the wrong state under the
        // picture names.
        fake->addLoad(test::FakeSpeechBackend::failure(
            QStringLiteral("The Moonshine speech model is not installed. The on-device speech model is not installed. "
                           "Install the package pocketsphinx-en-us."),
            10ms));
        fake->addLoad(test::FakeSpeechBackend::after(10ms));
        fake->setEngineName(QStringLiteral("Moonshine tiny (ONNX Runtime 1.31.1)"));
        LocalEngine engine(fake);
        ModelManager manager(engine);
        OfflineModelView view(&manager);
        // expandedTo takes the larger value in each direction: a hint of 300 by 250 gives 360 by
        // 250. The hint is asked for again before each picture, since the content changes with the
        // state.
        ok &= shoot(view, folder, QStringLiteral("capture-offline-model"), view.sizeHint().expandedTo({360, 220}));
        // Uses up the failing load, so the next picture has an error to show; the second download
        // then replaces it with the ready state.
        test::runTask(manager.downloadOfflineModel());
        ok &= shoot(
            view, folder, QStringLiteral("capture-offline-model-failed"), view.sizeHint().expandedTo({360, 220}));
        test::runTask(manager.downloadOfflineModel());
        ok &= shoot(
            view, folder, QStringLiteral("capture-offline-model-ready"), view.sizeHint().expandedTo({360, 220}));
    }

    // Comes after the blocks above have closed, so no section is left that still uses the fakes.
    AudioPlatform::uninstall();
    return ok ? 0 : 1;
}
