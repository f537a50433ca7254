#include "meetings/store/MeetingSessionIndex.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QUuid>

#include "base/Dates.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingsJsonFile.h"

namespace murmela {

namespace {

QString trimmedOrNone(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

QString MeetingSessionIndex::path()
{
    return QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("index.json"));
}

QList<LocalMeetingSession> MeetingSessionIndex::load()
{
    QList<LocalMeetingSession> sessions = MeetingsJsonFile::load<LocalMeetingSession>(path());
    std::stable_sort(sessions.begin(), sessions.end(),
        [](const LocalMeetingSession &a, const LocalMeetingSession &b) { return a.createdAt > b.createdAt; });
    return sessions;
}

bool MeetingSessionIndex::save(const QList<LocalMeetingSession> &sessions)
{
    return MeetingsJsonFile::save(path(), sessions);
}

bool MeetingSessionIndex::upsert(const LocalMeetingSession &session)
{
    QList<LocalMeetingSession> sessions = load();
    const auto found = std::find_if(
        sessions.begin(), sessions.end(), [&](const LocalMeetingSession &s) { return s.id == session.id; });
    if (found != sessions.end())
        *found = session;
    else
        sessions.prepend(session);
    return save(sessions);
}

bool MeetingSessionIndex::writeMarkersSidecar(const QString &id, const QList<MeetingHighlightMarker> &markers)
{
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
            const bool newMeeting = !meeting.isEmpty() && trimmedOrNone(entry.meetingId).isEmpty();
            if (newMeeting)
                entry.meetingId = meeting;
            const bool newStage = stage && entry.stage != stage;
            if (newStage)
                entry.stage = stage;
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
