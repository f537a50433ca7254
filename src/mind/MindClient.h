#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "mind/MindHttp.h"

// The knowledge-base endpoints that the rest of the application calls so far. Every call takes
// the API base and the access token from its caller; a status outside 200-299 throws
// murmela::Error with domain "MindClient", the status as code and the service's "error" text
// (or "HTTP <status>") as message. Transport failures throw domain "network", undecodable
// replies domain "json".
namespace murmela::MindClient {

inline constexpr const char *kErrorDomain = "MindClient";

struct Notebook
{
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<QString> icon;
    std::optional<qint64> source_count;
    std::optional<QString> folder_id;
    std::optional<bool> pinned;
    QString created_at;
    QString updated_at;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &Notebook::id), field("title", &Notebook::title),
            field("description", &Notebook::description), field("icon", &Notebook::icon),
            field("source_count", &Notebook::source_count), field("folder_id", &Notebook::folder_id),
            field("pinned", &Notebook::pinned), field("created_at", &Notebook::created_at),
            field("updated_at", &Notebook::updated_at)};
    }
};

// The notebook list reply; "items" absent or null reads as no notebooks, while a notebook that
// does not decode fails the whole reply.
struct ListResponse
{
    std::optional<QList<Notebook>> listed;

    QList<Notebook> items() const { return listed.value_or(QList<Notebook>()); }

    static auto jsonFields() { return std::tuple {json::field("items", &ListResponse::listed)}; }
};

struct Highlight
{
    QString id;
    QString notebook_id;
    std::optional<QString> source_id;
    QString kind;
    QString quote;
    QString color;
    std::optional<QString> note;
    QString created_from;
    QString created_at;
    QString updated_at;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &Highlight::id), field("notebook_id", &Highlight::notebook_id),
            field("source_id", &Highlight::source_id), field("kind", &Highlight::kind),
            field("quote", &Highlight::quote), field("color", &Highlight::color), field("note", &Highlight::note),
            field("created_from", &Highlight::created_from), field("created_at", &Highlight::created_at),
            field("updated_at", &Highlight::updated_at)};
    }
};

// The body that creates a highlight; empty optional fields are left out of the JSON.
struct HighlightCreateBody
{
    std::optional<QString> source_id;
    QString kind;
    QString quote;
    std::optional<QString> prefix;
    std::optional<QString> suffix;
    std::optional<int> page;
    std::optional<QString> color;
    std::optional<QString> note;
    QString created_from;

    static auto jsonFields()
    {
        using namespace json;
        using B = HighlightCreateBody;
        return std::tuple {field("source_id", &B::source_id), field("kind", &B::kind), field("quote", &B::quote),
            field("prefix", &B::prefix), field("suffix", &B::suffix), field("page", &B::page),
            field("color", &B::color), field("note", &B::note), field("created_from", &B::created_from)};
    }
};

// Throws the service error for a reply whose status is outside 200-299.
void throwIfError(const MindHttp::Reply &reply);

// GET "/mind/notebooks"; each of scope ("scope"), query ("q"), sort and folder ("folder_id") is
// sent only when given and not empty.
QCoro::Task<ListResponse> listNotebooks(QString baseURL, QString token, std::optional<QString> scope = {},
    std::optional<QString> query = {}, std::optional<QString> sort = {}, std::optional<QString> folderID = {});

// POST "/mind/notebooks" with the title as given, an empty description and the icon when given.
QCoro::Task<Notebook> createNotebook(QString baseURL, QString token, QString title, std::optional<QString> icon = {});

// POST "/mind/notebooks/<id>/highlights".
QCoro::Task<Highlight> createHighlight(QString baseURL, QString token, QString notebookID, HighlightCreateBody body);

} // namespace murmela::MindClient
