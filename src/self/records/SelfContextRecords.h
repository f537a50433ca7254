#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"
#include "self/records/SelfStateRecords.h"

// The assistant's context, episode, live-transcript, co-pilot and state-diff records, keyed as the
// service writes them. The bodies and answers that belong to one operation are named after it.
namespace murmela::SelfClient {

struct ContextCalendarEvent
{
    QString title;
    QString start;
    std::optional<QString> end;
    std::optional<QString> notes;

    static auto jsonFields()
    {
        using namespace json;
        using E = ContextCalendarEvent;
        return std::tuple {
            field("title", &E::title), field("start", &E::start), field("end", &E::end), field("notes", &E::notes)};
    }
};

struct ContextMailItem
{
    QString subject;
    std::optional<QString> from;
    std::optional<QString> date;

    static auto jsonFields()
    {
        using namespace json;
        using M = ContextMailItem;
        return std::tuple {field("subject", &M::subject), field("from", &M::from), field("date", &M::date)};
    }
};

struct ContextSlackMention
{
    QString channel;
    std::optional<QString> user;
    QString text;
    std::optional<QString> time;

    static auto jsonFields()
    {
        using namespace json;
        using M = ContextSlackMention;
        return std::tuple {
            field("channel", &M::channel), field("user", &M::user), field("text", &M::text), field("time", &M::time)};
    }
};

// An issue or pull request; `id` is GitHub's number, the family's only numeric id.
struct ContextGitHubItem
{
    qint64 id = 0;
    QString title;
    // "issue" or "PR".
    QString type;
    QString url;
    QString repo;
    std::optional<QString> updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using I = ContextGitHubItem;
        return std::tuple {field("id", &I::id), field("title", &I::title), field("type", &I::type),
            field("url", &I::url), field("repo", &I::repo), field("updated_at", &I::updated_at)};
    }
};

// The body of POST /self/context/ingest: a source left unset is not sent, an empty one is sent as [].
struct ContextIngestRequest
{
    std::optional<QList<ContextCalendarEvent>> calendar;
    std::optional<QList<ContextMailItem>> mail;
    std::optional<QList<ContextSlackMention>> slack;
    std::optional<QList<ContextGitHubItem>> github;

    static auto jsonFields()
    {
        using namespace json;
        using R = ContextIngestRequest;
        return std::tuple {field("calendar", &R::calendar), field("mail", &R::mail), field("slack", &R::slack),
            field("github", &R::github)};
    }
};

// The context the service holds, as the ingest answers.
struct ContextSnapshot
{
    std::optional<QList<ContextCalendarEvent>> calendar;
    std::optional<QList<ContextMailItem>> mail;
    std::optional<QList<ContextSlackMention>> slack;
    std::optional<QList<ContextGitHubItem>> github;
    std::optional<QString> summary;
    std::optional<QString> updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using S = ContextSnapshot;
        return std::tuple {field("calendar", &S::calendar), field("mail", &S::mail), field("slack", &S::slack),
            field("github", &S::github), field("summary", &S::summary), field("updated_at", &S::updated_at)};
    }
};

// One entry of the user's timeline. Kinds offered as the list's filter: "dictate", "note",
// "email", "meet", "app_focus", "other"; others decode alike.
struct Episode
{
    QString id;
    QString kind;
    QString title;
    QString snippet;
    QString occurred_at;

    static auto jsonFields()
    {
        using namespace json;
        using E = Episode;
        return std::tuple {field("id", &E::id), field("kind", &E::kind), field("title", &E::title),
            field("snippet", &E::snippet), field("occurred_at", &E::occurred_at)};
    }
};

// The answer of GET /self/episodes.
struct EpisodeListResponse
{
    QList<Episode> items;
    // The limit the service applied.
    qint64 limit = 0;

    static auto jsonFields()
    {
        using namespace json;
        using R = EpisodeListResponse;
        return std::tuple {field("items", &R::items), field("limit", &R::limit)};
    }
};

// Where an episode came from: the application and the minutes of use.
struct CreateEpisodeSourceRef
{
    std::optional<QString> bundle_id;
    std::optional<qint64> minutes;

    static auto jsonFields()
    {
        using namespace json;
        using R = CreateEpisodeSourceRef;
        return std::tuple {field("bundle_id", &R::bundle_id), field("minutes", &R::minutes)};
    }
};

// The body of POST /self/episodes.
struct CreateEpisodeBody
{
    QString kind;
    QString title;
    QString snippet;
    std::optional<QString> occurred_at;
    std::optional<CreateEpisodeSourceRef> source_ref;

    static auto jsonFields()
    {
        using namespace json;
        using B = CreateEpisodeBody;
        return std::tuple {field("kind", &B::kind), field("title", &B::title), field("snippet", &B::snippet),
            field("occurred_at", &B::occurred_at), field("source_ref", &B::source_ref)};
    }
};

// The answer of DELETE /self/episodes/<id>; it must still be a JSON object.
struct DeleteEpisodeResp
{
    std::optional<QString> status;

    static auto jsonFields() { return std::tuple {json::field("status", &DeleteEpisodeResp::status)}; }
};

// The body of POST /self/live/ingest; live mode sends no session.
struct LiveIngestBody
{
    QString transcript;
    std::optional<QString> session_id;

    static auto jsonFields()
    {
        using namespace json;
        using B = LiveIngestBody;
        return std::tuple {field("transcript", &B::transcript), field("session_id", &B::session_id)};
    }
};

struct LiveIngestResponse
{
    std::optional<QString> session_id;
    std::optional<QString> summary;
    std::optional<QString> transcript;
    std::optional<QString> updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using R = LiveIngestResponse;
        return std::tuple {field("session_id", &R::session_id), field("summary", &R::summary),
            field("transcript", &R::transcript), field("updated_at", &R::updated_at)};
    }
};

// The body of POST /self/copilot: every key sent, an empty text as "".
struct CoPilotBody
{
    QString to;
    QString subject;
    QString user_input;
    QString draft;

    static auto jsonFields()
    {
        using namespace json;
        using B = CoPilotBody;
        return std::tuple {field("to", &B::to), field("subject", &B::subject), field("user_input", &B::user_input),
            field("draft", &B::draft)};
    }
};

struct CoPilotResp
{
    QString draft;

    static auto jsonFields() { return std::tuple {json::field("draft", &CoPilotResp::draft)}; }
};

// The body of POST /self/state/diff.
struct StateDiffBody
{
    QList<SelfStateChange> changes;
    qint64 base_version = 0;
    QString device_id;

    static auto jsonFields()
    {
        using namespace json;
        using B = StateDiffBody;
        return std::tuple {
            field("changes", &B::changes), field("base_version", &B::base_version), field("device_id", &B::device_id)};
    }
};

struct StateDiffResponse
{
    SelfStateSnapshot state;
    std::optional<qint64> applied;

    static auto jsonFields()
    {
        using namespace json;
        using R = StateDiffResponse;
        return std::tuple {field("state", &R::state), field("applied", &R::applied)};
    }
};

} // namespace murmela::SelfClient
