#pragma once

#include <QString>
#include <QStringList>

namespace murmela {

// The meetings folder (~/.murmela/meetings, 0700) and its WAV files (0600), one per recorded
// meeting. The blocking calls may run on any thread.
class MeetingAudioStore final
{
public:
    MeetingAudioStore() = delete;

    struct Ingested
    {
        QString relpath; // "<id>.wav"
        qint64 durationMS = 0;
        QString sha256; // 64 lower-case hex digits
    };

    // The folder, created when missing (a failure shows in the writes that follow).
    static QString directory();
    // Where a running recording's segments go: segments/<id>/ inside the folder.
    static QString segmentsDirectory(const QString &sessionID);
    // Whether `id` can name files in the folder (no separators, not "." or "..").
    static bool isUsableID(const QString &id);

    // Joins `segments` (16 kHz mono 16-bit WAVs, in recording order) into "<id>.wav": one header
    // sized for all of them, then each one's samples. Written beside and renamed into place, so a
    // failure leaves any earlier file of that id whole; hashed as it is written. Throws Error with
    // the reason (a segment that is not such a WAV, a read or write failure).
    static Ingested ingestSegments(const QStringList &segments, const QString &id);
    // The recorder's WAV segments in `folder`, oldest first (by time written, then name); a file
    // too short for its header or of another format is left out.
    static QStringList segmentFiles(const QString &folder);
    // The duration a WAV's header and length give; 0 when it is no PCM WAV or holds no samples.
    static qint64 durationMilliseconds(const QString &path);
};

} // namespace murmela
