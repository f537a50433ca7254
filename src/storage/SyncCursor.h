#pragma once

#include <optional>

#include <QRegularExpression>
#include <QString>

// The stored text of a sync cursor (a version number in sync_meta).
namespace murmela::SyncCursor {

// A decimal 64-bit integer with an optional sign and nothing else; 0 for any other text,
// no text, or a number beyond 64 bits.
inline qint64 parse(const std::optional<QString> &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !decimal.match(*text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace murmela::SyncCursor
