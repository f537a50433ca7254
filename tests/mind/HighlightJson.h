/*
 * Builds the JSON of one highlight with its constant fields filled in, so a test states just the
 * id, source, colour and note it cares about.
 */
#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

namespace murmela::test {

// A highlight of notebook "n1" as the service sends it, quoting "Quote <id>".
inline QJsonObject highlightJson(const QString &id, const std::optional<QString> &sourceID, const QString &color,
    const std::optional<QString> &note = {})
{
    QJsonObject object {{QStringLiteral("id"), id}, {QStringLiteral("notebook_id"), QStringLiteral("n1")},
        {QStringLiteral("kind"), QStringLiteral("text_span")}, {QStringLiteral("quote"), QStringLiteral("Quote ") + id},
        {QStringLiteral("color"), color}, {QStringLiteral("created_from"), QStringLiteral("source_select")},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
    // An absent value leaves the key out instead of sending null, while an empty string that is
    // present is still inserted.
    if (sourceID)
        object.insert(QStringLiteral("source_id"), *sourceID);
    if (note)
        object.insert(QStringLiteral("note"), *note);
    return object;
}

} // namespace murmela::test
