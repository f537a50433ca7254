/*
 * Converts the HUD settings to and from JSON through the field list in the header, and counts the
 * enabled quick-menu actions.
 */
#include "foundation/config/HudConfig.h"

namespace murmela {

int HudQuickMenuActions::enabledCount() const
{
    int count = 0;
    // The switches are listed by hand; one added to the struct but not here goes uncounted.
    for (bool flag :
        {dictate, pasteLast, voiceNote, notes, scratchpad, mind, clipboard, voiceLibrary, insights, meetings, settings})
        count += flag ? 1 : 0;
    return count;
}

HudConfig HudConfig::fromJson(const QJsonObject &object, QStringList *defaulted)
{
    // This pass only reports; the values come from the decode below.
    if (defaulted) {
        QStringList missing, unreadable;
        json::findFallbacks<HudConfig>(object, &missing, &unreadable);
        for (const QString &key : unreadable)
            defaulted->append(key + QStringLiteral(" (unreadable)"));
        for (const QString &key : missing)
            defaulted->append(key + QStringLiteral(" (missing)"));
    }
    return json::decode<HudConfig>(object).value_or(HudConfig {});
}

QJsonObject HudConfig::toJson() const
{
    return json::encode(*this);
}

} // namespace murmela
