#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "base/RawValues.h"
#include "sync/MindAppearanceSink.h"

namespace murmela {

// Which scope a chosen reading style applies to.
enum class MindEnvironmentScope { global, notebook, reading };
MURMELA_RAW_VALUES(MindEnvironmentScope, {MindEnvironmentScope::global, "global"},
    {MindEnvironmentScope::notebook, "notebook"}, {MindEnvironmentScope::reading, "reading"})

// The day and night rule: a light and a dark reading style, by the desktop's appearance or by the hour.
struct MindEnvironmentAutomationRule
{
    bool enabled = false;
    bool followSystem = true;
    MindReadingStyleId lightStyleId = MindReadingStyleId::Default;
    MindReadingStyleId darkStyleId = MindReadingStyleId::Navy;
    int darkFromHour = 20;
    int lightFromHour = 7;

    bool operator==(const MindEnvironmentAutomationRule &) const = default;
};

// The layout half of the Mind environment that follows the account: the members of the account's
// "mind_environment_prefs" object beside "overrides".
struct MindEnvironmentRemotePrefs
{
    MindEnvironmentScope scope = MindEnvironmentScope::global;
    QMap<QString, MindReadingStyleId> notebookStyles;
    // In the order they were added; duplicates are kept.
    QList<MindReadingStyleId> favorites;
    bool focusMode = false;
    bool presentationMode = false;
    MindEnvironmentAutomationRule automation;

    bool operator==(const MindEnvironmentRemotePrefs &) const = default;

    // The layout members, in the order they are written.
    static const QStringList &memberKeys();

    // The record of a pulled value; never fails: wrong types and unknown styles take the defaults
    // or are dropped, hours are clamped to 0 to 23, and anything but an object gives the defaults.
    static MindEnvironmentRemotePrefs parse(const QJsonValue &value);
    // The automation rule with its six keys.
    QJsonObject automationDictionary() const;
    // One layout member as the account keeps it ("scope", "favorites"...); undefined for other keys.
    QJsonValue member(const QString &key) const;
    // Every layout member.
    QJsonObject toJson() const;

    // The automated style at `now`, or none while the automation is off. `appearsDark` is the
    // application's appearance, asked only when the rule follows the system.
    std::optional<MindReadingStyleId> resolveAutomatedStyle(const QDateTime &now, bool appearsDark) const;
    // The style in force: the automated one, else the notebook's in notebook scope, else `globalStyleId`.
    MindReadingStyleId resolvedStyleId(MindReadingStyleId globalStyleId, const std::optional<QString> &notebookId,
        const QDateTime &now, bool appearsDark) const;
    // The same at this moment, with the application's current appearance. Main thread.
    MindReadingStyleId resolvedStyleId(
        MindReadingStyleId globalStyleId, const std::optional<QString> &notebookId) const;
};

} // namespace murmela
