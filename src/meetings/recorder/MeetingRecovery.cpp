/*
 * Turns segment folders left behind by a recording that did not finish saving into listed
 * meetings. While a recording runs, writeDraft keeps what is known about it in its segments
 * folder; at the next start recoverInterrupted checks the folders against the index, joins the
 * unlisted ones on a worker, then fills in the details from readDraft back on the calling thread.
 * The index entry is written before the folder is deleted, so a start that is itself cut short
 * leaves either the folder or the entry to go on from.
 */
#include "meetings/recorder/MeetingRecovery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Dates.h"
#include "base/Error.h"
#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "meetings/MeetingsText.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/store/MeetingsJsonFile.h"

namespace murmela::MeetingRecovery {

namespace {

// One folder's outcome on the worker: the WAV's facts, or nothing to list.
struct Joined
{
    QString id;
    std::optional<MeetingAudioStore::Ingested> ingested;
    QString startedAt; // the oldest segment's time, for a recording without a draft
};

// Runs on the worker and works on files alone; the index is left to the caller. A failed join is
// logged and leaves `ingested` empty, so one bad recording does not stop those after it.
Joined join(const QString &id)
{
    Joined result;
    result.id = id;
    const QString folder = MeetingAudioStore::segmentsDirectory(id);
    const QString wav = QDir(MeetingAudioStore::directory()).filePath(id + QStringLiteral(".wav"));
    const QStringList segments = MeetingAudioStore::segmentFiles(folder);
    if (!segments.isEmpty()) {
        const QFileInfo first(segments.first());
        // Not every file system records a birth time; the last write stands in for it then.
        const QDateTime born = first.birthTime().isValid() ? first.birthTime() : first.lastModified();
        result.startedAt = Dates::toIso8601(born.toUTC());
    }
    // An existing WAV wins over the segments: joining in place moves the first segment away, so
    // what is left in the folder may be only the later parts.
    try {
        // A join renames its WAV into place only once it is complete: the segments are in it.
        if (QFileInfo::exists(wav))
            result.ingested = MeetingAudioStore::Ingested {
                QFileInfo(wav).fileName(), MeetingAudioStore::durationMilliseconds(wav), QString()};
        else if (!segments.isEmpty())
            result.ingested = MeetingAudioStore::ingestSegments(segments, id);
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("Meeting recovery: a recording could not be joined: ") + describe(error));
    }
    return result;
}

} // namespace

QString draftPath(const QString &sessionID)
{
    return QDir(MeetingAudioStore::segmentsDirectory(sessionID)).filePath(QStringLiteral("recording.json"));
}

bool writeDraft(const LocalMeetingSession &draft)
{
    if (!MeetingAudioStore::isUsableID(draft.id))
        return false;
    return MeetingsJsonFile::save(draftPath(draft.id), QList<LocalMeetingSession> {draft});
}

std::optional<LocalMeetingSession> readDraft(const QString &sessionID)
{
    // MeetingsJsonFile stores lists, so the draft is a list of one.
    const QList<LocalMeetingSession> drafts = MeetingsJsonFile::load<LocalMeetingSession>(draftPath(sessionID));
    if (drafts.isEmpty())
        return std::nullopt;
    return drafts.first();
}

QCoro::Task<QList<LocalMeetingSession>> recoverInterrupted()
{
    const QDir root(QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("segments")));
    QSet<QString> listed;
    for (const LocalMeetingSession &session : MeetingSessionIndex::load())
        listed.insert(session.id);
    QStringList candidates;
    for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!MeetingAudioStore::isUsableID(id))
            continue;
        if (listed.contains(id))
            QDir(root.filePath(id)).removeRecursively();
        else
            candidates.append(id);
    }
    QList<LocalMeetingSession> recovered;
    if (candidates.isEmpty())
        co_return recovered;
    // The list is captured by value, since the worker runs while this coroutine is suspended.
    QFuture<QList<Joined>> joining = QtConcurrent::run([candidates] {
        QList<Joined> joined;
        for (const QString &id : candidates)
            joined.append(join(id));
        return joined;
    });
    const QList<Joined> joined = co_await awaitFromLoop(joining);
    for (const Joined &one : joined) {
        const QString folder = root.filePath(one.id);
        if (!one.ingested) {
            // Nothing was recorded (or it cannot be read): a folder of audio stays for another try.
            if (MeetingAudioStore::segmentFiles(folder).isEmpty())
                QDir(folder).removeRecursively();
            continue;
        }
        // The draft supplies title, source, markers and start; id, file, length and status are set
        // below whatever it says.
        LocalMeetingSession session = readDraft(one.id).value_or(LocalMeetingSession {});
        session.id = one.id;
        if (session.title.trimmed().isEmpty())
            session.title = MeetingsText::t(u"meetings.untitled");
        if (session.source.isEmpty())
            session.source = QStringLiteral("mic");
        if (session.createdAt.isEmpty())
            session.createdAt
                = one.startedAt.isEmpty() ? Dates::toIso8601(QDateTime::currentDateTimeUtc()) : one.startedAt;
        session.relpath = one.ingested->relpath;
        session.durationMS = one.ingested->durationMS;
        // Empty when the WAV was already in place and so was not hashed again here.
        if (!one.ingested->sha256.isEmpty())
            session.sha256 = one.ingested->sha256;
        session.uploadStatus = QStringLiteral("local");
        session.recovered = true;
        // Without an entry the folder has to stay: the next start finds the joined WAV and tries
        // the listing again.
        if (!MeetingSessionIndex::upsert(session)) {
            MurmelaLog::error(QStringLiteral("Meeting recovery: the index could not be written"));
            continue;
        }
        MeetingSessionIndex::writeMarkersSidecar(session.id, session.markers);
        QDir(folder).removeRecursively();
        recovered.append(session);
    }
    if (!recovered.isEmpty())
        MurmelaLog::info(QStringLiteral("Meeting recovery: %1 recording(s) listed again").arg(recovered.size()));
    co_return recovered;
}

} // namespace murmela::MeetingRecovery
