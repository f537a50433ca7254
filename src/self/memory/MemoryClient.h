#pragma once

#include <optional>
#include <tuple>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

// The client of the account service's unified memory search across notes, Mind notebooks, mail,
// the knowledge graph and episodes. Stateless: every call takes the API base and a token. A
// status outside 2xx throws UrlError badServerResponse without reading the body; a body that does
// not decode throws Error of domain "json".
namespace murmela::MemoryClient {

inline constexpr int kTimeoutMs = 60000;

struct Hit
{
    QString source;
    QString id;
    QString title;
    QString snippet;
    double score = 0;
    std::optional<QString> url_hint;
    std::optional<QString> open_url;
    std::optional<QString> parent_id;

    // Unique within one answer: the source, "-", the id.
    QString stableID() const { return source + u'-' + id; }
    // The preferred hub path: a non-empty `open_url`, else a non-empty `url_hint`.
    std::optional<QString> openPath() const;

    friend bool operator==(const Hit &, const Hit &) = default;
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("source", &Hit::source), field("id", &Hit::id), field("title", &Hit::title),
            field("snippet", &Hit::snippet), field("score", &Hit::score), field("url_hint", &Hit::url_hint),
            field("open_url", &Hit::open_url), field("parent_id", &Hit::parent_id)};
    }
};

struct Counts
{
    qint64 notes = 0;
    qint64 mind = 0;
    qint64 email = 0;
    qint64 graph = 0;
    std::optional<qint64> episodes;

    friend bool operator==(const Counts &, const Counts &) = default;
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("notes", &Counts::notes), field("mind", &Counts::mind), field("email", &Counts::email),
            field("graph", &Counts::graph), field("episodes", &Counts::episodes)};
    }
};

struct Response
{
    QString query;
    QList<Hit> items;
    Counts counts;
    qint64 limit = 0;

    friend bool operator==(const Response &, const Response &) = default;
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("query", &Response::query), field("items", &Response::items),
            field("counts", &Response::counts), field("limit", &Response::limit)};
    }
};

// The search address: the base with its slashes trimmed, "/memory/search", then `q`, `limit`
// and, only when there are any, the sources joined by "," in the order given.
QUrl searchAddress(const QString &baseURL, const QString &query, int limit, const QStringList &sources);

QCoro::Task<Response> search(QString baseURL, QString token, QString query, int limit, QStringList sources = {});

// Numbers the queries of a search field so that only the answer to the latest one is applied:
// an answer for "ab" that arrives after the one for "abc" is dropped, whatever the order.
class LatestQuery
{
public:
    // A new query; the number its answer must carry.
    quint64 begin() { return ++m_latest; }
    // No query is current any more (the field was cleared).
    void cancel() { ++m_latest; }
    bool isLatest(quint64 number) const { return number == m_latest; }

private:
    quint64 m_latest = 0;
};

} // namespace murmela::MemoryClient
