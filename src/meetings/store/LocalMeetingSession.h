#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// A highlight set while recording, at an offset of the recorded time (pauses left out).
struct MeetingHighlightMarker
{
    QString id;
    qint64 atMS = 0;
    QString note;
    QString createdAt; // ISO 8601, UTC

    bool operator==(const MeetingHighlightMarker &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        using M = MeetingHighlightMarker;
        return std::tuple {
            field("id", &M::id), field("atMS", &M::atMS), field("note", &M::note), field("createdAt", &M::createdAt)};
    }
};

// A recorded meeting kept on this computer: one WAV in the meetings folder and its markers.
struct LocalMeetingSession
{
    QString id;
    QString title;
    QString createdAt;
    qint64 durationMS = 0;
    QString relpath; // "<id>.wav" inside the meetings folder
    std::optional<QString> sha256;
    std::optional<QString> serverMeetingId;
    QString uploadStatus; // "local", "queued" or "uploaded"
    QList<MeetingHighlightMarker> markers;
    QString source; // "mic" or "system_audio"
    std::optional<bool> recovered; // true: joined at a start after the recording was cut short

    bool operator==(const LocalMeetingSession &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        using S = LocalMeetingSession;
        return std::tuple {field("id", &S::id), field("title", &S::title), field("createdAt", &S::createdAt),
            field("durationMS", &S::durationMS), field("relpath", &S::relpath), field("sha256", &S::sha256),
            field("serverMeetingId", &S::serverMeetingId), field("uploadStatus", &S::uploadStatus),
            field("markers", &S::markers), field("source", &S::source), field("recovered", &S::recovered)};
    }
};

// One unfinished upload kept for a retry: the WAV it names and, once one was created, the meeting
// at the service and the step that the retry goes on with.
struct MeetingOutboxEntry
{
    QString id;
    QString kind = QStringLiteral("meeting_audio");
    std::optional<QString> meetingId;
    QString localPath;
    std::optional<QString> sha256;
    QString createdAt;
    int attempts = 0;
    qint64 nextAtMs = 0;
    std::optional<QString> lastError;
    // The last step the service confirmed: "created", "audio" (the file is stored) or "completed";
    // a retry goes on after it. "creating": a create was sent and no answer kept. "audio_sent":
    // the file was sent and no answer came, so the storage may have it.
    std::optional<QString> stage;
    // The key of the create, kept before it is sent ("creating"): a retry sends it again, so the
    // service answers with the meeting the first create may have made instead of another.
    std::optional<QString> createKey;

    bool operator==(const MeetingOutboxEntry &) const = default;
    static auto jsonFields()
    {
        using namespace json;
        using E = MeetingOutboxEntry;
        return std::tuple {field("id", &E::id), field("kind", &E::kind), field("meetingId", &E::meetingId),
            field("localPath", &E::localPath), field("sha256", &E::sha256), field("createdAt", &E::createdAt),
            field("attempts", &E::attempts), field("nextAtMs", &E::nextAtMs), field("lastError", &E::lastError),
            field("stage", &E::stage), field("createKey", &E::createKey)};
    }
};

} // namespace murmela
