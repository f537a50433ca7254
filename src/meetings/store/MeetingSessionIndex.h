#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "meetings/store/LocalMeetingSession.h"

namespace murmela {

// index.json of the meetings folder: every recorded meeting, newest first. Main thread (its
// read-modify-write relies on serial callers).
class MeetingSessionIndex final
{
public:
    MeetingSessionIndex() = delete;

    // What was made of an index that did not decode: the entries still read from it, the
    // recordings of the folder it no longer named (listed again as recovered), and the name the
    // damaged file was kept under.
    struct Repair
    {
        int kept = 0;
        int found = 0;
        QString keptAs;
    };

    static QString path();
    // The sessions sorted by createdAt, newest first (equal ones in file order); empty when the
    // file is missing. An index that does not decode is repaired first: kept aside, then written
    // again with every entry that still decodes and every WAV of the folder that none names.
    static QList<LocalMeetingSession> load();
    // The last repair, until takeRepair() (a window that said so) takes it.
    static std::optional<Repair> pendingRepair();
    static std::optional<Repair> takeRepair();
    // Writes the list; false when it could not be written.
    static bool save(const QList<LocalMeetingSession> &sessions);
    // Replaces the session with the same id in place, or puts a new one first; false when the
    // index could not be written.
    static bool upsert(const LocalMeetingSession &session);
    // Writes "<id>.markers.json" beside the WAV; nothing for no markers.
    static bool writeMarkersSidecar(const QString &id, const QList<MeetingHighlightMarker> &markers);
};

// meeting_outbox.json: the recordings whose upload has not finished, at most kLimit, one per WAV.
// An upload writes its entry as soon as the service names the meeting, so a kill at any later
// step leaves what a retry needs to go on with that meeting.
class MeetingOutbox final
{
public:
    MeetingOutbox() = delete;

    static constexpr int kLimit = 32;

    static QString path();
    // The entries, oldest first; empty when missing; of an undecodable file, those that still decode.
    static QList<MeetingOutboxEntry> load();
    // The id of the entry that stands for this WAV (same path, or same hash when one is given),
    // adding one when there is none; "" for a blank path, a full outbox or an entry that could not
    // be written. A meeting id given for an entry that has none is kept with it, so a retry goes on
    // with that meeting, and so is a `stage` given.
    static QString enqueue(const QString &localPath, const std::optional<QString> &meetingId,
        const std::optional<QString> &sha256, const std::optional<QString> &stage = std::nullopt);
    // Keeps, before a create is sent for this WAV, that it is being created and the key it is sent
    // with (the one kept already, when an earlier create went unanswered); the key, or "" when it
    // could not be kept (nothing may be sent then), with the errno of the failed write in
    // `errorNumber` when given (0 when nothing failed to write: a blank path, a full outbox).
    static QString noteCreating(
        const QString &localPath, const std::optional<QString> &sha256, int *errorNumber = nullptr);
    // The meeting a retry of this WAV goes on with, if an entry holds one.
    static std::optional<QString> meetingFor(const QString &localPath);
    // The entry of this WAV, if there is one.
    static std::optional<MeetingOutboxEntry> entryFor(const QString &localPath);
    // Drops the entry of this WAV once its upload went through.
    static void remove(const QString &localPath);
};

} // namespace murmela
