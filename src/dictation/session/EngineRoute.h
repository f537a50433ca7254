#pragma once

#include <optional>

#include <QString>

#include "base/Error.h"
#include "foundation/config/ConfigEnums.h"

namespace murmela {

class DictationCoordinator;

// What the engine decisions of a starting dictation read, taken at one moment.
struct EngineRouteInputs
{
    EngineMode mode = EngineMode::Auto;
    bool localModelAvailable = false; // the model's folder is there, or the engine is ready
    bool modelReady = false; // the model is loaded
    bool online = true;
    bool reachable = true;
    std::optional<qint64> secondsSinceProbe; // none: never probed
    bool signedInWithSession = false; // signed in and a refresh token stored
    bool canUseCloud = false;
    bool skipCloud = false;
    bool manualTest = false;
    bool selfTestHud = false; // started with "--self-test-hud"

    /// The inputs of `coordinator`'s current session from the shared stores (main thread).
    static EngineRouteInputs current(DictationCoordinator &coordinator);
};

// Which engine a dictation is expected to use, decided before a word is transcribed.
namespace EngineRoute {

/// Whether the HUD names the cloud engine; mode local never does.
bool usesCloudLabel(const EngineRouteInputs &in);
/// The HUD's engine label: the text of "engine.cloud" or "engine.local".
QString label(const EngineRouteInputs &in);
/// Whether the session needs the on-device engine, so its model must be ready.
bool needsLocalEngine(const EngineRouteInputs &in);
/// Whether the recording is streamed live to the cloud engine.
bool shouldUseLiveCloud(const EngineRouteInputs &in);

} // namespace EngineRoute

// Why the cloud engine is refused; the descriptions are fixed English texts.
class EngineRouteError final : public Error
{
public:
    enum class Kind { networkRequired = 1, authRequired };

    static const QString domainName; // "EngineRouteError"

    explicit EngineRouteError(Kind kind);

    Kind kind() const noexcept { return m_kind; }
    bool operator==(const EngineRouteError &other) const noexcept { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace murmela
