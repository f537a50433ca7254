/*
 * Stores notification and update settings as text in the user defaults and assembles them into a
 * JSON object. Each getter normalizes what it reads, so callers do not depend on how the stored
 * text was written. cloudPatch() goes through the same getters, while its category switches come
 * from the caller.
 */
#include "foundation/NotifySettingsStore.h"

#include <optional>

#include <QRegularExpression>

#include "base/UserDefaults.h"

namespace murmela {

namespace {

// A decimal integer: an optional sign, then ASCII digits only.
std::optional<int> decimal(const QString &text)
{
    // toInt() alone also accepts blanks around the digits; the pattern refuses them, so "22: 30"
    // is no valid time.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits alone do not ensure a fit: a number too large for int fails here and gives no value.
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// These strings are built during static initialization, so static initializers in other source
// files cannot rely on them.
const QString NotifySettingsStore::pressureKey = QStringLiteral("murmela.notify_pressure");
const QString NotifySettingsStore::quietStartKey = QStringLiteral("murmela.notify_quiet_start");
const QString NotifySettingsStore::quietEndKey = QStringLiteral("murmela.notify_quiet_end");
const QString NotifySettingsStore::updatePolicyKey = QStringLiteral("murmela.update_policy");

NotifyPressure NotifySettingsStore::pressure()
{
    return normalizeNotifyPressure(UserDefaults::shared().stringValue(pressureKey));
}

void NotifySettingsStore::setPressure(NotifyPressure pressure)
{
    UserDefaults::shared().setValue(pressureKey, toRaw(pressure));
}

QString NotifySettingsStore::quietStart()
{
    return normalizeHHMM(UserDefaults::shared().stringValue(quietStartKey));
}

QString NotifySettingsStore::quietEnd()
{
    return normalizeHHMM(UserDefaults::shared().stringValue(quietEndKey));
}

void NotifySettingsStore::setQuietStart(const QString &text)
{
    // Invalid text replaces the earlier time with an empty one, which is enough to make
    // inQuietHours() return false.
    UserDefaults::shared().setValue(quietStartKey, normalizeHHMM(text));
}

void NotifySettingsStore::setQuietEnd(const QString &text)
{
    UserDefaults::shared().setValue(quietEndKey, normalizeHHMM(text));
}

UpdatePolicy NotifySettingsStore::updatePolicy()
{
    return normalizeUpdatePolicy(UserDefaults::shared().stringValue(updatePolicyKey));
}

void NotifySettingsStore::setUpdatePolicy(UpdatePolicy policy)
{
    UserDefaults::shared().setValue(updatePolicyKey, toRaw(policy));
}

QString NotifySettingsStore::normalizeHHMM(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QStringList pieces = trimmed.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // "7:" leaves one piece and "7:30:00" three, so both are refused.
    if (pieces.size() != 2)
        return {};
    const std::optional<int> hour = decimal(pieces.at(0));
    const std::optional<int> minute = decimal(pieces.at(1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return {};
    // Padding turns " 7:5 " into "07:05"; equal times thus become equal strings, which
    // inQuietHours() relies on when it compares both ends.
    return QStringLiteral("%1:%2").arg(*hour, 2, 10, QLatin1Char('0')).arg(*minute, 2, 10, QLatin1Char('0'));
}

QJsonObject NotifySettingsStore::cloudPatch(const NotificationPreferences &categories)
{
    QJsonObject switches;
    const QMap<QString, bool> payload = categories.cloudPayload();
    for (auto it = payload.cbegin(); it != payload.cend(); ++it)
        switches.insert(it.key(), it.value());
    // Each getter reads the defaults separately, so a setting changed meanwhile can appear beside
    // older values.
    return {
        {QStringLiteral("notify_pressure"), toRaw(pressure())},
        {QStringLiteral("notify_quiet_start"), quietStart()},
        {QStringLiteral("notify_quiet_end"), quietEnd()},
        {QStringLiteral("update_policy"), toRaw(updatePolicy())},
        {QStringLiteral("notify_categories"), switches},
    };
}

} // namespace murmela
