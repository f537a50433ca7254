/*
 * Strips slashes by moving two indexes inward.
 */
#include "base/Urls.h"

namespace murmela::Urls {

QString trimmedSlashes(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u'/')
        ++start;
    // For "//", start is already 2 here, so the result is empty.
    while (end > start && text.at(end - 1) == u'/')
        --end;
    return text.mid(start, end - start);
}

} // namespace murmela::Urls
