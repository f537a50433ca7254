#include <QDesktopServices>
#include <QClipboard>
#include <QScopeGuard>
#include <QUuid>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/menus/MenuBarDynamicMenus.h"
#include "app/AppDelegate.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "foundation/SingleInstance.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/ui/FirstDictationTutorialView.h"
#include "onboarding/ui/OnboardingModel.h"
#include "onboarding/ui/OnboardingView.h"
#include "platform/UserNotificationCenter.h"
#include "platform/linux/FreedesktopNotificationAuthorization.h"
#include "LaunchSteps.h"
#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

class OnboardingCenter final : public UserNotificationCenter
{
public:
    QList<UserNotificationRequest> requests;
    void add(const UserNotificationRequest &request) override { requests.append(request); }
};

QPushButton *buttonTitled(QWidget *root, QStringView key)
{
    const QString title = AppLanguageStore::shared().t(key);
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Takes the file addresses the application hands to the desktop instead of opening them.
class FileOpener final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

OnboardingView *onboardingView(AppDelegate &delegate)
{
    return qobject_cast<OnboardingView *>(delegate.windows().rootView(WindowSlot::Onboarding));
}

QPushButton *shownButton(QWidget *root, const QString &name)
{
    for (QPushButton *button : root->findChildren<QPushButton *>(name)) {
        if (button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

SettingsHelpDialog *visibleHelpDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<SettingsHelpDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestOnboarding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        // The text welcome: the video one would reach for the hub.
        UserDefaults::shared().setValue(OnboardingStore::variantKey, u"text"_qs);
        m_center = std::make_shared<OnboardingCenter>();
        MurmelaNotifier::setCenter(m_center);
    }

    void cleanup()
    {
        MurmelaNotifier::setCenter(nullptr);
        m_home.reset();
    }

    // Where no settings program is installed, the welcome window's settings buttons show what to
    // do instead, with the command and a button that copies it: accessibility from the
    // permissions card, the microphone from the microphone step's panel.
    void settingsButtonsWithoutASettingsProgramSayWhatToDo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<QString>("commandPart");
        QTest::newRow("accessibility") << u"openAccessibility"_qs << true << u"org.a11y.Status"_qs;
        QTest::newRow("microphone") << u"micErrorDeniedAction"_qs << false << u"pavucontrol"_qs;
    }
    void settingsButtonsWithoutASettingsProgramSayWhatToDo()
    {
        QFETCH(QString, button);
        QFETCH(bool, accessibility);
        QFETCH(QString, commandPart);
        UserDefaults::shared().setValue(OnboardingStore::variantKey, u"permissions"_qs);
        // No program at all on the search path: no settings program, no gsettings.
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        AppDelegate delegate({});
        delegate.showOnboarding();
        QWidget *window = delegate.windows().window(WindowSlot::Onboarding);
        QVERIFY(window);
        OnboardingView *view = onboardingView(delegate);
        QVERIFY(view);
        if (!accessibility)
            view->model().skipToSetup();
        QPushButton *push = shownButton(window, button);
        QVERIFY(push);
        push->click();
        qputenv("PATH", path);

        SettingsHelpDialog *help = nullptr;
        QTRY_VERIFY((help = visibleHelpDialog()));
        QCOMPARE(help->topic(),
            accessibility ? SettingsHelpDialog::Topic::Accessibility : SettingsHelpDialog::Topic::Microphone);
        auto *command = help->findChild<QLabel *>(QStringLiteral("command"));
        QVERIFY(command);
        QVERIFY2(command->text().contains(commandPart), qPrintable(command->text()));
        QPushButton *copy = buttonTitled(help, u"settingsHelp.copy");
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), command->text());
        QCOMPARE(copy->text(), AppLanguageStore::shared().t(u"settingsHelp.copied"));
        help->close();
    }

    // Settings → Microphone's "Open settings" does the same where no settings program is installed.
    void settingsMicrophoneButtonWithoutASettingsProgramSaysWhatToDo()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        AppDelegate delegate({});
        delegate.showSettings();
        QWidget *window = delegate.windows().window(WindowSlot::Settings);
        QVERIFY(window);
        auto *section = window->findChild<MicrophoneSettingsSection *>();
        QVERIFY(section);
        section->openSettingsButton()->click();
        qputenv("PATH", path);

        SettingsHelpDialog *help = nullptr;
        QTRY_VERIFY((help = visibleHelpDialog()));
        QCOMPARE(help->topic(), SettingsHelpDialog::Topic::Microphone);
        help->close();
        window->close();
    }

    // Shown again, the window is the same one with a fresh start; closed, it leaves no stale slot.
    void onboardingWindowIsReusedUntilClosed()
    {
        AppDelegate delegate({});
        delegate.showOnboarding();
        QWidget *window = delegate.windows().window(WindowSlot::Onboarding);
        QVERIFY(window && window->isVisible());
        window->resize(300, 300);
        const QPointer<QWidget> firstView = delegate.windows().rootView(WindowSlot::Onboarding);
        QVERIFY(qobject_cast<OnboardingView *>(firstView));

        delegate.showOnboarding();
        QCOMPARE(delegate.windows().window(WindowSlot::Onboarding), window);
        QVERIFY(delegate.windows().rootView(WindowSlot::Onboarding) != firstView);
        QCOMPARE(window->size(), QSize(500, 560));

        window->close();
        QTRY_VERIFY(!delegate.windows().window(WindowSlot::Onboarding));
        delegate.showOnboarding();
        QVERIFY(delegate.windows().window(WindowSlot::Onboarding));
    }

    // The permissions card follows whether a notification server answers on the session bus.
    void notificationsFollowTheServer_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("a server answers") << true;
        QTest::newRow("none answers") << false;
    }
    void notificationsFollowTheServer()
    {
        QFETCH(bool, server);
        test::DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        test::FakeNotificationService daemon;
        if (server)
            QVERIFY(daemon.registerOn(bus.connect(u"daemon"_qs)));
        UserDefaults::shared().setValue(OnboardingStore::variantKey, u"permissions"_qs);
        AppServices services;
        services.notificationAuthorization
            = std::make_shared<FreedesktopNotificationAuthorization>(bus.connect(u"murmela"_qs));
        AppDelegate delegate(std::move(services));
        delegate.showOnboarding();
        OnboardingView *view = onboardingView(delegate);
        QVERIFY(view);
        QPushButton *open = view->findChild<QPushButton *>(u"openNotifications"_qs);
        QTRY_COMPARE(view->model().notificationsOK(), server);
        QCOMPARE(open->isHidden(), server);
    }

    // Where the desktop binds no shortcuts the first run says how to dictate there.
    void theFirstRunTellsADesktopWithoutShortcutsWhatWorks()
    {
        HotkeyHealthStore health;
        HotkeyHealthStore::replaceShared(&health);
        const auto restore = qScopeGuard([] { HotkeyHealthStore::replaceShared(nullptr); });
        AppDelegate delegate({});
        OnboardingModel model(delegate.configStore(), {}, {}, {});
        FirstDictationTutorialView view(model);
        view.show();
        auto *unavailable = view.findChild<QLabel *>(QStringLiteral("shortcutsUnavailable"));
        QVERIFY(unavailable);
        QVERIFY(!unavailable->isVisible());
        health.setShortcutsUnavailable(true);
        QVERIFY(unavailable->isVisible());
        QVERIFY(unavailable->text().contains(QStringLiteral("murmela --toggle-dictation")));
    }

    void finishingClosesOnboardingOnce()
    {
        AppDelegate delegate({});
        delegate.configStore().config().engineMode = EngineMode::Cloud;
        delegate.showOnboarding();
        QWidget *root = delegate.windows().rootView(WindowSlot::Onboarding);
        QPushButton *skip = shownButton(root, u"onboardingSkip"_qs);
        QVERIFY(skip);
        skip->click();
        QVERIFY(UserDefaults::shared().boolValue(PermissionsStore::onboardingCompletedKey));
        QTRY_VERIFY(!delegate.windows().window(WindowSlot::Onboarding));
        // Not shown again by the completion, and with the cloud engine nothing is prefetched.
        QTest::qWait(50);
        QVERIFY(!delegate.windows().window(WindowSlot::Onboarding));
        QVERIFY(!test::loggedText().contains(QStringLiteral("Prefetch offline STT model")));

        delegate.resetOnboarding();
        QVERIFY(!UserDefaults::shared().boolValue(PermissionsStore::onboardingCompletedKey));
        QVERIFY(delegate.windows().window(WindowSlot::Onboarding));
    }

    // Escape closes the welcome as its close button does; either way the first run stays in
    // progress, and a second start offers it again, afresh.
    void closingTheWelcomeLeavesItInProgress_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the close button") << false;
    }

    void closingTheWelcomeLeavesItInProgress()
    {
        QFETCH(bool, escape);
        AppDelegate delegate({});
        QVERIFY(test::launchOnly(delegate, {QStringLiteral("shared delegate"), QStringLiteral("hand-over observers")}));
        delegate.showOnboarding();
        QWidget *window = delegate.windows().window(WindowSlot::Onboarding);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (escape) {
            QApplication::setActiveWindow(window);
            QTRY_VERIFY(window->isActiveWindow());
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            window->close();
        }
        QTRY_VERIFY(!delegate.windows().window(WindowSlot::Onboarding));
        QVERIFY(!UserDefaults::shared().boolValue(PermissionsStore::onboardingCompletedKey));
        QVERIFY(!UserDefaults::shared().contains(OnboardingStore::skippedKey));
        QCOMPARE(OnboardingStore::state(), OnboardingState::inProgress);
        QVERIFY(!AppDelegate::welcomeDone());

        NotificationCenter::shared().post(SingleInstance::showPrimaryWindowName);
        QTRY_VERIFY(delegate.windows().isVisible(WindowSlot::Onboarding));
        QVERIFY(!delegate.windows().isVisible(WindowSlot::Main));
        QVERIFY(onboardingView(delegate)->model().inWizard());
    }

    // A reset after the first run opens it again with the same welcome.
    void aResetOpensTheFirstRunAgain()
    {
        AppDelegate delegate({});
        delegate.configStore().config().engineMode = EngineMode::Cloud;
        const OnboardingVariant variant = OnboardingStore::variant();
        OnboardingStore::markCompleted(false);
        QVERIFY(AppDelegate::welcomeDone());
        delegate.resetOnboarding();
        QVERIFY(!AppDelegate::welcomeDone());
        QVERIFY(delegate.windows().isVisible(WindowSlot::Onboarding));
        QCOMPARE(onboardingView(delegate)->model().variant(), variant);
        QCOMPARE(OnboardingStore::variant(), variant);
    }

    // A language chosen during the first run brings the visible welcome back to its first step.
    void aLanguageSwitchStartsTheWelcomeAgain()
    {
        UserDefaults::shared().setValue(OnboardingStore::variantKey, u"text"_qs);
        AppDelegate delegate({});
        const AppLanguage before = AppLanguageStore::shared().current();
        const auto restore = qScopeGuard([before] { AppLanguageStore::shared().setLanguage(before, false); });
        delegate.showOnboarding();
        OnboardingView *first = onboardingView(delegate);
        first->model().welcomeDone();
        QCOMPARE(first->model().wizardStep(), OnboardingWizardStep::permissions);
        const QPointer<OnboardingView> old(first);
        delegate.setUILanguage(AppLanguage::De);
        QTRY_VERIFY(onboardingView(delegate) && onboardingView(delegate) != old.data());
        QCOMPARE(onboardingView(delegate)->model().wizardStep(), OnboardingWizardStep::welcome);
        QCOMPARE(AppLanguageStore::shared().current(), AppLanguage::De);
    }

    // Ending the first run opens the dashboard: the Mind window of this version would only say
    // that it comes later.
    void endingTheFirstRunOpensTheDashboard()
    {
        AppDelegate delegate({});
        delegate.configStore().config().engineMode = EngineMode::Cloud;
        delegate.showOnboarding();
        onboardingView(delegate)->model().skipToSetup();
        QPushButton *skip = shownButton(delegate.windows().rootView(WindowSlot::Onboarding), u"onboardingSkip"_qs);
        QVERIFY(skip);
        skip->click();
        QTRY_VERIFY(delegate.windows().isVisible(WindowSlot::Main));
        QVERIFY(!delegate.windows().window(WindowSlot::Mind));
        QVERIFY(!delegate.windows().window(WindowSlot::Onboarding));
    }

    // The model loads once a launch: finishing the onboarding joins the load the launch began.
    void theModelIsPrefetchedOnce()
    {
        AppDelegate delegate({});
        delegate.configStore().config().engineMode = EngineMode::Auto;
        delegate.prefetchOfflineModelIfNeeded();
        delegate.showOnboarding();
        QPushButton *finish = shownButton(delegate.windows().rootView(WindowSlot::Onboarding), u"onboardingSkip"_qs);
        QVERIFY(finish);
        finish->click();
        QTRY_VERIFY(!delegate.windows().window(WindowSlot::Onboarding));
        QCOMPARE(test::loggedText().count(QStringLiteral("Prefetch offline STT model")), 1);
        // The load goes on after the window: it ends here, or it would run into the next test
        // (loading the runtime points the process's temporary folder elsewhere for a moment).
        QTRY_VERIFY_WITH_TIMEOUT(test::loggedText().contains(QStringLiteral("Offline STT model ready"))
                || test::loggedText().contains(QStringLiteral("Offline STT model failed")),
            120000);
    }

    // Tried once, and chosen only once the desktop has said whether it binds shortcuts: where it
    // binds none, the notice that says so (with what works there) is the first one, not a welcome
    // naming a key.
    void welcomeIsPostedOnce_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("answeredLater");
        QTest::addColumn<bool>("noShortcuts");
        QTest::addColumn<int>("posted");
        QTest::addColumn<bool>("keyTaken");
        QTest::newRow("tips allowed") << false << false << false << 1 << false;
        QTest::newRow("quiet pressure: tried once, never shown") << true << false << false << 0 << false;
        QTest::newRow("the desktop answers after the call") << false << true << false << 1 << false;
        QTest::newRow("a desktop without shortcuts") << false << true << true << 0 << false;
        // Another client holds the key: the welcome does not ask to hold it, and leaves saying
        // so to the notice of the shortcuts left unbound.
        QTest::newRow("the key taken by another client") << false << true << false << 1 << true;
    }

    void welcomeIsPostedOnce()
    {
        QFETCH(bool, quiet);
        QFETCH(bool, answeredLater);
        QFETCH(bool, noShortcuts);
        QFETCH(int, posted);
        QFETCH(bool, keyTaken);
        if (quiet)
            NotifySettingsStore::setPressure(NotifyPressure::Quiet);
        HotkeyHealthStore health;
        HotkeyHealthStore::replaceShared(&health);
        const auto restore = qScopeGuard([] { HotkeyHealthStore::replaceShared(nullptr); });
        health.setCaptureAnswered(!answeredLater);
        health.setDictationKey(!answeredLater, false, false);
        QString key;
        {
            AppDelegate first({});
            first.postWelcomeNotificationIfNeeded();
            first.postWelcomeNotificationIfNeeded();
            if (answeredLater) {
                QCOMPARE(m_center->requests.size(), 0);
                QVERIFY(!UserDefaults::shared().boolValue(QStringLiteral("murmela.welcomeNotificationShown")));
                health.setShortcutsUnavailable(noShortcuts);
                health.setCaptureAnswered(true);
                // The dictation key's own answer comes after the portal's.
                QCOMPARE(m_center->requests.size(), 0);
                key = effectiveDictationHotkey(first.configStore().config()).displayName();
                if (keyTaken)
                    health.setUnapprovedShortcuts({key});
                health.setDictationKey(true, keyTaken, false);
            }
        }
        AppDelegate later({});
        later.postWelcomeNotificationIfNeeded();
        QCOMPARE(m_center->requests.size(), posted);
        QVERIFY(UserDefaults::shared().boolValue(QStringLiteral("murmela.welcomeNotificationShown")));
        if (posted)
            QCOMPARE(m_center->requests.first().title, AppLanguageStore::shared().t(u"notify.welcome.title"));
        // The key the desktop left unbound is said by its own notice, once: not in the welcome.
        if (keyTaken)
            QCOMPARE(m_center->requests.first().body, AppLanguageStore::shared().t(u"notify.welcomeTray.body"));
        else if (posted)
            QCOMPARE(m_center->requests.first().body, AppLanguageStore::shared().t(u"notify.welcome.body"));
    }

    // The tutorial's text file starts empty once; opened again it keeps what the user wrote.
    void tutorialFileKeepsWhatTheUserWrote()
    {
        FileOpener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        AppDelegate delegate({});
        delegate.openTextEditForTutorial();
        QCOMPARE(opener.urls.size(), 1);
        const QString path = opener.urls.first().toLocalFile();
        QFile file(path);
        QCOMPARE(file.size(), 0);
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Hello from my first dictation.");
        file.close();

        delegate.openTextEditForTutorial();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opener.urls.size(), 2);
        QCOMPARE(opener.urls.last().toLocalFile(), path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Hello from my first dictation."));
    }

    // At start, the recordings that a killed copy left are kept, and one notice says how many and
    // where.
    void leftoverRecordingsAreNamedInOneNotice()
    {
        QTemporaryDir temporary;
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTemporary); });
        // A second of a loud tone after the header a killed recorder leaves.
        QByteArray samples(32000, '\0');
        auto *values = reinterpret_cast<qint16 *>(samples.data());
        for (qsizetype i = 0; i < samples.size() / 2; ++i)
            values[i] = qint16(8000 * std::sin(double(i) / 8.0));
        for (int i = 0; i < 2; ++i) {
            QFile file(QDir(temporary.path())
                           .filePath(QStringLiteral("murmela-4194305-%1.wav")
                                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(AudioRecorder::wavHeader(0) + samples);
        }
        AppDelegate delegate({});
        QVERIFY(test::launchOnly(delegate, {QStringLiteral("start-up migration")}));
        QTRY_COMPARE(m_center->requests.size(), 1);
        const QString folder = Paths::failedRecordingsDir();
        QCOMPARE(m_center->requests.first().title, AppLanguageStore::shared().t(u"notify.leftoverRecordings.title"));
        QVERIFY2(m_center->requests.first().body.contains(folder), qPrintable(m_center->requests.first().body));
        QVERIFY(m_center->requests.first().body.contains(QLatin1String(": 2,")));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        QVERIFY(QDir(temporary.path()).entryList({QStringLiteral("*.wav")}, QDir::Files).isEmpty());
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::shared_ptr<OnboardingCenter> m_center;
};

MURMELA_TEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
