#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "account/AccountHttp.h"
#include "base/JsonCodec.h"
#include "mind/records/ChatRecords.h"

// The assistant's writing service: drafts generated from a request, and the per-user history of
// them. No state, no cache, no retry; every call is one request.
namespace murmela::ComposeClient {

inline constexpr const char *kErrorDomain = "ComposeClient";
inline constexpr int kTimeoutMs = 60000;

// The body of a generate request; an absent field is not written.
struct Request
{
    QString intent;
    std::optional<QString> profile;
    std::optional<QString> instruction;
    std::optional<QString> thread;
    std::optional<QString> text;
    std::optional<QString> active_field;
    std::optional<QString> locale;

    static auto jsonFields()
    {
        using namespace json;
        using R = Request;
        return std::tuple {field("intent", &R::intent), field("profile", &R::profile),
            field("instruction", &R::instruction), field("thread", &R::thread), field("text", &R::text),
            field("active_field", &R::active_field), field("locale", &R::locale)};
    }
};

struct Response
{
    QString draft;
    QString intent;
    QString profile;
    std::optional<bool> life_context_used;
    std::optional<bool> graph_context_used;
    std::optional<QString> disclaimer;
    std::optional<QList<MindClient::Citation>> citations;

    static auto jsonFields()
    {
        using namespace json;
        using R = Response;
        return std::tuple {field("draft", &R::draft), field("intent", &R::intent), field("profile", &R::profile),
            field("life_context_used", &R::life_context_used), field("graph_context_used", &R::graph_context_used),
            field("disclaimer", &R::disclaimer), field("citations", &R::citations)};
    }
};

struct HistoryEntry
{
    QString id;
    QString intent;
    QString profile;
    std::optional<QString> instruction;
    std::optional<QString> thread;
    std::optional<QString> text;
    QString draft;
    std::optional<qint64> tone;
    QString created_at;

    static auto jsonFields()
    {
        using namespace json;
        using H = HistoryEntry;
        return std::tuple {field("id", &H::id), field("intent", &H::intent), field("profile", &H::profile),
            field("instruction", &H::instruction), field("thread", &H::thread), field("text", &H::text),
            field("draft", &H::draft), field("tone", &H::tone), field("created_at", &H::created_at)};
    }
};

struct HistoryList
{
    QList<HistoryEntry> items;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("items", &HistoryList::items)};
    }
};

// Throws for a status outside 200-299 HttpStatusError of the domain "ComposeClient" with the status
// as code, carrying the service's "error" (else "message") text when the body has one.
void check(const AccountHttp::Reply &reply);

// The answer to one request (method, path under the base, JSON body for a POST), checked.
QCoro::Task<AccountHttp::Reply> send(
    QByteArray method, QString baseURL, QString token, QString path, std::optional<QJsonObject> body = {});

// POST of `body` to `path`, the answer decoded as T.
template <typename T, typename Body> QCoro::Task<T> post(QString baseURL, QString token, QString path, Body body)
{
    auto task = send("POST", std::move(baseURL), std::move(token), std::move(path), json::encode(body));
    const AccountHttp::Reply reply = co_await task;
    co_return AccountHttp::decodeBody<T>(reply.body);
}

// GET of `path` (with its query), the answer decoded as T.
template <typename T> QCoro::Task<T> get(QString baseURL, QString token, QString path)
{
    auto task = send("GET", std::move(baseURL), std::move(token), std::move(path));
    const AccountHttp::Reply reply = co_await task;
    co_return AccountHttp::decodeBody<T>(reply.body);
}

// DELETE of `path`; the answer's body is not read.
QCoro::Task<void> deleteRequest(QString baseURL, QString token, QString path);

// POST "/self/compose".
QCoro::Task<Response> generate(QString baseURL, QString token, Request request);
// The newest `limit` entries of the history, in the service's order.
QCoro::Task<QList<HistoryEntry>> fetchHistory(QString baseURL, QString token, int limit);
// Deletes one history entry; the id travels as one path segment, and one that cannot be a
// segment (empty, "." or "..") is refused before anything is sent.
QCoro::Task<void> deleteHistoryEntry(QString baseURL, QString token, QString id);

} // namespace murmela::ComposeClient
