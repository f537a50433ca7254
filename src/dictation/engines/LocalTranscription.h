#pragma once

#include <QList>
#include <QString>

namespace murmela {

// A stretch of speech in milliseconds from the start of the file; its text is trimmed and never empty.
struct LocalPauseSegment
{
    qint64 startMS = 0;
    qint64 endMS = 0;
    QString text;

    bool operator==(const LocalPauseSegment &) const = default;
};

// The on-device transcription of one file: trimmed, non-empty text and its segments in order.
struct LocalTranscription
{
    QString text;
    QList<LocalPauseSegment> pauseSegments;
};

} // namespace murmela
