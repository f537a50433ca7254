/*
 * Keeps two JSON lists: the recorded meetings in index.json and the unfinished uploads in
 * meeting_outbox.json. A change reads the list from disk, alters it in memory and writes the whole
 * of it back, so changes to one list have to come one after another; between calls only the
 * outcome of the last repair is held in memory. An index that does not decode is rebuilt inside
 * load from the entries that can be salvaged and the WAVs in the folder, with markers taken from
 * the files that writeMarkersSidecar leaves. Index entries come newest first, outbox entries
 * oldest first.
 */
#include "meetings/store/MeetingSessionIndex.h"

#include <algorithm>

#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "meetings/MeetingsText.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingsJsonFile.h"

namespace murmela {

namespace {

QString trimmedOrNone(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Set when a damaged index was written again, and held until takeRepair collects it; a later
// repair replaces it.
std::optional<MeetingSessionIndex::Repair> g_repair;

// A WAV of the folder that no entry names, listed as a recording recovered: its length from the
// header, its markers from the sidecar, its time from the file.
std::optional<LocalMeetingSession> unlistedRecording(const QFileInfo &wav)
{
    // The name up to its last dot: "a.b.wav" gives "a.b", the reverse of how ingestSegments names
    // the file.
    const QString id = wav.completeBaseName();
    const qint64 duration = MeetingAudioStore::durationMilliseconds(wav.filePath());
    // A length of 0 means no PCM WAV or no samples. Such a file is passed over, not deleted.
    if (!MeetingAudioStore::isUsableID(id) || duration <= 0)
        return std::nullopt;
    LocalMeetingSession session;
    session.id = id;
    session.title = MeetingsText::t(u"meetings.untitled");
    const QDateTime born = wav.birthTime().isValid() ? wav.birthTime() : wav.lastModified();
    session.createdAt = Dates::toIso8601(born.toUTC());
    session.durationMS = duration;
    session.relpath = wav.fileName();
    session.uploadStatus = QStringLiteral("local");
    session.source = QStringLiteral("mic");
    session.recovered = true;
    // writeMarkersSidecar leaves a file only for a meeting with markers. One that is missing or
    // does not decode leaves the list empty, and the recording is listed all the same.
    const SettingsFiles::ReadResult sidecar
        = SettingsFiles::read(QDir(wav.path()).filePath(id + QStringLiteral(".markers.json")));
    if (sidecar.status == SettingsFiles::ReadStatus::ok) {
        if (const std::optional<QJsonArray> array = json::parseArray(sidecar.bytes))
            session.markers
                = json::decodeValue<QList<MeetingHighlightMarker>>(*array).value_or(QList<MeetingHighlightMarker> {});
    }
    return session;
}

// The index that did not decode, made whole again from what it and the folder still hold.
QList<LocalMeetingSession> repairDamaged(const QString &path)
{
    const SettingsFiles::ReadResult old = SettingsFiles::read(path);
    QList<LocalMeetingSession> sessions = MeetingsJsonFile::salvage<LocalMeetingSession>(path);
    MeetingSessionIndex::Repair repair;
    // Counted before the folder's WAVs join the list, so the two counts do not overlap: 3 salvaged
    // entries and 2 unlisted WAVs give kept 3, found 2 and 5 sessions.
    repair.kept = int(sessions.size());
    QSet<QString> named;
    QSet<QString> ids;
    // A WAV counts as listed by its file name or by its id, so a salvaged entry that lost one of
    // the two does not list the meeting twice.
    for (const LocalMeetingSession &session : std::as_const(sessions)) {
        named.insert(session.relpath);
        ids.insert(session.id);
    }
    const QDir folder(QFileInfo(path).path());
    for (const QFileInfo &wav : folder.entryInfoList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        if (named.contains(wav.fileName()) || ids.contains(wav.completeBaseName()))
            continue;
        if (std::optional<LocalMeetingSession> found = unlistedRecording(wav)) {
            sessions.append(std::move(*found));
            ++repair.found;
        }
    }
    // One that cannot be read at all (too large, not a file) is never written over.
    if (old.status != SettingsFiles::ReadStatus::ok)
        return sessions;
    // The copy comes first, and the index is written over only when the copy exists. If either
    // step fails, the caller still gets the rebuilt list, g_repair stays as it was, and the next
    // load that cannot decode the file repairs it again.
    repair.keptAs = SettingsFiles::keepCopy(path, QStringLiteral(".unreadable"), old.bytes);
    if (repair.keptAs.isEmpty() || !MeetingsJsonFile::save(path, sessions)) {
        MurmelaLog::error(QStringLiteral("Meetings index: a damaged index could not be written again"));
        return sessions;
    }
    MurmelaLog::error(QStringLiteral("Meetings index: damaged; %1 entries kept, %2 recordings listed again")
                          .arg(repair.kept)
                          .arg(repair.found));
    g_repair = repair;
    return sessions;
}

} // namespace

QString MeetingSessionIndex::path()
{
    return QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("index.json"));
}

QList<LocalMeetingSession> MeetingSessionIndex::load()
{
    const QString file = path();
    std::optional<QList<LocalMeetingSession>> read = MeetingsJsonFile::read<LocalMeetingSession>(file);
    QList<LocalMeetingSession> sessions = read ? std::move(*read) : repairDamaged(file);
    std::stable_sort(sessions.begin(), sessions.end(),
        [](const LocalMeetingSession &a, const LocalMeetingSession &b) { return a.createdAt > b.createdAt; });
    return sessions;
}

std::optional<MeetingSessionIndex::Repair> MeetingSessionIndex::pendingRepair()
{
    return g_repair;
}

std::optional<MeetingSessionIndex::Repair> MeetingSessionIndex::takeRepair()
{
    return std::exchange(g_repair, std::nullopt);
}

bool MeetingSessionIndex::save(const QList<LocalMeetingSession> &sessions)
{
    return MeetingsJsonFile::save(path(), sessions);
}

bool MeetingSessionIndex::upsert(const LocalMeetingSession &session)
{
    // load repairs a damaged index first, so the session is added to what could be rescued rather
    // than to an empty list.
    QList<LocalMeetingSession> sessions = load();
    const auto found = std::find_if(
        sessions.begin(), sessions.end(), [&](const LocalMeetingSession &s) { return s.id == session.id; });
    // Replaces the entry whole: a caller that wants to keep fields such as serverMeetingId passes
    // them in.
    if (found != sessions.end())
        *found = session;
    else
        sessions.prepend(session);
    return save(sessions);
}

bool MeetingSessionIndex::writeMarkersSidecar(const QString &id, const QList<MeetingHighlightMarker> &markers)
{
    // False here also stands for nothing to write. An earlier sidecar of that id is left as it is.
    if (markers.isEmpty() || !MeetingAudioStore::isUsableID(id))
        return false;
    const QJsonValue value = json::encodeValue(markers);
    return SettingsFiles::writePrivate(
        QDir(MeetingAudioStore::directory()).filePath(id + QStringLiteral(".markers.json")),
        QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

QString MeetingOutbox::path()
{
    Paths::ensureDir(Paths::dataDir());
    return QDir(Paths::dataDir()).filePath(QStringLiteral("meeting_outbox.json"));
}

QList<MeetingOutboxEntry> MeetingOutbox::load()
{
    QList<MeetingOutboxEntry> entries = MeetingsJsonFile::load<MeetingOutboxEntry>(path());
    std::stable_sort(entries.begin(), entries.end(),
        [](const MeetingOutboxEntry &a, const MeetingOutboxEntry &b) { return a.createdAt < b.createdAt; });
    return entries;
}

QString MeetingOutbox::noteCreating(const QString &localPath, const std::optional<QString> &sha256, int *errorNumber)
{
    const QString file = localPath.trimmed();
    if (file.isEmpty())
        return {};
    const QString hash = trimmedOrNone(sha256);
    QList<MeetingOutboxEntry> entries = load();
    // A recording is known by its path or by its hash, so a moved file still finds its entry. An
    // empty hash is left out of the comparison.
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const MeetingOutboxEntry &entry) {
        return entry.localPath == file || (!hash.isEmpty() && entry.sha256 == hash);
    });
    MeetingOutboxEntry *entry = found != entries.end() ? &*found : nullptr;
    if (!entry) {
        // The limit holds for new entries only; one already in the list can still be updated when
        // it is full.
        if (entries.size() >= kLimit)
            return {};
        MeetingOutboxEntry added;
        added.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        added.localPath = file;
        if (!hash.isEmpty())
            added.sha256 = hash;
        added.createdAt = Dates::toIso8601(QDateTime::currentDateTimeUtc());
        entries.append(added);
        entry = &entries.last();
    }
    // This create was noted before and its key is on disk, so nothing is written: asking twice
    // gives the same key.
    if (entry->createKey && !entry->createKey->isEmpty() && entry->stage == QLatin1String("creating"))
        return *entry->createKey;
    if (!entry->createKey || entry->createKey->isEmpty())
        entry->createKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    entry->stage = QStringLiteral("creating");
    const QString key = *entry->createKey;
    // The key is handed out only once it is on disk. An empty result means it was not kept: no
    // path, a full list or a failed write, and only the write is given errorNumber.
    return MeetingsJsonFile::save(path(), entries, errorNumber) ? key : QString();
}

QString MeetingOutbox::enqueue(const QString &localPath, const std::optional<QString> &meetingId,
    const std::optional<QString> &sha256, const std::optional<QString> &stage)
{
    const QString file = localPath.trimmed();
    if (file.isEmpty())
        return {};
    const QString hash = trimmedOrNone(sha256);
    const QString meeting = trimmedOrNone(meetingId);
    QList<MeetingOutboxEntry> entries = load();
    for (MeetingOutboxEntry &entry : entries) {
        if (entry.localPath == file || (!hash.isEmpty() && entry.sha256 == hash)) {
            // A meeting id is filled in but not replaced: an entry with "m1" keeps it when "m2"
            // comes. A stage that is given replaces the old one; none leaves it.
            const bool newMeeting = !meeting.isEmpty() && trimmedOrNone(entry.meetingId).isEmpty();
            if (newMeeting)
                entry.meetingId = meeting;
            const bool newStage = stage && entry.stage != stage;
            if (newStage)
                entry.stage = stage;
            // Written only when something changed; enqueuing the same again returns the id without
            // touching the file.
            if ((newMeeting || newStage) && !MeetingsJsonFile::save(path(), entries))
                return {};
            return entry.id;
        }
    }
    if (entries.size() >= kLimit)
        return {};
    MeetingOutboxEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (meetingId)
        entry.meetingId = meetingId->trimmed();
    entry.localPath = file;
    if (!hash.isEmpty())
        entry.sha256 = hash;
    entry.createdAt = Dates::toIso8601(QDateTime::currentDateTimeUtc());
    entry.stage = stage;
    entries.append(entry);
    if (!MeetingsJsonFile::save(path(), entries))
        return {};
    return entry.id;
}

std::optional<MeetingOutboxEntry> MeetingOutbox::entryFor(const QString &localPath)
{
    for (const MeetingOutboxEntry &entry : load()) {
        if (entry.localPath == localPath.trimmed())
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> MeetingOutbox::meetingFor(const QString &localPath)
{
    for (const MeetingOutboxEntry &entry : load()) {
        // Unlike entryFor, goes past an entry whose meeting id is missing or blank.
        if (entry.localPath == localPath.trimmed() && !trimmedOrNone(entry.meetingId).isEmpty())
            return entry.meetingId->trimmed();
    }
    return std::nullopt;
}

void MeetingOutbox::remove(const QString &localPath)
{
    QList<MeetingOutboxEntry> entries = load();
    const qsizetype before = entries.size();
    entries.removeIf([&](const MeetingOutboxEntry &entry) { return entry.localPath == localPath.trimmed(); });
    if (entries.size() != before)
        MeetingsJsonFile::save(path(), entries);
}

} // namespace murmela
