/*
 * Reads a chat step from loosely typed JSON.
 */
#include "mind/records/ChatRecords.h"

#include <QJsonObject>

namespace murmela::MindClient {

std::optional<ChatStep> ChatStep::fromStreamMember(const QJsonValue &step)
{
    // toObject() gives an empty object for anything that is not one, so null or an array fails the
    // id check below and yields no step.
    const QJsonObject object = step.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString())
        return std::nullopt;
    const auto text = [&](const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    return ChatStep {id.toString(), text("label"), text("detail")};
}

} // namespace murmela::MindClient
