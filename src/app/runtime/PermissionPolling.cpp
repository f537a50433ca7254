// Keeps the delegate's view of the accessibility and microphone grants current: the watch while
// one is missing, and the guarded re-probe that restarts hotkey capture when they change.
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/runtime/AccessibilityAlert.h"
#include "app/AppDelegate.h"
#include "app/runtime/PermissionEvents.h"
#include "app/runtime/ShellRuntime.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::flag;

namespace {

constexpr int kScheduledReprobeMs = 2000;
constexpr qint64 kReprobeThrottleMs = 400;
constexpr qint64 kMissingTapRestartMs = 2500;

qint64 msBetween(const QDateTime &then, const QDateTime &now)
{
    return then.isValid() ? then.msecsTo(now) : std::numeric_limits<qint64>::max();
}

} // namespace

void AppDelegate::startAccessibilityPolling()
{
    m_runtime->permissionWatch = true;
    // The audio platform is installed once the launch is under way: the watch takes the inputs
    // installed when it starts.
    m_runtime->permissionEvents->followAudioInputs(AudioPlatform::devices());
}

bool AppDelegate::isPollingPermissions() const
{
    return m_runtime->permissionWatch;
}

PermissionEvents &AppDelegate::permissionEvents()
{
    return *m_runtime->permissionEvents;
}

void AppDelegate::permissionsMayHaveChanged()
{
    if (!m_runtime->permissionWatch)
        return;
    refreshRuntime();
    DictationRuntime *runtime = dictationRuntime();
    const bool trusted = runtime && runtime->accessibilityTrusted();
    const bool tapPresent = runtime && runtime->hasEventTap();
    const bool keepWatching = !trusted || !m_runtime->hooks.microphoneAuthorized()
        || (!tapPresent && PermissionsStore::needsEventTapRetoggle());
    if (!keepWatching)
        m_runtime->permissionWatch = false;
}

void AppDelegate::schedulePermissionReprobe()
{
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(kScheduledReprobeMs, this, [self] {
        if (self)
            self->reprobePermissionsAndRestartHotkey();
    });
}

void AppDelegate::applyPermissionReprobeResults()
{
    ShellRuntimeState &state = *m_runtime;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (msBetween(state.lastPermissionReprobeAt, now) <= kReprobeThrottleMs)
        return;
    state.lastPermissionReprobeAt = now;

    // One reading on this desktop: the AT-SPI bus's switch is both the flag and the working answer.
    DictationRuntime *runtime = dictationRuntime();
    const bool trusted = runtime && runtime->accessibilityTrusted();
    const bool axFlag = trusted;
    const bool functional = trusted;
    const bool micAuthorized = state.hooks.microphoneAuthorized();
    const bool micFlag = state.hooks.microphoneFlag();
    MurmelaLog::info(QStringLiteral("TCC reprobe: ax=") + flag(trusted) + QStringLiteral(", axFlag=") + flag(axFlag)
        + QStringLiteral(", functional=") + flag(functional) + QStringLiteral(", mic=") + flag(micAuthorized)
        + QStringLiteral(", micFlag=") + flag(micFlag));

    const bool wasTrusted = state.lastAccessibilityTrusted;
    const bool wasFlag = state.lastAccessibilityFlag;
    const bool wasMic = state.lastMicAuthorized;
    state.lastAccessibilityTrusted = trusted;
    state.lastAccessibilityFlag = axFlag;
    state.lastMicAuthorized = micAuthorized;
    state.micReadingTaken = true;
    PermissionsStore::recordCurrentState();

    const bool axChanged = trusted != wasTrusted;
    const bool flagChanged = axFlag != wasFlag;
    const bool micChanged = micAuthorized != wasMic;
    const bool tapMissing = trusted && !(runtime && runtime->hasEventTap());
    const bool retoggle = PermissionsStore::needsEventTapRetoggle();
    const bool busy = runtime && runtime->isDictationBusy();
    const bool changed = axChanged || micChanged || flagChanged;

    if (busy) {
        if (tapMissing)
            MurmelaLog::info(QStringLiteral("TCC reprobe: deferring hotkey restart — dictation active"));
        // A grant that came during a dictation is applied once it ends: the coordinator keeps
        // the restart pending until then.
        if (changed)
            coordinator().restartHotkey();
    } else if (changed
        || (tapMissing && !retoggle && msBetween(state.lastPermissionHotkeyRestartAt, now) > kMissingTapRestartMs)) {
        state.lastPermissionHotkeyRestartAt = now;
        coordinator().restartHotkey();
    }

    if (trusted && !wasTrusted)
        restartNotesHotkeys(voiceNoteCaptureBinding(configStore().config()));

    if (trusted && micAuthorized) {
        const bool tapPresent = runtime && runtime->hasEventTap();
        if (tapPresent || !retoggle)
            state.permissionWatch = false;
    } else {
        startAccessibilityPolling();
    }

    if (axChanged || micChanged) {
        bumpStatusMenuIfNeeded(false);
        NotificationCenter::shared().post(kMainWindowRefreshNotification);
        QTimer::singleShot(0, this, [] { HotkeyHealthStore::shared().refreshPermissions(); });
    }
}

void AppDelegate::openTextEditForTutorial()
{
    // A text file opened with the desktop's default handler of plain text: the editor the user
    // would type into. It starts empty only once: what the user dictated into it stays. The file
    // is private, as anything the user dictates is.
    const QString folder = Paths::appSupportDir();
    QDir().mkpath(folder);
    PrivateFiles::tightenFolder(folder);
    const QString path = folder + QStringLiteral("/first-dictation.txt");
    if (!PrivateFiles::createFile(path)) {
        MurmelaLog::info(QStringLiteral("Tutorial: cannot create ") + path);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MurmelaLog::info(QStringLiteral("Tutorial: no text editor opens ") + path);
}

void AppDelegate::openAccessibilitySettings()
{
    murmela::openAccessibilitySettings();
}

} // namespace murmela
