/*
 * Settles whether the microphone may be used by opening the default input and seeing whether audio
 * arrives. Two results are kept: the system status, set by a plain request, and the cached
 * functional access, set by the functional probe; either one authorizes. Opening blocks, so it
 * runs on the thread pool, and the outcome is posted to the main thread before the cached value is
 * touched. ensureAccess() chooses between the two ways, and the other entry points share the same
 * helpers.
 */
#include "dictation/audio/MicrophonePermission.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QThreadPool>

#include "account/AppCodeSignature.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicAudioProbe.h"
#include "dictation/audio/PermissionsStore.h"

namespace murmela {

namespace {

// Atomic because a pool thread stores the grant while the main thread reads it.
std::atomic<MicrophonePermission::SystemStatus> s_systemStatus = MicrophonePermission::SystemStatus::undetermined;
std::optional<bool> s_cachedFunctionalAccess; // main thread only
std::mutex s_probeLock;
bool s_probeInFlight = false; // under s_probeLock
bool s_askedOnce = false; // main thread only

void onMainThread(std::function<void()> work)
{
    // Queued even when called from the main thread, so the work runs on a later pass of the event
    // loop and not inside the caller. The application object must exist.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void inBackground(std::function<void()> work)
{
    // The capture probe can wait up to two seconds for a first buffer, which would freeze the main
    // thread.
    QThreadPool::globalInstance()->start(std::move(work));
}

void complete(const std::function<void(bool)> &completion, bool result)
{
    // An empty completion is allowed; requestAccess() passes one.
    if (completion)
        completion(result);
}

bool openDefaultInput()
{
    return MicAudioProbeCanCapture();
}

} // namespace

MicrophonePermission::SystemStatus MicrophonePermission::systemStatus()
{
    return s_systemStatus.load();
}

std::optional<bool> MicrophonePermission::cachedFunctionalAccess()
{
    return s_cachedFunctionalAccess;
}

void MicrophonePermission::reset()
{
    s_systemStatus = SystemStatus::undetermined;
    s_cachedFunctionalAccess.reset();
    s_askedOnce = false;
}

bool MicrophonePermission::isAuthorized()
{
    if (systemStatus() == SystemStatus::granted) {
        // A granted status makes the functional result redundant. Dropping it keeps an old success
        // from authorizing later, should the status no longer be granted. Because of this write,
        // even this query belongs on the main thread.
        s_cachedFunctionalAccess.reset();
        return true;
    }
    return s_cachedFunctionalAccess == true;
}

void MicrophonePermission::requestSystemAccess(std::function<void(bool)> completion)
{
    // Nobody is asked on Linux: opening the input is the answer. A failure leaves the question
    // open (the server may simply not run yet); there is no "denied" to remember.
    inBackground([completion = std::move(completion)] {
        const bool granted = openDefaultInput();
        if (granted)
            s_systemStatus = SystemStatus::granted;
        // The completion runs on the pool thread. Callers that touch main-thread state post
        // themselves over, as askSystemThenComplete() and probe() do.
        complete(completion, granted);
    });
}

bool MicrophonePermission::requestAccess()
{
    const SystemStatus status = systemStatus();
    if (status == SystemStatus::granted) {
        s_cachedFunctionalAccess.reset();
        return true;
    }
    if (s_cachedFunctionalAccess == true)
        return true;
    if (status == SystemStatus::denied)
        return false;
    // Returns before the answer is in: the first call gives false even if the input opens a moment
    // later, and a later call sees the stored grant.
    requestSystemAccess({});
    return false;
}

void MicrophonePermission::ensureAccess(std::function<void(bool)> completion)
{
    if (isAuthorized()) {
        PermissionsStore::recordCurrentState();
        complete(completion, true);
        return;
    }
    // An undetermined status normally leads to a plain request. When the store says the microphone
    // must be toggled again, the functional probe runs instead and opens the settings if it fails.
    if (systemStatus() != SystemStatus::denied) {
        if (!PermissionsStore::needsMicRetoggle()) {
            askSystemThenComplete(std::move(completion));
        } else {
            tryFunctionalAccessThenComplete(true, std::move(completion));
        }
        return;
    }
    // After a denial only the functional probe is left, and the settings open only when toggling
    // again is what the store calls for.
    tryFunctionalAccessThenComplete(PermissionsStore::needsMicRetoggle(), std::move(completion));
}

void MicrophonePermission::askSystemThenComplete(std::function<void(bool)> completion)
{
    requestSystemAccess([completion = std::move(completion)](bool granted) {
        // Moves to the main thread first, because the cached result may be changed only there.
        onMainThread([completion, granted] {
            PermissionsStore::recordCurrentState();
            if (granted)
                s_cachedFunctionalAccess.reset();
            complete(completion, granted);
        });
    });
}

// True means the request is under way and `completion` will get its result. False means nothing
// was started and `completion` will not be called, so the caller has to carry on itself.
bool MicrophonePermission::askOnceIfNeverGranted(const std::function<void(bool)> &completion)
{
    if (s_askedOnce || isAuthorized() || systemStatus() != SystemStatus::undetermined || AppCodeSignature::isAdHoc()
        || UserDefaults::shared().boolValue(PermissionsStore::micEverGrantedKey))
        return false;
    // Set before the request starts, so a second call while the first is still pending does not
    // ask again.
    s_askedOnce = true;
    askSystemThenComplete(completion);
    return true;
}

void MicrophonePermission::tryFunctionalAccessThenComplete(
    bool openSettingsOnFailure, std::function<void(bool)> completion)
{
    runFunctionalProbe([openSettingsOnFailure, completion = std::move(completion)](bool ok) {
        if (ok) {
            PermissionsStore::recordCurrentState();
        } else if (openSettingsOnFailure) {
            openSystemSettings();
            MurmelaLog::error(
                QStringLiteral("Dictation blocked: mic TCC stale — rebind Murmela in System Settings → Microphone"));
        }
        complete(completion, ok);
    });
}

void MicrophonePermission::runFunctionalProbe(std::function<void(bool)> completion)
{
    {
        const std::lock_guard lock(s_probeLock);
        // One probe at a time, so that two do not compete for the input. A second caller does not
        // wait for the running one: it gets the cached answer, which is false until a success has
        // been stored.
        if (s_probeInFlight) {
            onMainThread(
                [completion = std::move(completion)] { complete(completion, s_cachedFunctionalAccess == true); });
            return;
        }
        s_probeInFlight = true;
    }
    inBackground([completion = std::move(completion)] {
        const bool result = functionalMicrophoneAccess();
        {
            // Released under the same lock as the test above, whatever the result, or no later
            // probe could start.
            const std::lock_guard lock(s_probeLock);
            s_probeInFlight = false;
        }
        onMainThread([completion, result] {
            // Only a success is stored; a failure leaves the cached value as it was.
            if (result) {
                s_cachedFunctionalAccess = true;
                MurmelaLog::info(QStringLiteral("Mic functional access OK (TCC flag false — adhoc dev build)"));
            }
            complete(completion, result);
        });
    });
}

bool MicrophonePermission::functionalMicrophoneAccess()
{
    // Without an ad hoc signature or an earlier grant, the answer is no without opening the input.
    if (!AppCodeSignature::isAdHoc() && !UserDefaults::shared().boolValue(PermissionsStore::micEverGrantedKey))
        return false;
    if (openDefaultInput())
        return true;
    // A second, fresh attempt, as a device that was just released may need a moment.
    return openDefaultInput();
}

void MicrophonePermission::reprobe(std::function<void(bool)> completion)
{
    // The old result is discarded first, so a success from before cannot stand in for this probe's
    // answer.
    s_cachedFunctionalAccess.reset();
    if (systemStatus() == SystemStatus::granted) {
        complete(completion, true);
        return;
    }
    if (AppCodeSignature::isAdHoc() || UserDefaults::shared().boolValue(PermissionsStore::micEverGrantedKey)) {
        // The status is read again at the end, as a system request running alongside may have been
        // granted during the probe.
        runFunctionalProbe([completion = std::move(completion)](
                               bool ok) { complete(completion, ok || systemStatus() == SystemStatus::granted); });
        return;
    }
    complete(completion, false);
}

// Unlike ensureAccess(), this neither records the state in the store nor opens the settings; it
// only asks and reports on the main thread.
void MicrophonePermission::probe(std::function<void(bool)> completion)
{
    if (isAuthorized()) {
        complete(completion, true);
        return;
    }
    requestSystemAccess([completion = std::move(completion)](
                            bool granted) { onMainThread([completion, granted] { complete(completion, granted); }); });
}

bool MicrophonePermission::openSystemSettings()
{
    const auto settings = AudioPlatform::soundSettings();
    // False when the platform offers no sound settings or they did not open.
    return settings && settings->openInputSettings();
}

} // namespace murmela
