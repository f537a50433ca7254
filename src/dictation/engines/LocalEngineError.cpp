/*
 * Maps on-device error kinds to string-table keys; Busy and Cancelled share one.
 */
#include "dictation/engines/LocalEngineError.h"

namespace murmela {

QString LocalEngineError::textKey(Kind kind)
{
    switch (kind) {
    case Kind::NotReady:
        return QStringLiteral("offline.failed");
    case Kind::EmptyResult:
        return {};
    case Kind::Timeout:
        return QStringLiteral("notify.localTranscriptionTimeout.body");
    case Kind::Busy:
    case Kind::Cancelled:
        return QStringLiteral("notify.busy.body");
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return {};
}

} // namespace murmela
