/*
 * Runs the same four combinations of accessibility and microphone grants through two tests, with
 * fakes for audio and insertion in place of the desktop. The first sets the grants up and compares
 * the health store and the dashboard with them; the second takes the permission check's readings,
 * then starts dictation in an app delegate and waits for the drawn rows to match. Both work on
 * process-wide state: the installed audio platform, the microphone permission and the shared
 * health store. The fakes therefore go in before anything reads them, and are cleared once the
 * delegate has gone out of scope.
 */
#include <QtTest>

#include <QLabel>

#include "app/AppDelegate.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/dictation/DictationInstall.h"
#include "app/selftests/PermissionCheck.h"
#include "app/shell/Dashboard.h"
#include "dictation/session/RecordingHUD.h"
#include "platform/KeyEventSource.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/FakeDesktop.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Whether the health screen's row `title` says granted ("OK"), as it draws it.
std::optional<bool> shownAsGranted(const QWidget &screen, const QString &title)
{
    // The row is looked up by object name, then its label by the name "value". A missing row or
    // label gives nullopt, which equals neither true nor false, so a polling comparison keeps
    // waiting.
    const auto *row = screen.findChild<QWidget *>(title);
    const auto *value = row ? row->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
    if (!value)
        return std::nullopt;
    // Only the end of the text counts, so whatever is drawn before the word does not matter.
    if (value->text().endsWith(QLatin1String("OK")))
        return true;
    if (value->text().endsWith(QLatin1String("Missing")))
        return false;
    return std::nullopt;
}

} // namespace

// The hotkey health screen, the dashboard and the permission check read one set of grants.
class TestPermissionReadings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theHealthStoreReadsTheDashboardsGrants_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("microphone");
        QTest::newRow("nothing granted") << false << false;
        QTest::newRow("both granted") << true << true;
        QTest::newRow("accessibility only") << true << false;
        QTest::newRow("microphone only") << false << true;
    }

    void theHealthStoreReadsTheDashboardsGrants()
    {
        QFETCH(bool, accessibility);
        QFETCH(bool, microphone);
        TempHome home;
        auto capture = std::make_shared<FakeAudioCapture>();
        AudioPlatform::install(std::make_shared<FakeAudioInputDevices>(), capture, nullptr);
        MicrophonePermission::reset();
        if (microphone) {
            // The grant is earned, not set: the fake capture gets a tone to feed when started, and
            // ensureAccess has to answer before the store is read. Rows without the microphone
            // skip this and stay in the state left by the reset.
            capture->feedOnStart = tone(capture->format, 440.0, 0.05);
            std::optional<bool> answer;
            MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
            QTRY_VERIFY(answer.has_value());
            QVERIFY(MicrophonePermission::isAuthorized());
        }

        FakeAccessibility *ax = nullptr;
        AppServices services;
        services.makeCoordinator = [&ax, accessibility](ConfigStore &config, AuthStore &auth) {
            auto fake = std::make_unique<FakeAccessibility>();
            fake->trusted = accessibility;
            // The coordinator takes over the fake through the platform. This plain pointer only
            // serves to flip the switch later, inside the block where the delegate is alive.
            ax = fake.get();
            InsertionPlatform platform {
                std::move(fake), std::make_unique<FakeWorkspace>(), nullptr, std::make_unique<FakePasteboard>()};
            return std::make_unique<CoordinatorDictation>(config, auth, nullptr, std::move(platform), nullptr, nullptr);
        };
        {
            AppDelegate app(std::move(services));
            installDictation(app);
            QVERIFY(ax);

            HotkeyHealthStore &health = HotkeyHealthStore::shared();
            health.refreshPermissions();
            const DashboardPermissions dashboard = DashboardPermissions::system();
            QCOMPARE(health.accessibilityTrusted(), accessibility);
            QCOMPARE(health.micAuthorized(), microphone);
            QCOMPARE(dashboard.accessibility(), accessibility);
            QCOMPARE(dashboard.microphone(), microphone);

            // A grant that comes later shows at the next refresh.
            ax->trusted = true;
            health.refreshPermissions();
            // For the two rows that began without accessibility this turns false into true; for
            // the other two it held already.
            QVERIFY(health.accessibilityTrusted());
        }
        MicrophonePermission::reset();
        AudioPlatform::uninstall();
    }

    // "--check-perms" and the health screen of a running copy say the same of one desktop: its
    // accessibility switch and whether its default input delivers audio, also before anything in
    // the running copy has opened the microphone.
    void theHealthScreenShowsWhatThePermissionCheckReads_data() { theHealthStoreReadsTheDashboardsGrants_data(); }
    void theHealthScreenShowsWhatThePermissionCheckReads()
    {
        QFETCH(bool, accessibility);
        QFETCH(bool, microphone);
        TempHome home;
        auto capture = std::make_shared<FakeAudioCapture>();
        if (microphone)
            capture->feedOnStart = tone(capture->format, 440.0, 0.05);
        AudioPlatform::install(std::make_shared<FakeAudioInputDevices>(), capture, nullptr);
        MicrophonePermission::reset();

        // The desktop's switch, which the check and the running copy's insertion both ask.
        auto trusted = std::make_shared<bool>(accessibility);
        AppServices services;
        // Both lambdas hold the shared pointer by value, so the switch stays valid after the
        // services are moved into the delegate.
        services.accessibilityTrusted = [trusted] { return *trusted; };
        services.makeCoordinator = [trusted](ConfigStore &config, AuthStore &auth) {
            auto fake = std::make_unique<FakeAccessibility>();
            // The fake copies the switch when the coordinator is made; a later change of the
            // shared value would not reach it.
            fake->trusted = *trusted;
            InsertionPlatform platform {
                std::move(fake), std::make_unique<FakeWorkspace>(), nullptr, std::make_unique<FakePasteboard>()};
            return std::make_unique<CoordinatorDictation>(config, auth, nullptr, std::move(platform), nullptr, nullptr);
        };
        // A store of this case's own: an ask of an earlier case may still be on its way.
        HotkeyHealthStore store;
        HotkeyHealthStore::replaceShared(&store);
        // Read before the services are moved from, since the function may be empty afterwards.
        const PermissionReadings check = PermissionCheck::read(services.accessibilityTrusted);
        QCOMPARE(check.axTrusted, accessibility);
        QCOMPARE(check.micAuthorized, microphone);
        {
            AppDelegate app(std::move(services));
            installDictation(app);
            HotkeyHealthSection screen({});
            screen.show();
            // The rows are polled because they may be drawn before the readings arrive. Wrapping
            // the expected value in an optional keeps an undecided row (nullopt) from passing as a
            // refusal (false).
            QTRY_COMPARE_WITH_TIMEOUT(
                shownAsGranted(screen, QStringLiteral("Accessibility")), std::optional(check.axTrusted), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(
                shownAsGranted(screen, QStringLiteral("Microphone")), std::optional(check.micAuthorized), 5000);
            // The dashboard reads the same.
            const DashboardPermissions dashboard = DashboardPermissions::system();
            QCOMPARE(dashboard.accessibility(), check.axTrusted);
            QCOMPARE(dashboard.microphone(), check.micAuthorized);
        }
        // The shared slot holds the address of a local store, so it is emptied before this
        // function returns.
        HotkeyHealthStore::replaceShared(nullptr);
        MicrophonePermission::reset();
        AudioPlatform::uninstall();
    }
};

MURMELA_TEST_MAIN(TestPermissionReadings)
#include "tst_permissionreadings.moc"
