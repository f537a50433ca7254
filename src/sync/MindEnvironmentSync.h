#pragma once

#include <optional>
#include <tuple>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// The typed form of the service's "mind_environment_prefs" object, as the preferences pull
// decodes it: strict types, and only "overrides" is looked at.
struct MindEnvironmentPrefsRemote
{
    struct BackgroundRef
    {
        std::optional<qint64> version;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("version", &BackgroundRef::version)};
        }
    };

    struct Overrides
    {
        std::optional<qint64> textureIntensity;
        std::optional<qint64> effectIntensity;
        std::optional<qint64> glassBlur;
        std::optional<double> panelOpacity;
        std::optional<double> textScale;
        std::optional<QString> font;
        std::optional<QString> density;
        std::optional<QString> background;
        std::optional<QString> accent;
        std::optional<QString> body;
        std::optional<qint64> imageBlur;
        std::optional<double> imageDim;
        std::optional<QString> imagePosition;
        std::optional<BackgroundRef> backgroundImageRef;

        static auto jsonFields()
        {
            using namespace json;
            using O = Overrides;
            return std::tuple {field("textureIntensity", &O::textureIntensity),
                field("effectIntensity", &O::effectIntensity), field("glassBlur", &O::glassBlur),
                field("panelOpacity", &O::panelOpacity), field("textScale", &O::textScale), field("font", &O::font),
                field("density", &O::density), field("background", &O::background), field("accent", &O::accent),
                field("body", &O::body), field("imageBlur", &O::imageBlur), field("imageDim", &O::imageDim),
                field("imagePosition", &O::imagePosition), field("backgroundImageRef", &O::backgroundImageRef)};
        }
    };

    std::optional<Overrides> overrides;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("overrides", &MindEnvironmentPrefsRemote::overrides)};
    }
};

// The names under which the Mind environment's unconfirmed changes are marked (see
// PreferenceSyncMarks): one for the look overrides, one per layout member.
namespace MindEnvironmentMarks {
inline constexpr const char *kPrefix = "mind_environment_prefs/";
QString overrides();
QString layoutMember(const QString &member);
} // namespace MindEnvironmentMarks

// The Mind environment's read-merge-write pushes into the "mind" preference domain. Each reads
// the stored "mind_environment_prefs" object, changes only its own members and writes the whole
// object back, so that what another device, the other push or the service wrote survives. One
// cycle runs at a time. They never throw; a push that cannot read or write is dropped, and its
// change stays marked until a later push is accepted. Main thread; nothing is logged.
namespace SyncService {

// Sets the keys of `patch` in "overrides", then deletes those in `removeKeys`.
QCoro::Task<void> pushMindEnvironmentOverrides(
    QString baseURL, QString token, QJsonObject patch, QStringList removeKeys);
// Replaces the top-level members of `topLevelPatch` whole.
QCoro::Task<void> pushMindEnvironmentLayoutMerge(QString baseURL, QString token, QJsonObject topLevelPatch);

} // namespace SyncService

} // namespace murmela
