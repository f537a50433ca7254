/*
 * Turns each tracked event into a compact JSON string and appends it to a capped list in the user
 * defaults, oldest first.
 */
#include "onboarding/OnboardingAnalytics.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "base/UserDefaults.h"

namespace murmela {

const QString OnboardingAnalytics::key = QStringLiteral("murmela.onboarding.analytics");

void OnboardingAnalytics::track(const QString &event, const QHash<QString, QString> &properties)
{
    UserDefaults &defaults = UserDefaults::shared();
    QJsonObject record;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        record.insert(it.key(), it.value());
    // Set after the properties, so that a property of the same name gives way.
    record.insert(QStringLiteral("event"), event);
    // UTC in whole seconds; events within one second are told apart by their place in the list.
    record.insert(QStringLiteral("ts"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    const QString variant = defaults.stringValue(QStringLiteral("murmela.onboarding.variant"));
    // With no variant stored, a caller's own "variant" property stays as given.
    if (defaults.contains(QStringLiteral("murmela.onboarding.variant")))
        record.insert(QStringLiteral("variant"), variant);

    const QVariant stored = defaults.value(key);
    // A missing value or one of another type counts as an empty list and is replaced below.
    QStringList list = stored.typeId() == QMetaType::QStringList ? stored.toStringList() : QStringList();
    list.append(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    if (list.size() > kCapacity)
        list.remove(0, list.size() - kCapacity);
    defaults.setValue(key, list);
}

} // namespace murmela
