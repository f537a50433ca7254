#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "account/AccountHttp.h"
#include "base/Error.h"
#include "meetings/client/MeetingsRecords.h"
#include "meetings/store/LocalMeetingSession.h"

// The meetings service's calls. Each call sends one request to the API base (trimmed of "/") plus
// its path with the bearer token, checks the status and reads the record asked for; nothing is
// kept between calls and nothing is retried. A refusal of the service throws HttpStatusError of the
// domain "MeetingsClient" with the status as its code; transport failures throw UrlError, and an
// answer that does not decode Error of the domain "json".
namespace murmela::MeetingsClient {

inline constexpr const char *kDomain = "MeetingsClient";
inline constexpr int kTimeoutMs = 60000;
inline constexpr const char *kRequestKeyHeader = "X-Murmela-Idempotency-Key";

// Returns for a 2xx reply; otherwise throws HttpStatusError with the status, carrying the
// service's "error", "message" or "code" text (first present) when the body has one.
void check(const AccountHttp::Reply &reply);

QCoro::Task<Usage> usage(QString baseURL, QString token);
// With a `requestKey`, sent as kRequestKeyHeader: the service answers a create that comes again
// with the same key with the meeting the first one made.
QCoro::Task<Meeting> createMeeting(QString baseURL, QString token, CreateBody body, QString requestKey = {});
QCoro::Task<AudioPresignResponse> presignAudio(
    QString baseURL, QString token, QString meetingID, AudioPresignBody body);
// PUTs the file at `filePath` to the presigned `uploadURL`, streamed from the disk, with no
// Authorization header. Only https addresses are taken; plain http only to the loopback host,
// where allowed or where the account service at `serviceBaseURL` is itself plain http on the
// loopback host (a development service, whose storage is on this computer too). An unusable
// address throws UrlError badURL before anything is sent. A transport failure throws its UrlError;
// an answer other than 2xx throws HttpStatusError with its status.
QCoro::Task<void> putAudio(QString uploadURL, QString filePath, QString contentType, QString serviceBaseURL = {});
QCoro::Task<void> completeUpload(QString baseURL, QString token, QString meetingID);
// Sends the markers as a transcript of one speaker "highlights"; no markers, no request.
QCoro::Task<void> putTranscript(
    QString baseURL, QString token, QString meetingID, QList<MeetingHighlightMarker> markers);
QCoro::Task<Meeting> meeting(QString baseURL, QString token, QString meetingID);
QCoro::Task<TranscriptBody> transcript(QString baseURL, QString token, QString meetingID);
QCoro::Task<TemplatesResponse> templates(QString baseURL, QString token);
QCoro::Task<SetTemplateResponse> setSummaryTemplate(
    QString baseURL, QString token, QString meetingID, TemplateBody body);
QCoro::Task<AskResponse> ask(QString baseURL, QString token, QString meetingID, AskBody body);

// The transcript that carries `markers` (one-millisecond segments "★ <note>" or "★ highlight").
TranscriptBody markersTranscript(const QList<MeetingHighlightMarker> &markers);

// Whether putAudio may send to http:// addresses on the loopback host (the tests' fake storage).
void allowPlainLoopbackUploads(bool allowed);

} // namespace murmela::MeetingsClient
