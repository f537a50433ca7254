#include <QApplication>
#include <QTimer>

#include "app/AccountSession.h"
#include "app/SignInShell.h"
#include "base/Coro.h"
#include "base/PrivateFiles.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/engines/PocketSphinxBackend.h"
#include "foundation/CrashHandler.h"
#include "foundation/CrashReportScanner.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/LaunchAtLogin.h"
#include "base/MurmelaLog.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/SingleInstance.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationCoordinator.h"
#include "startup/StartupMigration.h"
#include "startup/ui/StartupMigrationAlert.h"
#include "foundation/ui/MessageBoxNavigationAlerts.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "platform/linux/KeyEventSources.h"
#include "platform/linux/PortalSystemAppearance.h"
#include "platform/linux/QtAudioInput.h"
#include "platform/linux/QtFeedbackOutput.h"
#include "platform/linux/XdgAutostartLoginItem.h"

namespace murmela {

// Hidden switch "--crash-for-test": dies of SIGSEGV, so that the crash report path can be
// tested on the real program. Not static, so that the report names it.
[[gnu::noinline]] void crashForTest()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

} // namespace murmela

int main(int argc, char *argv[])
{
    // First of all, so that a crash anywhere after this leaves a report for the next start.
    murmela::CrashHandler::install(murmela::CrashReportScanner::reportsDirectory());

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmela"));
    QApplication::setOrganizationName(QStringLiteral("Murmela"));
    QApplication::setApplicationVersion(QStringLiteral(MURMELA_VERSION));
    murmela::setUncaughtHandler([](const QString &message) { murmela::MurmelaLog::error(message); });

    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QLatin1String("--crash-for-test")))
        murmela::crashForTest();
    // A second copy hands its request to the running one and ends here.
    if (!murmela::SingleInstance::activateExistingOrClaim(arguments))
        return 0;

    // Folders and files that earlier versions made with the umask's modes become private.
    murmela::PrivateFiles::tightenApplicationFolders();

    murmela::LaunchAtLogin::setService(std::make_shared<murmela::XdgAutostartLoginItem>());
    murmela::MurmelaNotifier::setCenter(std::make_shared<murmela::FreedesktopNotificationCenter>());
    // Started here so the first reachability report is in before any feature asks.
    murmela::NetworkMonitor::shared();

    murmela::ConfigStore configStore;
    int status = 0;
    if (const auto failure = murmela::StartupMigration::run(configStore)) {
        murmela::showStartupMigrationFailure(*failure);
        status = 1;
    } else {
        murmela::AudioPlatform::install(std::make_shared<murmela::QtAudioInputDevices>(),
            std::make_shared<murmela::QtAudioCapture>(), std::make_shared<murmela::DesktopSoundSettings>());
        QTimer::singleShot(1000, &application, [] {
            murmela::MicrophonePermission::reprobe([](bool authorized) {
                murmela::MurmelaLog::info(authorized ? QStringLiteral("Microphone re-probe: authorised")
                                                     : QStringLiteral("Microphone re-probe: not authorised"));
            });
        });
        murmela::AppLanguageStore::shared().attach(&configStore);
        murmela::LocalEngine localEngine(std::make_shared<murmela::PocketSphinxBackend>());
        murmela::LocalEngine::setShared(&localEngine);
        murmela::MurmelaLog::info(murmela::ModelManager::installedModelSummary(localEngine));
        murmela::PortalSystemAppearance desktopAppearance;
        murmela::AppearanceStore::shared().setSystemAppearance(&desktopAppearance);
        murmela::AppearanceStore::shared().attach(configStore);
        murmela::MessageBoxNavigationAlerts navigationAlerts;
        murmela::NavigationOrchestrator::shared().setAlerts(&navigationAlerts);
        QObject::connect(&application, &QCoreApplication::aboutToQuit,
            [] { murmela::NavigationOrchestrator::shared().flushAllDraftsOnTerminate(); });
        murmela::MurmelaResilienceGuard::startPeriodicMonitoring();
        murmela::AccountSession accountSession(configStore);
        murmela::SignInShell signInShell(configStore, accountSession.authStore());
        accountSession.startAfterLaunch([&signInShell] { signInShell.syncCompanion(); });
        const bool signingIn = signInShell.openLinks(arguments);
        // The dictation session, driven by the dictation hotkey on the session's key source.
        murmela::HotkeyHealthStore::shared();
        murmela::AudioFeedback::shared().setOutputs(
            std::make_shared<murmela::QtSpeechSynthesizer>(), std::make_shared<murmela::QtSoundPlayer>());
        const auto keySource = murmela::createKeyEventSource(QGuiApplication::platformName());
        if (!keySource)
            murmela::MurmelaLog::error(QStringLiteral("Hotkey: no keyboard source for this session"));
        murmela::DictationCoordinator coordinator(configStore, accountSession.authStore(), keySource.get());
        coordinator.start();
        // Hidden switch "--stay": keep the event loop running (until a self-test copy asks this
        // one to quit) so that a second copy can hand over to it. The tray shell replaces it.
        if (arguments.contains(QLatin1String("--stay")) || signingIn)
            status = QApplication::exec();
        murmela::MurmelaResilienceGuard::stopPeriodicMonitoring();
        coordinator.stop();
        murmela::AudioFeedback::shared().setOutputs(nullptr, nullptr);
        // The process-wide stores outlive this block: they let go of what dies with it.
        murmela::NavigationOrchestrator::shared().setAlerts(nullptr);
        murmela::AppearanceStore::shared().setSystemAppearance(nullptr);
        murmela::AppearanceStore::shared().detach();
        murmela::AppLanguageStore::shared().attach(nullptr);
        murmela::LocalEngine::setShared(nullptr);
        // The device list is a QObject of this thread.
        murmela::AudioPlatform::uninstall();
    }

    // The notification service is a QObject of this thread: released while the application lives.
    murmela::MurmelaNotifier::setCenter(nullptr);
    return status;
}
