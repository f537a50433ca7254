#pragma once

#include <optional>
#include <tuple>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "account/AccountHttp.h"
#include "base/JsonCodec.h"

// The client of the personal knowledge graph under /self/graph: its records, the four calls and
// the check of an answer. Stateless and without retry. A failed status throws HttpStatusError of
// domain "GraphClient" with the body's "error" (else "message") text, or UrlError
// badServerResponse when the body holds neither; a body that does not decode throws Error of
// domain "json".
namespace murmela::GraphClient {

inline constexpr const char *kErrorDomain = "GraphClient";
inline constexpr int kTimeoutMs = 60000;

// The kinds offered when adding an entity, in order; any other kind is kept as it came.
const QStringList &entityKinds();

struct Entity
{
    QString id;
    QString kind;
    QString name;
    std::optional<QString> description;
    std::optional<QStringList> aliases;
    std::optional<QString> source;
    std::optional<double> confidence;
    std::optional<QString> updated_at;

    friend bool operator==(const Entity &, const Entity &) = default;
    static auto jsonFields()
    {
        using namespace json;
        using E = Entity;
        return std::tuple {field("id", &E::id), field("kind", &E::kind), field("name", &E::name),
            field("description", &E::description), field("aliases", &E::aliases), field("source", &E::source),
            field("confidence", &E::confidence), field("updated_at", &E::updated_at)};
    }
};

struct Edge
{
    QString id;
    QString from_entity_id;
    QString to_entity_id;
    QString relation;
    std::optional<QString> label;
    std::optional<double> confidence;

    friend bool operator==(const Edge &, const Edge &) = default;
    static auto jsonFields()
    {
        using namespace json;
        using E = Edge;
        return std::tuple {field("id", &E::id), field("from_entity_id", &E::from_entity_id),
            field("to_entity_id", &E::to_entity_id), field("relation", &E::relation), field("label", &E::label),
            field("confidence", &E::confidence)};
    }
};

struct Snapshot
{
    QList<Entity> entities;
    QList<Edge> edges;

    friend bool operator==(const Snapshot &, const Snapshot &) = default;
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {fieldDefault("entities", &Snapshot::entities), fieldDefault("edges", &Snapshot::edges)};
    }
};

struct CreateEntityRequest
{
    QString kind;
    QString name;
    std::optional<QString> description;

    static auto jsonFields()
    {
        using namespace json;
        using R = CreateEntityRequest;
        return std::tuple {field("kind", &R::kind), field("name", &R::name), field("description", &R::description)};
    }
};

struct ExtractRequest
{
    QString text;
    std::optional<QString> locale;
    bool refine = false;

    static auto jsonFields()
    {
        using namespace json;
        using R = ExtractRequest;
        return std::tuple {field("text", &R::text), field("locale", &R::locale), field("refine", &R::refine)};
    }
};

struct ExtractResult
{
    qint64 added_entities = 0;
    qint64 merged_entities = 0;
    qint64 added_edges = 0;
    Snapshot graph;

    static auto jsonFields()
    {
        using namespace json;
        using R = ExtractResult;
        return std::tuple {field("added_entities", &R::added_entities), field("merged_entities", &R::merged_entities),
            field("added_edges", &R::added_edges), field("graph", &R::graph)};
    }
};

// Passes a 2xx answer; throws as described above for any other.
void check(const AccountHttp::Reply &reply);

// "/self/graph/entities/" and the id as one path segment, so an id holding "/" or "?" cannot
// address another resource; none for "." and "..", which an address would resolve away.
std::optional<QString> entityPath(const QString &id);

// One request with the bearer token (and a JSON body with its type when given); the checked body.
QCoro::Task<QByteArray> send(
    QByteArray method, QString baseURL, QString token, QString path, std::optional<QByteArray> body = std::nullopt);

QCoro::Task<Snapshot> fetchGraph(QString baseURL, QString token);
QCoro::Task<Entity> createEntity(QString baseURL, QString token, CreateEntityRequest request);
QCoro::Task<ExtractResult> extract(QString baseURL, QString token, ExtractRequest request);
QCoro::Task<void> deleteEntity(QString baseURL, QString token, QString id);

} // namespace murmela::GraphClient
