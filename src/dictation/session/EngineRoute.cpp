/*
 * Turns the state around a starting dictation into yes-or-no answers about its engine.
 * EngineRouteInputs::current gathers settings, model, network, account and session flags into one
 * plain value, and the functions of EngineRoute judge from that value, so their answers for one
 * dictation agree with each other. The order of their tests matters, since an early return
 * overrules what follows. EngineRouteError carries the fixed texts for a refused cloud engine.
 */
#include "dictation/session/EngineRoute.h"

#include <QCoreApplication>

#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/session/DictationCoordinator.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

// A probe younger than this lets a recording stream live.
constexpr qint64 kLiveCloudProbeSeconds = 30;

bool probedWithin(const EngineRouteInputs &in, qint64 seconds)
{
    // Without a probe the answer is false. The limit itself is too old: with 30 seconds, 29 passes
    // and 30 does not.
    return in.secondsSinceProbe && *in.secondsSinceProbe < seconds;
}

} // namespace

EngineRouteInputs EngineRouteInputs::current(DictationCoordinator &c)
{
    const APIHealth &health = APIHealth::shared();
    const AuthStore &auth = c.authStore();
    EngineRouteInputs in;
    in.mode = c.configStore().config().engineMode;
    in.modelReady = ModelManager::shared().isReadySnapshot();
    // A ready model settles it, so the folder is looked up only when the model is not loaded.
    in.localModelAvailable
        = in.modelReady || !LocalEngine::shared().resolveLocalModelFolder(LocalEngine::kModelIdentifier).isEmpty();
    in.online = NetworkMonitor::shared().isOnline();
    in.reachable = health.isReachable();
    // Left empty when no check was made, which probedWithin reads as too old.
    if (health.lastCheck().isValid())
        in.secondsSinceProbe = health.lastCheck().secsTo(QDateTime::currentDateTimeUtc());
    in.signedInWithSession = auth.isLoggedIn() && auth.refreshToken().has_value();
    in.canUseCloud = auth.canUseCloud();
    in.skipCloud = c.skipCloudForSession;
    in.manualTest = c.isManualTest;
    in.selfTestHud = QCoreApplication::arguments().contains(QStringLiteral("--self-test-hud"));
    return in;
}

namespace EngineRoute {

bool usesCloudLabel(const EngineRouteInputs &in)
{
    if (in.skipCloud)
        return false;
    // With auto, an installed model always means the on-device engine.
    const bool cloudMode = in.mode == EngineMode::Cloud || (in.mode == EngineMode::Auto && !in.localModelAvailable);
    return cloudMode && in.online && in.reachable && in.signedInWithSession && in.canUseCloud;
}

QString label(const EngineRouteInputs &in)
{
    return AppLanguageStore::shared().t(usesCloudLabel(in) ? u"engine.cloud" : u"engine.local");
}

bool needsLocalEngine(const EngineRouteInputs &in)
{
    if (in.selfTestHud)
        return false;
    // Comes before the mode, so even mode Cloud needs the on-device engine once the cloud is
    // skipped or unreachable.
    if (in.skipCloud || !in.reachable)
        return true;
    switch (in.mode) {
    case EngineMode::Local:
        return true;
    case EngineMode::Auto:
        // Auto does without the on-device engine in one case: no local model, online and signed
        // in.
        return in.localModelAvailable || !in.online || !in.signedInWithSession;
    case EngineMode::Cloud:
        return false;
    }
    return false;
}

bool shouldUseLiveCloud(const EngineRouteInputs &in)
{
    if (in.manualTest || in.skipCloud || !in.canUseCloud)
        return false;
    // Auto with a local model transcribes on the device, so there is nothing to stream.
    if (in.mode == EngineMode::Auto && in.localModelAvailable)
        return false;
    return in.reachable && probedWithin(in, kLiveCloudProbeSeconds) && in.online
        && (in.mode == EngineMode::Auto || in.mode == EngineMode::Cloud);
}

} // namespace EngineRoute

const QString EngineRouteError::domainName = QStringLiteral("EngineRouteError");

namespace {

QString routeErrorText(EngineRouteError::Kind kind)
{
    switch (kind) {
    case EngineRouteError::Kind::networkRequired:
        return QStringLiteral("No internet connection");
    case EngineRouteError::Kind::authRequired:
        return QStringLiteral("Sign in to use cloud engine");
    }
    return {};
}

} // namespace

EngineRouteError::EngineRouteError(Kind kind)
    : Error(domainName, int(kind), routeErrorText(kind))
    , m_kind(kind)
{
}

} // namespace murmela
