/*
 * Keeps one transcript for the whole process in a function-local static, created on first use;
 * readers get their own QString.
 */
#include "dictation/session/LastTranscriptStore.h"

namespace murmela {

namespace {

QString &stored()
{
    static QString text;
    return text;
}

} // namespace

QString LastTranscriptStore::text()
{
    return stored();
}

void LastTranscriptStore::update(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        stored() = trimmed;
}

} // namespace murmela
