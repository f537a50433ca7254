/*
 * Joins times and speaker or excerpt into identity strings, so equal values share one; a missing
 * speaker leaves a trailing dash, as in "0-900-".
 */
#include "meetings/client/MeetingsRecords.h"

namespace murmela::MeetingsClient {

QString TranscriptSegment::identity() const
{
    return QString::number(start_ms) + u'-' + QString::number(end_ms) + u'-' + speaker_id.value_or(QString());
}

QString AskCitation::identity() const
{
    return QString::number(start_ms) + u'-' + QString::number(end_ms) + u'-' + excerpt;
}

} // namespace murmela::MeetingsClient
