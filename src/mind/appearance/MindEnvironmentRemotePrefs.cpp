/*
 * Turns the account's layout object into a typed record and back, and decides from that record
 * which reading style is in force. Parsing takes each member on its own, so one bad value leaves
 * the others intact. Writing goes through member(), which toJson() calls for each name in
 * memberKeys(), so a single member and the whole object are encoded alike. The style choice tries
 * the automation rule first, then the notebook's own style, then the global one.
 */
#include "mind/appearance/MindEnvironmentRemotePrefs.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>

#include "foundation/appearance/AppearanceStore.h"

namespace murmela {

namespace {

std::optional<MindReadingStyleId> styleOf(const QJsonValue &value)
{
    return MindReadingStyleIdRawValues.value(value);
}

// Only a whole number counts; 20.5 and "20" take the default.
int hourOf(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // Infinity equals its own floor, so the whole-number test alone would let it through.
    if (!std::isfinite(number) || std::floor(number) != number)
        return fallback;
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined: 1e12 becomes 23 and -3 becomes 0.
    return int(std::clamp(number, 0.0, 23.0));
}

QList<MindReadingStyleId> styleIdList(const QJsonValue &value)
{
    QList<MindReadingStyleId> styles;
    // toArray() gives an empty array for a value of another type, so a missing list yields no
    // styles. An unknown entry is skipped, while the order and the repeats of the others stay.
    for (const QJsonValue &element : value.toArray()) {
        if (const auto style = styleOf(element))
            styles.append(*style);
    }
    return styles;
}

MindEnvironmentAutomationRule ruleOf(const QJsonValue &value)
{
    // The fallbacks below equal the struct's initial values, so a missing rule and an empty object
    // give the same result: off, following the system, dark from 20, light from 7. Change the two
    // together.
    MindEnvironmentAutomationRule rule;
    if (!value.isObject())
        return rule;
    const QJsonObject object = value.toObject();
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    rule.enabled = enabled.isBool() && enabled.toBool();
    const QJsonValue follow = object.value(QStringLiteral("followSystem"));
    rule.followSystem = follow.isBool() ? follow.toBool() : true;
    rule.lightStyleId = styleOf(object.value(QStringLiteral("lightStyleId"))).value_or(MindReadingStyleId::Default);
    rule.darkStyleId = styleOf(object.value(QStringLiteral("darkStyleId"))).value_or(MindReadingStyleId::Navy);
    rule.darkFromHour = hourOf(object.value(QStringLiteral("darkFromHour")), 20);
    rule.lightFromHour = hourOf(object.value(QStringLiteral("lightFromHour")), 7);
    return rule;
}

} // namespace

const QStringList &MindEnvironmentRemotePrefs::memberKeys()
{
    // A name added here needs a branch in member() too; otherwise toJson() inserts an undefined
    // value, which QJsonObject treats as removing the key.
    static const QStringList keys {QStringLiteral("scope"), QStringLiteral("notebookStyles"),
        QStringLiteral("favorites"), QStringLiteral("focusMode"), QStringLiteral("presentationMode"),
        QStringLiteral("automation")};
    return keys;
}

MindEnvironmentRemotePrefs MindEnvironmentRemotePrefs::parse(const QJsonValue &value)
{
    MindEnvironmentRemotePrefs prefs;
    if (!value.isObject())
        return prefs;
    const QJsonObject object = value.toObject();
    prefs.scope = MindEnvironmentScopeRawValues.value(object.value(QStringLiteral("scope")))
                      .value_or(MindEnvironmentScope::global);
    const QJsonValue focus = object.value(QStringLiteral("focusMode"));
    prefs.focusMode = focus.isBool() && focus.toBool();
    const QJsonValue presentation = object.value(QStringLiteral("presentationMode"));
    prefs.presentationMode = presentation.isBool() && presentation.toBool();
    prefs.favorites = styleIdList(object.value(QStringLiteral("favorites")));
    const QJsonObject styles = object.value(QStringLiteral("notebookStyles")).toObject();
    for (auto it = styles.constBegin(); it != styles.constEnd(); ++it) {
        // An entry with an unknown style is dropped instead of given a default, so that notebook
        // falls through to the global style in resolvedStyleId().
        if (const auto style = styleOf(it.value()))
            prefs.notebookStyles.insert(it.key(), *style);
    }
    prefs.automation = ruleOf(object.value(QStringLiteral("automation")));
    return prefs;
}

QJsonObject MindEnvironmentRemotePrefs::automationDictionary() const
{
    return {{QStringLiteral("enabled"), automation.enabled}, {QStringLiteral("followSystem"), automation.followSystem},
        {QStringLiteral("lightStyleId"), toRaw(automation.lightStyleId)},
        {QStringLiteral("darkStyleId"), toRaw(automation.darkStyleId)},
        {QStringLiteral("darkFromHour"), automation.darkFromHour},
        {QStringLiteral("lightFromHour"), automation.lightFromHour}};
}

QJsonValue MindEnvironmentRemotePrefs::member(const QString &key) const
{
    if (key == u"scope")
        return toRaw(scope);
    if (key == u"notebookStyles") {
        QJsonObject styles;
        for (auto it = notebookStyles.constBegin(); it != notebookStyles.constEnd(); ++it)
            styles.insert(it.key(), toRaw(it.value()));
        return styles;
    }
    if (key == u"favorites") {
        QJsonArray list;
        for (const MindReadingStyleId style : favorites)
            list.append(toRaw(style));
        return list;
    }
    if (key == u"focusMode")
        return focusMode;
    if (key == u"presentationMode")
        return presentationMode;
    if (key == u"automation")
        return automationDictionary();
    return QJsonValue(QJsonValue::Undefined);
}

QJsonObject MindEnvironmentRemotePrefs::toJson() const
{
    QJsonObject object;
    for (const QString &key : memberKeys())
        object.insert(key, member(key));
    return object;
}

std::optional<MindReadingStyleId> MindEnvironmentRemotePrefs::resolveAutomatedStyle(
    const QDateTime &now, bool appearsDark) const
{
    if (!automation.enabled)
        return std::nullopt;
    if (automation.followSystem)
        return appearsDark ? automation.darkStyleId : automation.lightStyleId;
    // The rule's hours are local ones, so `now` is converted first, whatever time zone it carries.
    const int h = now.toLocalTime().time().hour();
    const int d = automation.darkFromHour;
    const int l = automation.lightFromHour;
    // darkFromHour is the first hour of night, lightFromHour the first hour of day.
    const bool night = l >= d ? (d <= h && h < l) : (h >= d || h < l);
    // Dark from 20 and light from 7 wraps midnight: 23 and 6 are night, 7 and 19 are day. Dark
    // from 1 and light from 6 stays within one day: hours 1 to 5 are night. Equal hours make the
    // night empty, so the light style holds all day.
    return night ? automation.darkStyleId : automation.lightStyleId;
}

MindReadingStyleId MindEnvironmentRemotePrefs::resolvedStyleId(MindReadingStyleId globalStyleId,
    const std::optional<QString> &notebookId, const QDateTime &now, bool appearsDark) const
{
    if (const auto automated = resolveAutomatedStyle(now, appearsDark))
        return *automated;
    // The reading scope has no branch of its own and ends at the global style, as does a notebook
    // without an entry.
    if (scope == MindEnvironmentScope::notebook && notebookId) {
        const auto it = notebookStyles.constFind(*notebookId);
        if (it != notebookStyles.constEnd())
            return it.value();
    }
    return globalStyleId;
}

MindReadingStyleId MindEnvironmentRemotePrefs::resolvedStyleId(
    MindReadingStyleId globalStyleId, const std::optional<QString> &notebookId) const
{
    return resolvedStyleId(globalStyleId, notebookId, QDateTime::currentDateTime(), AppearanceStore::shared().isDark());
}

} // namespace murmela
