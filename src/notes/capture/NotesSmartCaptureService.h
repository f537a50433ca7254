#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteTag.h"
#include "notes/services/NotesClassifyService.h"
#include "notes/services/NotesStructureService.h"

namespace murmela {

// Structure and classification of a captured note in one request to the account service. It has
// no fallback of its own: without an answer the caller structures and classifies separately.
class NotesSmartCaptureService final
{
public:
    NotesSmartCaptureService() = delete;

    static constexpr int kTimeoutMs = 30'000;
    static constexpr const char *kPath = "/notes/smart-capture";

    struct Response
    {
        NotesStructureService::Response structure;
        NotesClassifyService::Response classify;

        bool operator==(const Response &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("structure", &Response::structure), field("classify", &Response::classify)};
        }
    };

    // None without a request for a blank text or without a token; none, silently, for every
    // failure of the request. The folders and tags are sent as given.
    static QCoro::Task<std::optional<Response>> capture(QString text, QString baseURL, std::optional<QString> token,
        QString locale, QString timezone, QList<NoteFolder> folders, QList<NoteTag> tags, QString noteTypeHint);
};

} // namespace murmela
