#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/MindReadingStyleId.h"

namespace murmela {

// What the preference syncs read from and write to the Mind appearance's stores (the reading
// style and the workspace environment). Until the Mind appearance installs its own, a stand-in
// answers that it keeps nothing. Main thread.
class MindAppearanceSink
{
public:
    virtual ~MindAppearanceSink() = default;

    // The installed sink, or the registry of the handlers below.
    static MindAppearanceSink &shared();
    // Installs `sink` whole (tests); none puts the registry back.
    static void install(std::shared_ptr<MindAppearanceSink> sink);

    // False for the stand-in: nothing pulled is kept and nothing is there to push.
    virtual bool keepsAppearance() const = 0;

    // The chosen reading style; none when no store keeps one.
    virtual std::optional<MindReadingStyleId> readingStyle() const = 0;
    // A pulled reading style: ends any preview and chooses `style` when it differs. False when
    // nothing was stored.
    virtual bool applyPulledReadingStyle(MindReadingStyleId style) = 0;

    // The pulled "mind_environment_prefs" object: its layout members and, when "overrides" is an
    // object, those look overrides. A member absent from `prefs` keeps its local value. False when
    // nothing was stored.
    virtual bool applyRemotePrefsObject(const QJsonObject &prefs) = 0;
    // Finishes a background image upload or delete that an earlier attempt did not; every pull
    // asks, before any download. Never throws.
    virtual QCoro::Task<void> retryBackgroundTransfers(QString /*baseURL*/, QString /*token*/) { co_return; }
    // Fetches the service's background image when `ref`'s "version" is newer than the one held.
    // Never throws.
    virtual QCoro::Task<void> downloadBackgroundIfNeeded(QString baseURL, QString token, QJsonObject ref) = 0;

    // The current look overrides as the overrides push sends them; none without a store.
    virtual std::optional<QJsonObject> remoteOverridePatch() const = 0;
    // The current value of one layout member ("scope", "automation"...); none without a store.
    virtual std::optional<QJsonValue> remoteLayoutMember(const QString &name) const = 0;
};

// The Mind appearance's part in the preference sync for the reading style: what a push sends as
// "mind_environment_id" and what a pull chose. Main thread.
class MindReadingStyleHandler
{
public:
    virtual ~MindReadingStyleHandler() = default;
    virtual MindReadingStyleId readingStyle() const = 0;
    virtual void applyPulledReadingStyle(MindReadingStyleId style) = 0;
};

// The Mind appearance's part for the environment object "mind_environment_prefs" and its
// background image; the calls of MindAppearanceSink of the same names. Main thread.
class MindEnvironmentHandler
{
public:
    virtual ~MindEnvironmentHandler() = default;
    virtual void applyRemotePrefsObject(const QJsonObject &prefs) = 0;
    virtual QCoro::Task<void> retryBackgroundTransfers(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> downloadBackgroundIfNeeded(QString baseURL, QString token, QJsonObject ref) = 0;
    virtual QJsonObject remoteOverridePatch() const = 0;
    virtual std::optional<QJsonValue> remoteLayoutMember(const QString &name) const = 0;
};

// The registry behind MindAppearanceSink::shared(): each store of the Mind appearance installs
// its handler at start, so that the sync service never needs their headers. A part without a
// handler keeps nothing and offers nothing.
namespace MindPreferenceHandlers {
// None removes the handler.
void installReadingStyle(std::shared_ptr<MindReadingStyleHandler> handler);
void installEnvironment(std::shared_ptr<MindEnvironmentHandler> handler);
} // namespace MindPreferenceHandlers

} // namespace murmela
