#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "mind/MindHttp.h"
#include "mind/records/HighlightRecords.h"
#include "mind/records/NotebookRecords.h"

// The knowledge-base endpoints that the rest of the application calls so far. Every call takes
// the API base and the access token from its caller; a status outside 200-299 throws
// murmela::Error with domain "MindClient", the status as code and the service's "error" text
// (or "HTTP <status>") as message. Transport failures throw domain "network", undecodable
// replies domain "json".
namespace murmela::MindClient {

inline constexpr const char *kErrorDomain = "MindClient";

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
