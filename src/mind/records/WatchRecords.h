/*
 * Reads watches as the service stores them and builds the request that creates one for a local
 * folder. A watch keeps its kind and status as text; `isFolderWatch` and `runState` interpret them
 * on each call, so there is no second state to keep in step. `forFolder` writes the same kind text
 * that `isFolderWatch` looks for, and the two must change together.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QMap>
#include <QString>

#include "mind/records/JSONValue.h"
#include "mind/records/MindCoding.h"

// Standing instructions that keep a notebook fed from a target; here, watched local folders.
namespace murmela::MindClient {

struct SourceWatch
{
    // Pending doubles as the fallback, so it covers a status text this client doesn't know as well
    // as a watch yet to report.
    enum class RunState { Ok, Degraded, Failed, Pending };

    QString id;
    QString notebook_id;
    QString watch_kind;
    QString target_uri;
    QString cadence;
    // `runState` doesn't look at this: a disabled watch still reports the result of its last
    // status.
    bool enabled = false;
    std::optional<QMap<QString, JSONValue>> meta;
    std::optional<QString> last_run_at;
    // Required but may be empty. `runState` ignores its case, whereas `isFolderWatch` is strict
    // about `watch_kind`, so "Folder" is no folder watch.
    QString last_status;
    std::optional<QString> last_error;
    QString created_at;
    QString updated_at;

    // Only "folder" exactly is a folder watch.
    bool isFolderWatch() const { return watch_kind == QLatin1String("folder"); }
    // `last_status` lower-cased; anything unknown, the empty text included, is pending.
    RunState runState() const;

    static auto jsonFields()
    {
        using namespace json;
        using W = SourceWatch;
        return std::tuple {field("id", &W::id), field("notebook_id", &W::notebook_id),
            field("watch_kind", &W::watch_kind), field("target_uri", &W::target_uri), field("cadence", &W::cadence),
            field("enabled", &W::enabled), field("meta", &W::meta), field("last_run_at", &W::last_run_at),
            field("last_status", &W::last_status), field("last_error", &W::last_error),
            field("created_at", &W::created_at), field("updated_at", &W::updated_at)};
    }
};

struct NotebookWatchesResponse
{
    QList<SourceWatch> items;

    static auto jsonFields() { return std::tuple {json::field("items", &NotebookWatchesResponse::items)}; }
};

// The same shape as `NotebookWatchesResponse`, kept as a separate type so the two answers can't be
// mixed up.
struct WatchesResponse
{
    QList<SourceWatch> items;

    static auto jsonFields() { return std::tuple {json::field("items", &WatchesResponse::items)}; }
};

struct CreateSourceWatchBody
{
    QString watch_kind;
    // For a folder this is a prefix followed by the path, so code that needs the path back must
    // strip "folder:local:" first.
    QString target_uri;
    QString cadence;

    // The daily watch of a local folder, named by its cleaned absolute path.
    static CreateSourceWatchBody forFolder(const QString &folderPath);

    static auto jsonFields()
    {
        using namespace json;
        using B = CreateSourceWatchBody;
        return std::tuple {
            field("watch_kind", &B::watch_kind), field("target_uri", &B::target_uri), field("cadence", &B::cadence)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SourceWatch)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookWatchesResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::WatchesResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::CreateSourceWatchBody)
