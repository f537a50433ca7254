/*
 * Maps writing tones to and from the texts used outside the record. Both payload directions walk
 * the same table of keys and member pointers, so what remotePayload writes, fromRemotePayload
 * reads back. styleKey goes its own way and picks one row by application category.
 */
#include "foundation/config/WritingStylePreferences.h"

#include <array>
#include <utility>

namespace murmela {

namespace {

using Row = WritingStyleTone WritingStylePreferences::*;

// The payload keys beside the rows they carry, in payload order.
const std::array<std::pair<const char *, Row>, 4> &payloadRows()
{
    // A row added here is written and read alike, because both payload loops use this table.
    static const std::array<std::pair<const char *, Row>, 4> rows {{
        {"style_personal", &WritingStylePreferences::personal},
        {"style_work", &WritingStylePreferences::work},
        {"style_email", &WritingStylePreferences::email},
        {"style_other", &WritingStylePreferences::other},
    }};
    return rows;
}

} // namespace

QString WritingStylePreferences::styleKey(const QString &appCategory) const
{
    // "code" has no row of its own, so it is answered before the rows. Case matters: "Email" falls
    // through to the other row.
    if (appCategory == QLatin1String("code"))
        return QStringLiteral("code");
    if (appCategory == QLatin1String("email"))
        return toRaw(email);
    if (appCategory == QLatin1String("personal") || appCategory == QLatin1String("chat"))
        return toRaw(personal);
    if (appCategory == QLatin1String("work"))
        return toRaw(work);
    return toRaw(other);
}

QMap<QString, QString> WritingStylePreferences::remotePayload() const
{
    QMap<QString, QString> payload;
    for (const auto &[key, row] : payloadRows())
        payload.insert(QString::fromLatin1(key), toRaw(this->*row));
    return payload;
}

WritingStylePreferences WritingStylePreferences::fromRemotePayload(const QJsonObject &payload)
{
    const WritingStylePreferences defaults;
    WritingStylePreferences result;
    // A missing or non-text value reads as an empty string, which is no tone's raw value, so the
    // row's default applies. With only "style_work" set to "casual", work and personal are Casual,
    // email and other Formal.
    for (const auto &[key, row] : payloadRows())
        result.*row = fromRaw(payload.value(QLatin1String(key)).toString(), defaults.*row);
    return result;
}

} // namespace murmela
