#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "storage/HistoryEntry.h"

namespace murmela {

class MindHost;

// Files one dictation of the history in a Mind notebook through the service's pipeline.
namespace MindPipelineService {

inline constexpr const char *kErrorDomain = "MindPipeline";

struct Result
{
    std::optional<QString> noteID;
    QString sourceID;
    QString notebookID;
    QString historyID;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("note_id", &Result::noteID), field("source_id", &Result::sourceID),
            field("notebook_id", &Result::notebookID), field("history_id", &Result::historyID)};
    }
};

// Uploads pending history first (only while history sync is on), then POSTs {"history_id", "notebook_id",
// "create_note"} to
// "/mind/pipeline/history". Throws domain "MindPipeline": code 0 "App unavailable" without a
// host, code 0 "Invalid API URL", code 1 with the service's "error" text or "HTTP <status>";
// token, upload, transport and decoding errors come through unchanged.
QCoro::Task<Result> sendHistoryToMind(MindHost *host, QString historyID, QString notebookID, bool createNote);
// The same for one history row, named by cloudHistoryID() as it was passed in.
QCoro::Task<Result> sendHistoryToMind(MindHost *host, HistoryEntry entry, QString notebookID, bool createNote);

// The row's cloud id when it has a non-empty one, else "hist_mac_" and its local id.
QString cloudHistoryID(const HistoryEntry &entry);

} // namespace MindPipelineService

} // namespace murmela
