#include <cstdio>
#include <thread>

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QIcon>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QThreadPool>

#include "app/AppDelegate.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/links/DesktopRegistration.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/selftests/PermissionCheck.h"
#include "app/runtime/IconThemeChoice.h"
#include "app/runtime/MainThreadWatch.h"
#include "app/runtime/TerminationSignals.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/ProcessLimits.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/engines/FallbackSpeechBackend.h"
#include "dictation/engines/OnnxRuntimeEnvironment.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "dictation/hud/ui/RecordingHUDFactory.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/RecordingHUD.h"
#include "foundation/CrashHandler.h"
#include "foundation/CrashReportScanner.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/AppConfig.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ScrollWheelGuard.h"
#include "foundation/ui/MessageBoxNavigationAlerts.h"
#include "mind/ui/artifacts/AudioClipPlayer.h"
#include "mind/ui/style/MindWindowDarkAppearance.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/EdsCalendarEventSource.h"
#include "platform/linux/EdsSystemCalendar.h"
#include "platform/linux/FreedesktopNotificationAuthorization.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "platform/linux/GeoClueLocationSource.h"
#include "platform/linux/GnomeCustomShortcuts.h"
#include "platform/linux/InsertionPlatform.h"
#include "platform/linux/KeyEventSources.h"
#include "platform/linux/PulseAudioInputDevices.h"
#include "platform/linux/PortalGlobalShortcutsSource.h"
#include "platform/linux/PortalMotionPreference.h"
#include "platform/linux/PortalSystemAppearance.h"
#include "platform/linux/X11WindowThemeVariant.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/QtFeedbackOutput.h"
#include "platform/linux/QtAudioInput.h"
#include "platform/linux/X11PanelWindowSupport.h"
#include "platform/linux/WaylandClipboard.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseMonitorSources.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "startup/ui/StartupMigrationAlert.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

// Hidden switch "--crash-for-test": dies of SIGSEGV, so that the crash report path can be
// tested on the real program. Not static, so that the report names it. The undefined-behaviour
// sanitizer would end the process at the store before it faults.
[[gnu::noinline, gnu::no_sanitize_undefined]] void crashForTest()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

namespace {

// The HUD's window speaks X11 (under Wayland through XWayland, which main chooses).
std::unique_ptr<RecordingHUD> makeRecordingHUD()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return createRecordingHUD(nullptr, nullptr);
    return createRecordingHUD(std::make_shared<X11Workspace>(), std::make_shared<X11PanelWindowSupport>());
}

// The Linux implementations, made here and nowhere else.
// `earlyKeys`, when it holds a source, is the one the dictation takes over.
AppServices linuxServices(std::shared_ptr<std::unique_ptr<KeyEventSource>> earlyKeys = {})
{
    AppServices services;
    services.loginItem = std::make_shared<XdgAutostartLoginItem>();
    services.notificationCenter = std::make_shared<FreedesktopNotificationCenter>();
    services.notificationAuthorization = std::make_shared<FreedesktopNotificationAuthorization>();
    services.systemCalendar = std::make_shared<EdsSystemCalendar>();
    services.makeCalendarEventSource = [] { return std::make_unique<EdsCalendarEventSource>(); };
    services.makeLocationSource = [] { return std::make_unique<GeoClueLocationSource>(); };
    services.makeMeetingsWorkspace = [] { return std::make_unique<X11Workspace>(); };
    services.makeSystemAudioSources = [] { return std::make_unique<PulseMonitorSources>(); };
    services.makeFocusWorkspace = []() -> std::shared_ptr<ApplicationWorkspace> {
        auto focus = std::make_shared<FocusWorkspace>(createFocusWorkspace(QGuiApplication::platformName()));
        // The workspace, keeping the accessibility connection it listens on alive with it.
        return std::shared_ptr<ApplicationWorkspace>(focus, focus->workspace.get());
    };
    services.makeSystemAppearance = [] { return std::make_unique<PortalSystemAppearance>(); };
    services.installAudioPlatform = [] {
        // Listing and recording go through PulseAudio's own API: Qt's list leaves monitor sources out.
        AudioPlatform::install(std::make_shared<PulseAudioInputDevices>(), std::make_shared<PulseAudioCapture>(),
            std::make_shared<DesktopSoundSettings>());
    };
    services.makeSpeechBackend = [] { return FallbackSpeechBackend::makeDefault(); };
    services.makeCoordinator
        = [earlyKeys](ConfigStore &configStore, AuthStore &authStore) -> std::unique_ptr<DictationService> {
        std::unique_ptr<KeyEventSource> keys
            = earlyKeys && *earlyKeys ? std::move(*earlyKeys) : createKeyEventSource(QGuiApplication::platformName());
        return std::make_unique<CoordinatorDictation>(configStore, authStore, std::move(keys),
            createInsertionPlatform(QGuiApplication::platformName()), std::make_shared<QtSpeechSynthesizer>(),
            std::make_shared<QtSoundPlayer>(), makeRecordingHUD());
    };
    services.makeClipboardCapture = [] {
        ClipboardCapturePlatform platform;
        platform.pasteboard = std::make_shared<QtPasteboard>();
        return platform;
    };
    services.accessibilityTrusted = [] { return AtspiAccessibility().isTrusted(); };
    services.makeNavigationAlerts = [] { return std::make_unique<MessageBoxNavigationAlerts>(); };
    services.showStartupMigrationFailure
        = [](StartupMigration::Failure failure) { showStartupMigrationFailure(failure); };
    services.showStartupNotice = [](const ConfigMigration::LoadReport &report) { showStartupNotice(report); };
    services.registerLinkHandler
        = [] { DesktopRegistration::registerForUser(QCoreApplication::applicationFilePath()); };
    return services;
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Murmela"));
    QCoreApplication::setOrganizationName(QStringLiteral("Murmela"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MURMELA_VERSION));
    setUncaughtHandler([](const QString &message) { MurmelaLog::error(message); });
}

// GNOME's custom shortcuts, where one of them runs our toggle command.
std::shared_ptr<GnomeCustomShortcuts> gnomeShortcuts()
{
    return std::make_shared<GnomeCustomShortcuts>(
        GnomeCustomShortcuts::toggleCommand(QCoreApplication::applicationFilePath()),
        QStringLiteral("Murmela dictation"));
}

bool waylandSession()
{
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// "--check-perms" reads and prints without a window, so it runs where no display is (a
// terminal over ssh, a service): a GUI application object would abort there.
int checkPermissions(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    nameApplication();
    const AppServices services = linuxServices();
    const int status = PermissionCheck::report(
        services.installAudioPlatform, services.accessibilityTrusted, services.makeSpeechBackend);
    // A second line only where holding the dictation key does not simply work, with what works
    // there: told by the one place every text takes the key from, over what the desktop says now.
    if (waylandSession()) {
        HotkeyHealthStore health;
        DesktopShortcutOffer offer(&health);
        const bool none = sessionBindsNoShortcuts();
        const std::optional<bool> held = none ? std::nullopt
                                              : PortalGlobalShortcutsSource::keyStoreHolds(
                                                  QDBusConnection::sessionBus(), HotkeyMonitor::dictationShortcutId());
        health.setShortcutsUnavailable(none);
        health.setCaptureAnswered(true);
        // Without a key store nothing here can tell; the running application's own log can.
        health.setDictationKey(none || held.has_value(), held == false, false);
        if (none)
            offer.setShortcuts(gnomeShortcuts());
        const QString note = offer.commandLineNote(effectiveDictationHotkey(ConfigStore().config()).displayName());
        if (!note.isEmpty()) {
            std::fputs(qPrintable(note + QLatin1Char('\n')), stdout);
            std::fflush(stdout);
        }
    }
    return status;
}

int runApplication(const QStringList &arguments)
{
    // Key capture listens before anything else is set up: a hotkey pressed while the start runs
    // waits in the event queue for the dictation's monitor, which takes this source over, instead
    // of going unheard. Under X11 only: a desktop portal's session is opened by the dictation's
    // own declaration of its shortcuts.
    auto earlyKeys = std::make_shared<std::unique_ptr<KeyEventSource>>();
    KeyEventSource *listening = nullptr;
    if (!waylandSession()) {
        *earlyKeys = createKeyEventSource(QGuiApplication::platformName());
        listening = earlyKeys->get();
        if (listening)
            listening->acquire();
    }
    // The desktop's fonts (fontconfig's configuration and list of every font) are read on a
    // thread of their own while the launch runs: the start's first measured text read them on the
    // main thread, its longest turn. The font database takes its own lock; joined on the way out.
    std::jthread fontsRead([] { QFontDatabase::families(); });
    AppDelegate delegate(linuxServices(earlyKeys));
    // The dictation's monitor holds the source by the end of the launch, where it listens.
    auto letGo = qScopeGuard([listening] {
        if (listening)
            listening->relinquish();
    });
    if (const auto status = delegate.applicationWillFinishLaunching(arguments))
        return *status;
    // Before the launch steps: a termination during them is taken up once the event loop runs.
    TerminationSignals terminationSignals;
    if (const auto status = delegate.applicationDidFinishLaunching())
        return *status;
    letGo.dismiss();
    if (listening)
        listening->relinquish();
    if (terminationSignals.requested())
        return 0;
    terminationSignals.launched();
    // The tray keeps the application alive; only a quit ends it.
    return QApplication::exec();
}

} // namespace

} // namespace murmela

int main(int argc, char *argv[])
{
    // First of all, so that a crash anywhere after this leaves a report for the next start.
    murmela::CrashHandler::install(murmela::CrashReportScanner::reportsDirectory());
    // Another local program holding many connections open must not leave us without descriptors.
    murmela::ProcessLimits::raiseOpenFileLimit();
    // Files the programs we start write for us (desktop databases, a runtime's caches) are never
    // writable by others, whatever the session's mask.
    murmela::ProcessLimits::restrictFileModes();
    // The speech runtime's variables, before any thread can read the environment while the
    // runtime loads on another.
    murmela::OnnxRuntime::prepareEnvironment();

    // Before any configuration is read: a file that names no dictation key takes the desktop's.
    const bool waylandSession = murmela::waylandSession();
    murmela::AppConfig::useWaylandDefaults(waylandSession);

    // In a Wayland session our windows go through XWayland, where the recording panel can place
    // itself, stay above other windows and never take the focus; a choice of the user's stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && waylandSession)
        qputenv("QT_QPA_PLATFORM", "xcb");

    // File choosers are the desktop's own, through its portal; where no portal answers, the theme
    // falls back to Qt's dialog. A theme the user chose stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");

    // Mind's audio overviews play from memory, which Qt's FFmpeg backend does as it is.
    murmela::AudioClipPlayer::preferMemoryBackend();

    if (murmela::PermissionCheck::requested(argc, argv))
        return murmela::checkPermissions(argc, argv);

    QApplication application(argc, argv);
    murmela::MainThreadWatch::installFromEnvironment(&application);
    // Before the first paint and the first long job.
    murmela::ProcessLimits::spareSharedPoolThreads();
    murmela::nameApplication();
    // The freedesktop names from Adwaita where the desktop names no theme of its own.
    murmela::chooseIconTheme(QStringLiteral("Adwaita"));
    // The icon the desktop entry names, for the windows' title bars and the task switcher.
    QApplication::setWindowIcon(
        murmela::themedIcon(QStringLiteral("murmela"), QIcon(QStringLiteral(":/icons/murmela.svg"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("murmela"));
    // Before any window: every one of them takes the desktop's light or dark scheme from here on.
    // The start-up's alerts come before the delegate installs its own reader of the scheme.
    murmela::PortalSystemAppearance startupScheme;
    murmela::AppearanceStore::shared().setSystemAppearance(&startupScheme);
    murmela::ApplicationTheme theme(murmela::AppearanceStore::shared());
    murmela::ScrollWheelGuard::install();
    // The desktop's wish for less motion, and the title bar of the Mind window's dark appearance.
    murmela::PortalMotionPreference motion;
    murmela::MotionPreference::setShared(&motion);
    murmela::MindWindowDarkAppearance::setDecorationHook(
        [](QWindow *window, bool dark) { murmela::X11WindowThemeVariant::apply(window, dark); });
    murmela::X11WindowThemeVariant::prepare();
    // The process's first request sets up TLS once (the library's code read in, its ciphers
    // listed): 20-30 ms of the main thread about 3 s into a start, in state D on a cold disk. Made
    // here on the pool, the first request finds it made.
    QThreadPool::globalInstance()->start([] { (void)QSslConfiguration::defaultConfiguration(); });

    // A notice that the text is on the clipboard names Ctrl+V only where every application reads it.
    murmela::setClipboardReach(&murmela::WaylandClipboard::reachesWaylandApplications);
    // Where the desktop binds no shortcuts for us, GNOME can run the toggle at a key of its own.
    murmela::DesktopShortcutOffer::shared().setShortcuts(murmela::gnomeShortcuts());

    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QLatin1String("--crash-for-test")))
        murmela::crashForTest();
    const int status = murmela::runApplication(arguments);

    // The notification service is a QObject of this thread: released while the application lives.
    murmela::MurmelaNotifier::setCenter(nullptr);
    return status;
}
