/*
 * Answers the format list and the single-format lookup from contents(), so a subclass that
 * overrides neither reads every format's data on each call.
 */
#include "platform/Pasteboard.h"

namespace murmela {

Pasteboard::~Pasteboard() = default;

QStringList Pasteboard::formats()
{
    QStringList result;
    for (const auto &format : contents().formats)
        result.append(format.first);
    return result;
}

// The first entry of that name wins; a format offered with no data looks the same as one not
// offered.
QByteArray Pasteboard::data(const QString &format)
{
    for (const auto &[name, bytes] : contents().formats)
        if (name == format)
            return bytes;
    return {};
}

} // namespace murmela
