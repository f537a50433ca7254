#pragma once

#include <optional>
#include <tuple>

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"
#include "notes/ui/editor/MindRoutingPending.h"

// Filing a local note into a notebook on the service's suggestion: the user's routing mode (read
// from the account's preferences, kept for 300 s), the offer request and the apply request. The
// caller keeps the suggestion (MindRoutingPending). Main thread.
namespace murmela::MindRoutingService {

inline constexpr qint64 kModeCacheSeconds = 300;
// The one mode that turns offers on.
inline constexpr const char *kPreviewMode = "preview";
// What an unreadable mode counts as: a user who chose "off" must never have a note body sent.
inline constexpr const char *kClosedMode = "off";

struct PreviewResponse
{
    std::optional<QString> notebookID;
    std::optional<QString> notebookTitle;
    std::optional<double> confidence;
    std::optional<QString> matchedBy;
    std::optional<bool> ingestPreview;
    std::optional<bool> alreadyIngested;
    std::optional<bool> isSelfLifeNotebook;

    static auto jsonFields()
    {
        using namespace json;
        using R = PreviewResponse;
        return std::tuple {field("notebook_id", &R::notebookID), field("notebook_title", &R::notebookTitle),
            field("confidence", &R::confidence), field("matched_by", &R::matchedBy),
            field("ingest_preview", &R::ingestPreview), field("already_ingested", &R::alreadyIngested),
            field("is_self_life_notebook", &R::isSelfLifeNotebook)};
    }
};

// The "mind_auto_routing" preference as the service has it ("preview" when the key is absent or
// not text). A failed read gives the last mode read, however old, else "off".
QCoro::Task<QString> routingMode(QString baseURL, QString token, QDateTime now = QDateTime::currentDateTimeUtc());
// Forgets the mode read so far.
void resetCache();

// The suggestion a reply holds: none unless it offers routing into a named notebook.
std::optional<MindRoutingSuggestion> suggestionFrom(const PreviewResponse &response, const QString &noteID);

// Asks the service for a notebook for the note when the mode is "preview" and the body is not
// blank; the suggestion it answered, else none. Never throws.
QCoro::Task<std::optional<MindRoutingSuggestion>> maybeOffer(
    NoteItem note, QList<NoteTag> tags, QString baseURL, QString token);

// Asks the service to file the note into the notebook; true only on 201. Never throws.
QCoro::Task<bool> apply(QString noteID, QString notebookID, QString baseURL, QString token);

} // namespace murmela::MindRoutingService
